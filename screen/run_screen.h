// The run screen: title bar, status panel, activity list and message box,
// set up from the window table, and the calls the run makes on it.
#pragma once

#include <string_view>

#include "console/message_screen.h"
#include "options/copy_options.h"
#include "screen/panel.h"
#include "screen/screen_save.h"
#include "screen/windows.h"

namespace zefra {

// Window numbers by role.
enum : int {
    kWindowHelpFrame = 0,
    kWindowHelpText = 1,
    kWindowPickList = 2,
    kWindowCommandBox = 3,
    kWindowMenuHeading = 4,
    kWindowTitle = 5,
    kWindowMessages = 6,
    kWindowActivity = 7,
    kWindowBottom = 8,
    kWindowPanel = 9,
};

// Kind 1 resets every window (and lays /C2 or /C3 over them), kind 2 builds
// the run screen, kind 3 redraws the panel labels, kind 4 defines the title
// and bottom bars only.
void set_up_screen(WindowManager& windows, int color_set, int kind);

class RunScreen : public MessageScreen {
  public:
    RunScreen(WindowManager& windows, Screen& screen, const CopyOptions& options)
        : windows_(windows), screen_(screen), options_(options), panel_(windows) {}

    // Colour detection, then /BW: every later reset uses the monochrome set.
    void video_init();
    // Window mode starts: the user's screen saved (the terminal taken), the
    // cursor hidden, the run screen built.
    void set_up();
    // The two halves of set_up, apart for the option menus, which run on
    // the taken screen before the run screen is built.
    void take_screen();
    void build();
    // Each pass: the title line, the command on the message box's top border.
    void pass_start(std::string_view title, std::string_view command_echo);
    // show_msg and report_line in window mode.
    void message(std::string_view text) override;
    void activity(std::string_view text, bool highlight) override;
    void clear_messages() override;
    // A new pass after a test pass: messages, activity and panel cleared,
    // labels drawn again.
    void clear_for_new_pass();
    StatusPanel& panel() { return panel_; }
    // The run ends: every window closed, the user's screen and cursor back.
    void close();

  private:
    WindowManager& windows_;
    Screen& screen_;
    const CopyOptions& options_;
    StatusPanel panel_;
};

}  // namespace zefra
