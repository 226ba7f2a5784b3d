// The field editor: one line of text edited in place inside a window (the
// text fields of the option screens and the DOS-command box). Keys come
// through get_key, so F1 and F3 are served while a field is edited; the
// result tells the caller which key ended the edit.
#pragma once

#include <string>

namespace zefra {

class Keys;
class WindowManager;

// Results of edit_field; F2 to F10 end it with 2 to 10.
enum : int {
    kFieldDone = 0,    // Enter, Tab, Shift-Tab, PgUp or PgDn with text
    kFieldEsc = 11,    // Esc
    kFieldBreak = 12,  // a key code of 0 (Ctrl-Break)
    kFieldEmpty = 13,  // Enter, Tab, Shift-Tab, PgUp or PgDn on an empty field
    kFieldUp = 14,     // Up, when Up and Down end the edit
    kFieldDown = 15,   // Down, the same
};

// The longest field.
constexpr int kFieldMaxWidth = 199;

// What the caller sets for its fields.
struct FieldSettings {
    bool up_down_ends = false;
    bool upper_case = false;
    bool replace_first = false;  // the first printable key empties the field
    std::string quick_keys;      // at place 0 one of these is the whole answer
};

class FieldEditor {
  public:
    FieldEditor(WindowManager& windows, Keys& keys) : windows_(windows), keys_(keys) {}

    // Edits text in a field of width places at (row, column) of the window
    // (-1 takes the window's current row or column); the field is shown in
    // mode 7 while edited and in exit_mode (-1: the window's current mode)
    // after. On return text holds the field without trailing blanks and
    // length its length.
    int edit_field(int window, int row, int column, int width, int& length, std::string& text,
                   int exit_mode);

    FieldSettings settings;
    int last_key = 0;  // the last key read, for the caller to tell Tab from Enter

  private:
    WindowManager& windows_;
    Keys& keys_;
};

}  // namespace zefra
