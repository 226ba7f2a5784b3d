// The three option screens: drawing them, the field handlers and the moves
// between fields and screens.
#include <cstdio>

#include "console/keys.h"
#include "menu/option_fields.h"
#include "menu/option_menu.h"
#include "screen/panel.h"
#include "screen/run_screen.h"
#include "screen/windows.h"

namespace zefra {
namespace {

constexpr int kErrorBeep = 1;
constexpr int kInvalidKeyBeep = 7;
constexpr int kScreenCount = 3;
constexpr int kHelpRow = 22;
// Display modes for the window calls: value mode for field text and for toggles that are on, off
// mode for toggles that are off and for the cells where brackets were, bracket mode for the
// brackets around the toggle being edited, and help mode for the help line.
constexpr int kValueMode = 5;
constexpr int kOffMode = 2;
constexpr int kBracketMode = 7;
constexpr int kHelpMode = 4;

// Results of the handlers beyond the field editor's.
constexpr int kToggleSwitched = 99;
// edit_toggle returns this for F10, and next_move turns it into kStartRun.
constexpr int kResultF10 = 10;

// Moves of next_move that are not a field number.
constexpr int kStay = -1;
// These are negative, so none of them can equal a field number; field 0, the profile name, is a
// real field.
constexpr int kStartRun = -2;
constexpr int kEndScreens = -3;

constexpr const char* kVersionText = " 9.3D";
constexpr const char* kKeyLegend =
    " Keys: <PgUp/PgDn>  <Enter>  <Space Bar to Toggle Options>  <F10 to Start>";
constexpr const char* kPathTooLong =
    "  The current directory does not fit this field: type the path instead.  ";

// Saved profile names on screen 1.
constexpr int kNamesRow = 2;
// These are the columns on kNamesRow where the saved names are written, one per slot, in table
// order.
constexpr int kNameColumns[kProfileSlots] = {34, 46, 58, 70};

// Only the From and To path fields get the current-directory fill and the too-long note on their
// help line.
bool is_path(const OptionField& field) {
    return field.kind == FieldKind::kText &&
           (field.text == ProfileText::kFromPath || field.text == ProfileText::kToPath);
}

}  // namespace

// The whole row is blanked first so no longer, older text is left behind. The text is then
// centred: 40 characters start at column 20, and text of 80 or more starts at column 0.
void OptionMenus::show_field_help(const std::string& text) {
    windows_.win_write_blanks(kWindowActivity, kHelpRow, 0, 80, kHelpMode);
    const int length = static_cast<int>(text.size());
    windows_.win_write(kWindowActivity, kHelpRow, length < 80 ? (80 - length) / 2 : 0, kHelpMode,
                       text);
}

// The recolour covers one column either side of the field, which are the bracket cells, so a
// toggle's state shows only as colour.
void OptionMenus::draw_toggle(int row, int column, int width, bool on) {
    windows_.win_recolour(kWindowActivity, row, column - 1, 1, width + 2,
                          on ? kValueMode : kOffMode);
}

// Redraws every field of the current screen from working_. A text field is blanked before it is
// written and cut to its width, so a shorter value leaves nothing of the old one.
void OptionMenus::draw_values() {
    for (const OptionField& field : screen_fields(screen_)) {
        if (field.kind == FieldKind::kToggle) {
            draw_toggle(field.row, field.column, field.width, toggle_on(working_, field));
            continue;
        }
        windows_.win_write_blanks(kWindowActivity, field.row, field.column, field.width,
                                  kValueMode);
        const std::string& text = working_.text(field.text);
        if (!text.empty())
            windows_.win_write(kWindowActivity, field.row, field.column, kValueMode,
                               text.substr(0, static_cast<std::size_t>(field.width)));
    }
    if (screen_ != 1) return;
    const ProfileTable& table = profiles_.table();
    // i stays inside kNameColumns because store never lets count grow past kProfileSlots, and
    // decode refuses a larger count.
    for (int i = 0; i < table.count(); ++i)
        windows_.win_write(kWindowActivity, kNamesRow, kNameColumns[i], 1, table.slot(i).name());
    // Field 0 is the profile name: text_field sends number 0 to profile_name_field.
    const OptionField& name = *find_option_field(0);
    windows_.win_recolour(kWindowActivity, name.row, name.column, 1, name.width, kValueMode);
}

// This runs when the screens open and again on every PgUp or PgDn, so the title shows the new
// screen number.
void OptionMenus::draw_screen() {
    windows_.win_clear(kWindowActivity);
    windows_.win_set_pos(kWindowTitle, 0, 0);
    windows_.qwprintf(kWindowTitle,
                      " ZEFRA %s               Specify Parameters/Options             Screen %d "
                      "of 3",
                      kVersionText, screen_);
    put_layout_list(windows_, kWindowActivity, screen_labels(screen_));
    draw_values();
}

// Any key not listed beeps, and continue skips done, so the loop waits for another key. Up and
// Down become the field editor's results, so next_move treats toggles and text fields alike.
int OptionMenus::edit_toggle(int row, int column, int width, bool& on) {
    windows_.win_write(kWindowActivity, row, column - 1, kBracketMode, "[");
    windows_.win_write(kWindowActivity, row, column + width, kBracketMode, "]");
    // Some results are key values, which are negative: a flag says when one is set.
    int result = 0;
    bool done = false;
    while (!done) {
        draw_toggle(row, column, width, on);
        const int key = keys_.get_key();
        switch (key) {
            case kKeySpace:
            case kKeyEnter:
                on = !on;
                result = kToggleSwitched;
                break;
            case kKeyRight:
            case kKeyTab:
                result = kKeyRight;
                break;
            case kKeyLeft:
            case kKeyShiftTab:
                result = kKeyLeft;
                break;
            case kKeyUp:
                result = kFieldUp;
                break;
            case kKeyDown:
                result = kFieldDown;
                break;
            case kKeyPgDn:
            case kKeyPgUp:
                result = key;
                break;
            case kKeyF10:
                result = kResultF10;
                break;
            case kKeyEsc:
                result = kFieldEsc;
                break;
            default:
                keys_.play_sound(kErrorBeep);
                continue;
        }
        done = true;
    }
    // The brackets are blanked first, then the toggle is redrawn so its colour covers those cells
    // again.
    windows_.win_write(kWindowActivity, row, column - 1, kOffMode, " ");
    windows_.win_write(kWindowActivity, row, column + width, kOffMode, " ");
    draw_toggle(row, column, width, on);
    return result;
}

// For example, "C:\WORK" becomes "C:\WORK\*.*", which is 11 characters, while "C:\" already ends
// in a backslash and gives "C:\*.*". With no hook set, the path is just "*.*".
bool OptionMenus::fill_path(const OptionField& field) {
    std::string path = hooks_.current_directory ? hooks_.current_directory() : std::string();
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += "*.*";
    // A cut path can name another directory: too long, the field stays empty.
    if (static_cast<int>(path.size()) > field.width) return false;
    working_.text(field.text) = path;
    return true;
}

// The quick keys "1234" hold only for this edit. If the name changes, a name equal to a saved one
// loads that profile, since find is tried before the digit rule. A single digit 1 to 4 loads that
// slot when the slot exists; otherwise it is kept as the name with the other values as they were.
// Any other name, including an empty one, keeps the name and clears every other value. An
// unchanged name changes nothing.
int OptionMenus::profile_name_field(const OptionField& field) {
    std::string name = working_.name();
    const std::string before = name;
    int length = 0;
    editor_.settings.quick_keys = "1234";
    const int result = editor_.edit_field(kWindowActivity, field.row, field.column, field.width,
                                          length, name, kValueMode);
    editor_.settings.quick_keys.clear();
    if (name != before) {
        const ProfileTable& table = profiles_.table();
        const int saved = name.empty() ? -1 : table.find(name);
        if (saved >= 0) {
            working_ = table.slot(saved);
        } else if (name.size() == 1 && name[0] >= '1' && name[0] <= '4') {
            const int place = name[0] - '1';
            if (place < table.count()) {
                working_ = table.slot(place);
            } else {
                working_.text(ProfileText::kName) = name;
            }
        } else {
            working_.text(ProfileText::kName) = name;
            clear_profile(working_);
        }
    }
    draw_values();
    return result;
}

// If a path field is left empty and the edit was not ended by Esc, the current directory is filled
// in. If that does not fit, the first Enter on the empty field beeps and returns kToggleSwitched,
// so next_move stays and the next run_field shows the note. A second Enter finds path_note_ set
// and goes on.
int OptionMenus::text_field(const OptionField& field) {
    if (field.number == 0) return profile_name_field(field);
    std::string text = working_.text(field.text);
    int length = 0;
    const int result = editor_.edit_field(kWindowActivity, field.row, field.column, field.width,
                                          length, text, kValueMode);
    working_.text(field.text) = text;
    if (is_path(field) && text.empty() && result != kFieldEsc) {
        if (fill_path(field)) {
            draw_values();
        } else if (path_note_.empty() && result == kFieldEmpty && editor_.last_key == kKeyEnter) {
            // Said once on the field's help line; Enter again goes on.
            path_note_ = kPathTooLong;
            keys_.play_sound(kErrorBeep);
            return kToggleSwitched;
        }
    }
    // Any other outcome clears the note, so it is shown only on the visit right after it was set.
    path_note_.clear();
    return result;
}

// The working profile changes only when the toggle was switched. Other results leave it as it was
// and pass on to next_move.
int OptionMenus::toggle_field(const OptionField& field) {
    bool on = toggle_on(working_, field);
    const int result = edit_toggle(field.row, field.column, field.width, on);
    if (result == kToggleSwitched) {
        set_toggle(working_, field, on);
        draw_values();
    }
    return result;
}

int OptionMenus::run_field(const OptionField& field) {
    show_field_help(is_path(field) && !path_note_.empty() ? path_note_ : field.help);
    // Cleared so that next_move cannot read a key left over from an earlier field's edit.
    editor_.last_key = 0;
    return field.kind == FieldKind::kText ? text_field(field) : toggle_field(field);
}

// Done or Empty goes to the Tab or Shift-Tab target when the field has one (0 or more), and
// otherwise to the next number. Sideways moves beep and stay on kMoveBeep, go up one on kMoveNext,
// and down one otherwise.
int OptionMenus::next_move(const OptionField& field, int result) {
    // A text field ended by PgUp or PgDn changes the screen.
    if (field.kind == FieldKind::kText &&
        (editor_.last_key == kKeyPgDn || editor_.last_key == kKeyPgUp))
        result = editor_.last_key;
    auto sideways = [&](int move) {
        if (move == kMoveBeep) {
            keys_.play_sound(kErrorBeep);
            return kStay;
        }
        return field.number + (move == kMoveNext ? 1 : -1);
    };
    switch (result) {
        case kFieldDone:
        case kFieldEmpty:
            if (editor_.last_key == kKeyTab && field.tab >= 0) return field.tab;
            if (editor_.last_key == kKeyShiftTab && field.shift_tab >= 0) return field.shift_tab;
            return field.number + 1;
        case kFieldUp:
            return field.up;
        case kFieldDown:
            return field.down;
        case kKeyRight:
            return sideways(field.right);
        case kKeyLeft:
            return sideways(field.left);
        case kToggleSwitched:
            return kStay;
        case kKeyPgDn:
        case kKeyPgUp:
            // PgDn goes 1 to 2, 2 to 3 and 3 to 1. PgUp on screen 1 gives (1+3-2)%3+1 = 3, and on
            // screen 2 gives 3%3+1 = 1.
            screen_ = result == kKeyPgDn ? screen_ % kScreenCount + 1
                                         : (screen_ + kScreenCount - 2) % kScreenCount + 1;
            draw_screen();
            return first_field(screen_);
        case kResultF10:
            return kStartRun;
        case kFieldEsc:
            return kEndScreens;
        default:
            keys_.play_sound(kInvalidKeyBeep);
            return kStay;
    }
}

// A named working profile is stored at the front of the table and the file is saved; an unnamed
// one is neither stored nor saved. A save failure goes to the save_failed hook. A nonzero
// start_run hook gives -1; otherwise the four menu windows are closed and the result is 0.
int OptionMenus::start_run() {
    windows_.win_clear(kWindowActivity);
    if (!working_.name().empty()) {
        profiles_.table().store(working_);
        if (profiles_.save() == ProfileSave::kWriteFailed && hooks_.save_failed)
            hooks_.save_failed(profiles_.path());
    }
    editor_.settings.upper_case = false;
    editor_.settings.replace_first = false;
    if (hooks_.start_run && hooks_.start_run(working_) != 0) {
        windows_.win_clear(kWindowActivity);
        return -1;
    }
    windows_.win_clear(kWindowActivity);
    for (int w : {kWindowActivity, kWindowTitle, kWindowBottom, kWindowHelpFrame})
        windows_.win_close(w);
    return 0;
}

// The profiles are loaded and the windows defined. The working profile starts from slot 0, which
// is where store puts the latest profile, or from an empty record. Each loop pass looks up the
// field after wrap_field, edits it and acts on next_move's result.
int OptionMenus::option_screens() {
    const ProfileTable& table = profiles_.load();
    windows_.video().cursor_hide();
    windows_.qw_def(kWindowActivity, 1, 0, 23, 80, kBorderNone);
    for (int bar : {kWindowTitle, kWindowBottom}) {
        windows_.set_slot(bar, kSlotNormal, windows_.slot(bar, kSlotMode5));
        windows_.qw_def(bar, bar == kWindowTitle ? 0 : 24, 0, 1, 80, kBorderNone);
    }
    windows_.qwprint(kWindowBottom, kKeyLegend);

    screen_ = 1;
    working_ = table.count() > 0 ? table.slot(0) : ProfileRecord{};
    draw_screen();
    windows_.win_set_mode(kWindowActivity, kValueMode);
    editor_.settings.up_down_ends = true;
    int number = first_field(screen_);
    for (;;) {
        number = wrap_field(screen_, number);
        // These are set again before every field because start_run turns them off.
        editor_.settings.upper_case = true;
        editor_.settings.replace_first = true;
        windows_.win_set_pos(kWindowActivity, 0, 0);
        const OptionField& field = *find_option_field(number);
        const int move = next_move(field, run_field(field));
        if (move == kStartRun) return start_run();
        if (move == kEndScreens) {
            windows_.win_clear(kWindowActivity);
            return -1;
        }
        // On kStay the number is kept, so the same field is edited again.
        if (move != kStay) number = move;
    }
}

}  // namespace zefra
