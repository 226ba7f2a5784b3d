// The help viewer: the built-in help text paged in two windows that cover
// the whole screen, window 0 with the title and the key legend and window 1
// with the text and the page indicator on its bottom border. Reached from
// the selection menu, from F1 at any key wait and from /H or /? at start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zefra {

class Display;
class Keys;
class WindowManager;

// The help text, line by line: a line beginning with "~" ends a page, "~~"
// ends the last one. "[c" centres the rest of a line, "[b" is a bar, "[w"
// shows the rest in mode 2.
const std::vector<std::string_view>& help_text();

// The lines of each page, without the lines that close them.
using HelpPage = std::vector<std::string_view>;
std::vector<HelpPage> help_pages(const std::vector<std::string_view>& text);

// One line as the viewer writes it: indent included, format code resolved.
struct HelpLine {
    std::string text;
    int mode = 1;
    bool operator==(const HelpLine&) const = default;
};
std::vector<HelpLine> lay_out_help_page(const HelpPage& page);

// The title line of the frame: program name, version and release date.
extern const char* const kHelpTitle;
// The key legend of the frame's bottom line.
extern const char* const kHelpLegend;

class HelpViewer {
  public:
    HelpViewer(WindowManager& windows, Keys& keys);

    // Shows the help from page 1 until Esc or X. Returns 0 when the screen
    // under it was restored, 1 when X left the help on the screen.
    int show_help();

    // Set by the selection menu and by F1: the screen is always restored and
    // X is not offered.
    void set_called_from_prompt(bool on) { from_prompt_ = on; }
    bool called_from_prompt() const { return from_prompt_; }
    // The viewer is on the screen (F1 is not served again inside it).
    bool showing() const { return showing_; }
    int page_count() const { return static_cast<int>(pages_.size()); }
    const std::string& legend() const { return legend_; }
    // Rows 0 to 23 of the screen as text, blanks at the ends dropped: the
    // help left up, to print once the user's own screen is back.
    std::string screen_text() const;

  private:
    // Pages until Esc (true) or X (false).
    bool pager();
    void show_page(int page);
    int read_key();

    WindowManager& windows_;
    Keys& keys_;
    std::vector<HelpPage> pages_;
    std::string legend_;
    bool from_prompt_ = false;
    bool showing_ = false;
};

// The whole help as plain lines, page after page, for standard output when
// there is no screen to page it on.
std::string help_plain_text();

// /H or /? at start-up: on a terminal the viewer over the user's screen (a
// page left up with X is printed once the user's screen is back); otherwise
// the plain text. The caller then ends the program with exit code 0.
void startup_help(Display& display, HelpViewer& help);

}  // namespace zefra
