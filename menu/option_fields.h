// The three option screens as data: each field's place in window 7, what it
// edits in the working profile, its help line, the toggles it turns off and
// where Up, Down, Left and Right lead from it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "menu/profiles.h"

namespace zefra {

enum class FieldKind { kText, kToggle };

// What turning a toggle on does beyond its own bit.
enum class ToggleEffect {
    kNone,
    kSetsMove,     // MERGE also selects MOVE
    kSetsReplace,  // SAVE OLD COPY and ONLY DUPLICATES need REPLACE
    kOffClears,    // REPLACE turned off takes SAVE OLD COPY and ONLY DUPLICATES with it
};

// Where Left or Right leads: the neighbour field, an error beep, or a
// named field.
constexpr int kMoveBeep = -1;
constexpr int kMoveNext = -2;
constexpr int kMovePrevious = -3;

struct OptionField {
    int number;
    int row, column, width;
    FieldKind kind;
    ProfileText text;  // text fields
    ProfileBit bit;    // toggles
    bool inverted;     // COPY: on when the bit is 0
    const char* help;
    int up, down;
    int left = kMovePrevious, right = kMoveNext;  // toggles only
    std::vector<int> turns_off;                   // toggles switched off when this goes on
    ToggleEffect effect = ToggleEffect::kNone;
    int tab = -1, shift_tab = -1;  // date fields: Tab and Shift-Tab lead here
};

// Screen 1 to 3: its fields in field-number order.
std::span<const OptionField> screen_fields(int screen);
// The field of that number on any screen, or nullptr.
const OptionField* find_option_field(int number);
// The first field number of a screen (0, 200, 300).
int first_field(int screen);
// The screen a field number belongs to.
int screen_of_field(int number);
// A field number moved past either end of its screen, brought back in.
int wrap_field(int screen, int number);

// The label lists drawn under the fields.
const std::vector<std::string>& screen_labels(int screen);

// Turns a toggle on or off in the profile with its exclusions and effects.
void set_toggle(ProfileRecord& profile, const OptionField& field, bool on);
// Whether a toggle shows as on.
bool toggle_on(const ProfileRecord& profile, const OptionField& field);

}  // namespace zefra
