/*
 * Edits one line of a window in place. The text is cut or padded to a fixed width of blanks, the
 * field is redrawn before each key, and each key read through Keys changes the buffer, the cursor
 * place or insert mode. The loop ends only when a key sets a result. The buffer is then trimmed of
 * trailing blanks into the caller's text. The settings are read on every key: quick keys,
 * replace-first, upper case and whether Up and Down end the edit.
 */
#include "menu/field_editor.h"

#include <algorithm>

#include "console/keys.h"
#include "platform/ascii.h"
#include "screen/windows.h"

namespace zefra {
namespace {

// Sound played for each refused key: a move past either end, Backspace at place 0, or a character
// into a full field in insert mode.
constexpr int kErrorBeep = 1;
constexpr int kFieldMode = 7;

// The places taken by text: up to the last non-blank.
int text_length(const std::string& field) {
    const std::size_t last = field.find_last_not_of(' ');
    return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool ends_edit(int key) {
    return key == kKeyEnter || key == kKeyTab || key == kKeyShiftTab || key == kKeyPgUp ||
           key == kKeyPgDn;
}

// Keys that disarm replace-first: they work on the text as it stands.
bool disarms_replace(int key) {
    switch (key) {
        case kKeyRight:
        case kKeyLeft:
        case kKeyHome:
        case kKeyEnd:
        case kKeyBackspace:
        case kKeyInsert:
        case kKeyDel:
        case kKeyCtrlEnd:
        case kKeyAltX:
            return true;
        default:
            return false;
    }
}

}  // namespace

int FieldEditor::edit_field(int window, int row, int column, int width, int& length,
                            std::string& text, int exit_mode) {
    // Kept to 1..199, so last below is at least 0 and the field always has a place.
    width = std::clamp(width, 1, kFieldMaxWidth);
    const WindowRecord& rec = windows_.record(window);
    if (row < 0) row = rec.row;
    if (column < 0) column = rec.column;
    windows_.set_position(window, row, column);
    windows_.win_cursor(window, kCursorUnderline, row, column);

    // A longer text is cut to the width and a shorter one padded with blanks; original keeps this
    // form for Alt-X.
    std::string field = text.substr(0, static_cast<std::size_t>(width));
    field.resize(static_cast<std::size_t>(width), ' ');
    const std::string original = field;
    const int last = width - 1;
    int pos = 0;
    bool insert = false;
    bool replace_armed = settings.replace_first;
    bool again = false;  // the key that emptied the field is taken once more
    int key = 0;
    int result = -1;

    while (result < 0) {
        windows_.win_write(window, row, column, kFieldMode, field);
        windows_.win_cursor(window, -1, row, column + pos);
        if (!again) {
            key = keys_.get_key();
            // Set only on a fresh read, so the key taken again after replace-first leaves last_key
            // as it was.
            last_key = key;
        }
        again = false;

        // At place 0 a quick key becomes the whole answer: the field holds just that character,
        // upper_case is not applied, and the key turns into Enter, so the edit ends with
        // kFieldDone.
        if (!settings.quick_keys.empty() && pos == 0 && key > 0 && key <= 0xFF &&
            settings.quick_keys.find(static_cast<char>(key)) != std::string::npos) {
            field.assign(static_cast<std::size_t>(width), ' ');
            field[0] = static_cast<char>(key);
            key = kKeyEnter;
        }
        if (disarms_replace(key)) replace_armed = false;
        const int used = text_length(field);

        if (ends_edit(key)) {
            result = used == 0 ? kFieldEmpty : kFieldDone;
        } else if (key == kKeyUp || key == kKeyDown) {
            if (settings.up_down_ends) result = key == kKeyUp ? kFieldUp : kFieldDown;
        } else if (key == kKeyEsc) {
            result = kFieldEsc;
        } else if (key <= kKeyF2 && key >= kKeyF10) {
            result = kKeyF2 - key + 2;
        } else if (key == kKeyBreak) {
            result = kFieldBreak;
        } else if (key < 0) {
            switch (key) {
                case kKeyInsert:
                    insert = !insert;
                    windows_.win_cursor(window, insert ? kCursorBlock : kCursorUnderline, row,
                                        column + pos);
                    break;
                case kKeyRight:
                    if (pos == last) {
                        keys_.play_sound(kErrorBeep);
                    } else {
                        ++pos;
                    }
                    break;
                case kKeyLeft:
                    if (pos == 0) {
                        keys_.play_sound(kErrorBeep);
                    } else {
                        --pos;
                    }
                    break;
                case kKeyHome:
                    pos = 0;
                    break;
                case kKeyEnd:
                    // The place after the text, or the last place when the text fills the field.
                    pos = std::min(used, last);
                    break;
                case kKeyDel:
                    // Only inside the text: the rest moves left and a blank refills the end, so
                    // the width holds.
                    if (pos < used) {
                        field.erase(static_cast<std::size_t>(pos), 1);
                        field.push_back(' ');
                    }
                    break;
                case kKeyCtrlEnd:
                    if (pos < used) std::fill(field.begin() + pos, field.begin() + used, ' ');
                    break;
                case kKeyAltC: {
                    bool starts_word = true;
                    for (int i = 0; i < used; ++i) {
                        char& c = field[static_cast<std::size_t>(i)];
                        // Only the text part changes: a character after a blank is raised and the
                        // rest lowered, so "hELLO wORLD" becomes "Hello World".
                        c = starts_word ? platform::ascii_upper(lower(c)) : lower(c);
                        starts_word = c == ' ';
                    }
                    break;
                }
                case kKeyAltL:
                    std::transform(field.begin(), field.end(), field.begin(), lower);
                    break;
                case kKeyAltU:
                    std::transform(field.begin(), field.end(), field.begin(),
                                   [](char c) { return platform::ascii_upper(c); });
                    break;
                case kKeyAltR:
                    // Trailing blanks stay at the end: "AB " becomes "BA ".
                    std::reverse(field.begin(), field.begin() + used);
                    break;
                case kKeyAltX:
                    field = original;
                    pos = 0;
                    break;
                default:
                    break;  // other extended keys do nothing here
            }
        } else if (key == kKeyBackspace) {
            if (pos == 0) {
                keys_.play_sound(kErrorBeep);
            } else {
                // The rest of the text moves left; a blank fills its end.
                field.erase(static_cast<std::size_t>(pos - 1), 1);
                field.push_back(' ');
                --pos;
            }
        } else if (replace_armed) {
            field.assign(static_cast<std::size_t>(width), ' ');
            pos = 0;
            replace_armed = false;
            again = true;
        } else if (insert && used == width) {
            keys_.play_sound(kErrorBeep);
        } else {
            if (insert) {
                // The character dropped off the end is a blank here, since the field is not full.
                field.insert(static_cast<std::size_t>(pos), 1, ' ');
                field.pop_back();
            }
            char c = static_cast<char>(key);
            if (settings.upper_case) c = platform::ascii_upper(c);
            field[static_cast<std::size_t>(pos)] = c;
            // The cursor stops on the last place, so further keys overwrite it.
            if (pos < last) ++pos;
        }
    }

    windows_.win_cursor(window, kCursorNone, -1, -1);
    // Only trailing blanks are cut; leading blanks stay in text.
    field.resize(static_cast<std::size_t>(text_length(field)));
    text = field;
    length = static_cast<int>(text.size());
    windows_.win_recolour(window, row, column, 1, width, exit_mode);
    return result;
}

}  // namespace zefra
