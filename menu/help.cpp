/*
 * Builds and shows the help text. help_pages splits the lines into pages at '~' marks, and
 * lay_out_help_page centres each page's lines and gives each a mode. HelpViewer pages through them
 * in two windows: the frame holds the title and legend, and the text window holds one page.
 * startup_help runs the viewer at start-up, or prints the same layout as plain text when stdout is
 * no window terminal. A help left up with X is read back from the video buffer and printed after
 * the program's screen is left.
 */
#include "menu/help.h"

#include <algorithm>
#include <cstdio>

#include "console/keys.h"
#include "platform/system.h"
#include "screen/display.h"
#include "screen/run_screen.h"

namespace zefra {

const char* const kHelpTitle =
    " ZEFRA  Version 9.3D  --  13 Dec 2026  --  File copy and move utility";
const char* const kHelpLegend =
    "   <PgDn> next    <PgUp> previous    <ESC> Exit    <X> Exit & leave help up";

namespace {

// Text area of window 1 (inside its double border).
constexpr int kTextWidth = 78;
constexpr int kTextRows = 21;
// Where the legend loses "<X> Exit & leave help up" when X is not offered.
constexpr std::size_t kLegendXStart = 48;
constexpr int kIndicatorColumn = 60;
// Length of the bar a "[b" line draws, centred like "[c" text.
constexpr std::size_t kBarLength = 72;
constexpr char kUpperHalfBlock = '\xDF';
// Console rows the viewer leaves the screen at (0-based): the legend line is
// blanked and the cursor waits on the line above it.
constexpr int kLegendRow = 24;
constexpr int kLeftUpCursorRow = 23;
constexpr int kTextAttribute = 0x07;

enum class PagerAction { kExit, kLeaveUp, kPrevious, kNext, kFirst, kLast };

struct PagerKey {
    int key;
    PagerAction action;
};

// Each key has one action: X in either case leaves the help up, and several keys share next and
// previous.
constexpr PagerKey kPagerKeys[] = {
    {kKeyEsc, PagerAction::kExit},    {'X', PagerAction::kLeaveUp},
    {'x', PagerAction::kLeaveUp},     {kKeyPgUp, PagerAction::kPrevious},
    {kKeyUp, PagerAction::kPrevious}, {kKeyLeft, PagerAction::kPrevious},
    {kKeyPgDn, PagerAction::kNext},   {kKeyEnter, PagerAction::kNext},
    {kKeyDown, PagerAction::kNext},   {kKeySpace, PagerAction::kNext},
    {kKeyRight, PagerAction::kNext},  {kKeyHome, PagerAction::kFirst},
    {kKeyEnd, PagerAction::kLast},
};

const PagerKey* find_pager_key(int key) {
    for (const PagerKey& k : kPagerKeys)
        if (k.key == key) return &k;
    return nullptr;
}

bool starts_with(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

std::string blanks(int count) {
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

std::string trim_right(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

// Each line starting with '~' closes the page so far, even an empty one, and "~~" also ends the
// text: {"a","~","b","~~","c"} gives the pages {"a"} and {"b"}.
std::vector<HelpPage> help_pages(const std::vector<std::string_view>& text) {
    std::vector<HelpPage> pages;
    HelpPage page;
    for (std::string_view line : text) {
        if (!starts_with(line, "~")) {
            page.push_back(line);
            continue;
        }
        pages.push_back(std::move(page));
        page.clear();
        if (line.size() > 1 && line[1] == '~') return pages;
    }
    // A text without its closing line still shows what it has.
    if (!page.empty()) pages.push_back(std::move(page));
    return pages;
}

std::vector<HelpLine> lay_out_help_page(const HelpPage& page) {
    int longest = 0;
    for (std::string_view line : page)
        if (!starts_with(line, "[")) longest = std::max(longest, static_cast<int>(line.size()));
    // One indent for the whole page, centring its longest line that does not start with '[': a
    // longest of 60 gives (78-60)/2 = 9 blanks.
    const int indent = std::max((kTextWidth - longest) / 2, 0);

    std::vector<HelpLine> lines;
    for (std::string_view line : page) {
        if (starts_with(line, "[b") || starts_with(line, "[c")) {
            const std::string rest = starts_with(line, "[b")
                                         ? std::string(kBarLength, kUpperHalfBlock)
                                         : std::string(line.substr(2));
            // Bars and "[c" lines are centred on their own: the 72-place bar gets (77-72)/2 = 2
            // blanks.
            const int centre = std::max((kTextWidth - 1 - static_cast<int>(rest.size())) / 2, 0);
            lines.push_back({blanks(centre) + rest, 1});
        } else if (starts_with(line, "[w")) {
            // "[w" lines take the page indent and are shown in mode 2; all other lines are shown
            // in mode 1.
            lines.push_back({blanks(indent) + std::string(line.substr(2)), 2});
        } else {
            lines.push_back({blanks(indent) + std::string(line), 1});
        }
    }
    return lines;
}

// The pages are split once here; legend_ is a copy, so show_help can blank part of it.
HelpViewer::HelpViewer(WindowManager& windows, Keys& keys)
    : windows_(windows), keys_(keys), pages_(help_pages(help_text())), legend_(kHelpLegend) {}

int HelpViewer::show_help() {
    // From a prompt the X choice is dropped from the legend; X still works there, and it closes
    // the help as Esc does, since from_prompt_ closes the windows below.
    if (from_prompt_ && legend_.size() > kLegendXStart)
        std::fill(legend_.begin() + kLegendXStart, legend_.end(), ' ');
    windows_.video().cursor_hide();

    for (int w : {kWindowHelpFrame, kWindowHelpText}) {
        windows_.win_reset(w);
        windows_.set_save_under(w);
    }
    if (windows_.colour()) {
        windows_.apply_help_colours(kWindowHelpText);
        windows_.set_slot(kWindowHelpFrame, kSlotBorder, 0x7F);
        windows_.set_slot(kWindowHelpFrame, kSlotNormal, 0x7F);
    } else {
        windows_.set_slot(kWindowHelpFrame, kSlotBorder, 0x70);
        windows_.set_slot(kWindowHelpFrame, kSlotNormal, 0x70);
    }
    windows_.qw_def(kWindowHelpFrame, 0, 0, 25, 80, kBorderNone);
    windows_.qw_def(kWindowHelpText, 1, 0, 23, 80, kBorderDouble);

    showing_ = true;
    const bool escaped = pager();
    showing_ = false;

    // Returns 0 with both windows closed after Esc or from a prompt; returns 1 with them left on
    // screen and the cursor above the legend row.
    if (escaped || from_prompt_) {
        windows_.win_close(kWindowHelpText);
        windows_.win_close(kWindowHelpFrame);
        return 0;
    }
    windows_.video().set_cursor_position(kLeftUpCursorRow, 0);
    return 1;
}

bool HelpViewer::pager() {
    windows_.win_write(kWindowHelpFrame, 0, 0, 5, kHelpTitle);
    windows_.win_write(kWindowHelpFrame, kLegendRow, 0, 5, legend_);
    // With no pages the viewer acts as if Esc were pressed, once the title and legend are drawn.
    if (pages_.empty()) return true;
    const int last = page_count() - 1;
    int page = 0;
    for (;;) {
        show_page(page);
        const PagerKey* key = nullptr;
        while ((key = find_pager_key(read_key())) == nullptr) {
            // Any other key: a beep, and the key after it is dropped.
            keys_.set_dos_escape(false);
            keys_.beep_get_key();
        }
        switch (key->action) {
            case PagerAction::kExit:
                return true;
            case PagerAction::kLeaveUp:
                // The legend line is blanked, so a help left up shows no key hints.
                windows_.video().vid_write_text(kLegendRow, 0, blanks(80), kTextAttribute);
                windows_.video().set_cursor_position(kLeftUpCursorRow, 0);
                return false;
            case PagerAction::kPrevious:
                // Paging wraps: previous on the first page shows the last, and next on the last
                // shows the first.
                page = page == 0 ? last : page - 1;
                break;
            case PagerAction::kNext:
                page = page == last ? 0 : page + 1;
                break;
            case PagerAction::kFirst:
                page = 0;
                break;
            case PagerAction::kLast:
                page = last;
                break;
        }
    }
}

void HelpViewer::show_page(int page) {
    windows_.win_clear(kWindowHelpText);
    int row = 0;
    for (const HelpLine& line : lay_out_help_page(pages_[static_cast<std::size_t>(page)])) {
        if (row >= kTextRows) break;  // never past the window's last row
        windows_.win_set_mode(kWindowHelpText, line.mode);
        windows_.win_set_pos(kWindowHelpText, row, 0);
        windows_.qwprint(kWindowHelpText, line.text);
        ++row;
    }
    char indicator[32];
    // The third of 12 pages reads " HELP  3 of 12 "; %2d keeps the width up to 99 pages.
    std::snprintf(indicator, sizeof indicator, " HELP %2d of %2d ", page + 1, page_count());
    windows_.win_write(kWindowHelpText, kRowBottomBorder, kIndicatorColumn, 2, indicator);
}

// Keys in the viewer never open the DOS-command box: F3 comes back as a key.
int HelpViewer::read_key() {
    // Keys already waiting are read and dropped, so typeahead made while a page drew is not taken
    // for paging; the DOS escape is switched off before every get_key, the dropped ones too.
    for (;;) {
        keys_.set_dos_escape(false);
        if (!keys_.key_waiting()) break;
        keys_.get_key();
    }
    keys_.set_dos_escape(false);
    return keys_.get_key();
}

std::string HelpViewer::screen_text() const {
    const platform::VideoBuffer& video = windows_.video();
    std::string text;
    // Rows 0 to 23, the rows above the legend, each trimmed of trailing blanks and ended by a
    // newline.
    for (int row = 0; row < kLegendRow; ++row) {
        std::string line;
        for (int c = 0; c < video.columns(); ++c) line += static_cast<char>(video.cell(row, c).ch);
        text += trim_right(std::move(line)) + "\n";
    }
    return text;
}

// The same layout as the viewer, but with every line of each page, no 21-row cut, and a blank line
// after each page.
std::string help_plain_text() {
    std::string text = trim_right(kHelpTitle) + "\n\n";
    for (const HelpPage& page : help_pages(help_text())) {
        for (const HelpLine& line : lay_out_help_page(page)) text += trim_right(line.text) + "\n";
        text += "\n";
    }
    return text;
}

void startup_help(Display& display, HelpViewer& help) {
    // Without a window terminal the whole text goes to stdout and no screen is touched.
    if (!platform::stdout_is_window_terminal()) {
        platform::write_stdout(help_plain_text());
        return;
    }
    display.windows().video_init();
    // The user's screen is saved before the help windows go up, and its cursor shape is restored
    // after.
    display.screen().save_screen(kSlotDosScreen);
    const int left_up = help.show_help();
    display.windows().video().cursor_show();
    display.screen().restore_cursor_shape(kSlotDosScreen);
    // Read from the video buffer before leave(), which takes the program's screen away.
    const std::string shown = left_up != 0 ? help.screen_text() : std::string();
    // The program's screen goes with the alternate screen: a help left up is
    // printed on the user's own screen instead.
    display.terminal().leave();
    if (!shown.empty()) platform::write_stdout(shown);
}

}  // namespace zefra
