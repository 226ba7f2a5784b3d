/*
 * Runs the program's top-level selection menu. pick_list draws a list of items in a borderless
 * window and returns the 1-based position chosen, or 0 for Esc, Break or an empty list.
 * option_menu redraws the heading around it in a loop. For Help it shows the help viewer and loops
 * back; for Copy/Move it closes its windows, runs option_screens and returns that result.
 */
#include "menu/option_menu.h"

#include <algorithm>

#include "console/keys.h"
#include "menu/help.h"
#include "screen/run_screen.h"
#include "screen/windows.h"

namespace zefra {
namespace {

constexpr int kErrorBeep = 1;
// The pick list's colours: hot letter, description, highlight bar.
constexpr int kHotMode = 4;
constexpr int kTextMode = 2;
constexpr int kBarMode = 5;

// The choices are 1-based positions in selection_items, so their order must match that list;
// pick_list's 0 for Esc or Break matches none of them.
enum : int { kChoiceCopy = 1, kChoiceHelp = 2, kChoiceExit = 3 };

// Each item's first character is skipped, the second is its hot letter and the rest from index 2
// is the description, so ".Copy/Move Files" shows C in the hot colour followed by "opy/Move Files"
// in the text colour.
const std::vector<std::string>& selection_items() {
    static const std::vector<std::string> items = {
        ".Copy/Move Files  --  Enter copy specifications",
        ".Help             --  Help for commands and menus",
        ".Exit to DOS      --  Return to DOS",
    };
    return items;
}

// An item shorter than two characters gets a blank hot letter, which no key in the accepted letter
// range can match.
char hot_letter(const std::string& item) {
    return item.size() > 1 ? item[1] : ' ';
}

}  // namespace

int pick_list(WindowManager& windows, Keys& keys, int window, const std::vector<std::string>& items,
              int bar_width, int preset, const std::function<void()>& on_break) {
    const int count = static_cast<int>(items.size());
    windows.qw_def(window, 11, 17, 10, 79, kBorderNone);
    for (int i = 0; i < count; ++i) {
        const std::string& item = items[static_cast<std::size_t>(i)];
        windows.win_write(window, i, 0, kHotMode, std::string(1, hot_letter(item)));
        if (item.size() > 2) windows.win_write(window, i, 1, kTextMode, item.substr(2));
    }
    if (count == 0) {
        windows.win_close(window);
        return 0;
    }
    // An out-of-range preset is clamped: 0 starts on the first item, and 5 in a three-item list
    // starts on the third.
    int current = std::clamp(preset, 1, count);
    int chosen = -1;
    while (chosen < 0) {
        windows.win_recolour(window, current - 1, 0, 1, bar_width, kBarMode);
        const int key = keys.wait_key_or_break();
        // After each key the bar's row gets back its hot letter and text colours before current
        // moves, so only one row is ever highlighted.
        windows.win_recolour(window, current - 1, 0, 1, 1, kHotMode);
        windows.win_recolour(window, current - 1, 1, 1, std::max(bar_width - 1, 0), kTextMode);

        if (key == kKeyEnter) {
            chosen = current;
        } else if (key == kKeyEsc) {
            chosen = 0;
        } else if (key == kKeyDown || key == kKeySpace) {
            current = current == count ? 1 : current + 1;
        } else if (key == kKeyUp) {
            current = current == 1 ? count : current - 1;
        } else if (key == kKeyHome) {
            current = 1;
        } else if (key == kKeyEnd) {
            current = count;
        } else if (key == kKeyBreak) {
            // Ends the program there and then; the hook gives the screen back.
            if (on_break) on_break();
            chosen = 0;
        } else if ((key >= 'a' && key <= 'z') || (key >= '0' && key <= '`')) {
            const char letter = static_cast<char>(key >= 'a' && key <= 'z' ? key - 32 : key);
            const auto hit = std::find_if(items.begin(), items.end(), [&](const std::string& item) {
                return hot_letter(item) == letter;
            });
            if (hit == items.end()) {
                keys.play_sound(kErrorBeep);
            } else {
                chosen = static_cast<int>(hit - items.begin()) + 1;
            }
        } else {
            keys.play_sound(kErrorBeep);
        }
    }
    windows.win_close(window);
    return chosen;
}

OptionMenus::OptionMenus(WindowManager& windows, Keys& keys, HelpViewer& help,
                         ProfilesFile& profiles, MenuHooks hooks)
    : windows_(windows),
      keys_(keys),
      help_(help),
      profiles_(profiles),
      hooks_(std::move(hooks)),
      editor_(windows, keys) {}

int OptionMenus::option_menu() {
    set_up_screen(windows_, hooks_.color_set, 1);
    set_up_screen(windows_, hooks_.color_set, 4);
    windows_.win_set_pos(kWindowTitle, 0, 0);
    windows_.qwprint(kWindowTitle, hooks_.title);
    windows_.qw_def(kWindowMenuHeading, 1, 0, 23, 80, kBorderNone);

    for (;;) {
        // After Help the bar starts on Help again; after any other result, including an Esc, it
        // starts on Copy/Move.
        const int preset = last_choice_ == kChoiceHelp ? kChoiceHelp : kChoiceCopy;
        windows_.win_clear(kWindowMenuHeading);
        windows_.win_set_mode(kWindowMenuHeading, 4);
        windows_.qwprint(kWindowMenuHeading, "\n");
        windows_.qwprint(kWindowMenuHeading,
                         "                    Z E F R A   S e l e c t i o n s \n");
        windows_.win_set_mode(kWindowMenuHeading, 3);
        windows_.qwprint(kWindowMenuHeading, "\n");
        windows_.qwprint(kWindowMenuHeading,
                         "             Select the ZEFRA activity you want to perform...\n");
        windows_.win_set_mode(kWindowMenuHeading, 1);

        const int choice = pick_list(windows_, keys_, kWindowPickList, selection_items(), 48,
                                     preset, hooks_.on_break);
        last_choice_ = choice;
        if (choice == kChoiceHelp) {
            // The viewer's flag is put back to what it was rather than cleared, so a setting made
            // by the caller survives the help.
            const bool was = help_.called_from_prompt();
            help_.set_called_from_prompt(true);
            help_.show_help();
            help_.set_called_from_prompt(was);
            continue;
        }
        for (int w : {kWindowMenuHeading, kWindowTitle, kWindowBottom}) windows_.win_close(w);
        // Exit, Esc and Break all return 1, with the heading, title and bottom windows already
        // closed.
        if (choice != kChoiceCopy) return 1;
        const int result = option_screens();
        // Screen set 1 is set up again after the option screens, whatever they return.
        set_up_screen(windows_, hooks_.color_set, 1);
        return result;
    }
}

}  // namespace zefra
