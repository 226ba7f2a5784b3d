// The option menus of a start without parameters: the selection menu with
// its pick list, then three full-screen option screens whose fields set the
// same options as the switches and can be saved as named profiles. F10
// starts the run with them; Esc ends the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "menu/field_editor.h"
#include "menu/option_fields.h"
#include "menu/profiles.h"

namespace zefra {

class HelpViewer;
class Keys;
class WindowManager;

// Chooses one of items in window: each item is a marker character, its hot
// letter and its description. The bar is bar_width columns wide; preset is
// the item first highlighted. Returns the chosen item (1-based) or 0 for
// Esc. A key code of 0 (Ctrl-Break) calls on_break, which ends the program.
int pick_list(WindowManager& windows, Keys& keys, int window, const std::vector<std::string>& items,
              int bar_width, int preset, const std::function<void()>& on_break);

// What the menus need from the program around them.
struct MenuHooks {
    std::string title;  // the program's title line
    int color_set = 0;  // /C2 or /C3
    // The current directory, "X:\PATH".
    std::function<std::string()> current_directory;
    // F10: sets the options from the working profile; 0 to start the run,
    // nonzero after the reason was written (the program then ends).
    std::function<int(const ProfileRecord&)> start_run;
    // Ctrl-Break in the pick list: ends the program at once.
    std::function<void()> on_break;
    // The profiles file could not be written: reports it and ends the program.
    std::function<void(const std::string& path)> save_failed;
};

class OptionMenus {
  public:
    OptionMenus(WindowManager& windows, Keys& keys, HelpViewer& help, ProfilesFile& profiles,
                MenuHooks hooks);

    // The selection menu: 0 when the run is to start with the options now
    // set, nonzero when the program is to end.
    int option_menu();
    // The three screens: 0 to start the run, -1 to end the program.
    int option_screens();

    // The working profile (for tests and the caller after F10).
    const ProfileRecord& working() const { return working_; }

  private:
    void draw_screen();
    void draw_values();
    void draw_toggle(int row, int column, int width, bool on);
    int edit_toggle(int row, int column, int width, bool& on);
    void show_field_help(const std::string& text);
    // The field's handler: its help line, the edit, the profile updated;
    // returns the navigation result.
    int run_field(const OptionField& field);
    // Where a navigation result leads from a field: a field number, or
    // kStay, kStartRun, kEndScreens.
    int next_move(const OptionField& field, int result);
    int text_field(const OptionField& field);
    int toggle_field(const OptionField& field);
    int profile_name_field(const OptionField& field);
    // An empty path field gets the current directory and "*.*"; false
    // when that does not fit the field.
    bool fill_path(const OptionField& field);
    int start_run();

    WindowManager& windows_;
    Keys& keys_;
    HelpViewer& help_;
    ProfilesFile& profiles_;
    MenuHooks hooks_;
    FieldEditor editor_;
    ProfileRecord working_;
    int screen_ = 1;
    int last_choice_ = 1;    // the selection menu's, for the life of the program
    std::string path_note_;  // why a path field was left empty, for its help line
};

}  // namespace zefra
