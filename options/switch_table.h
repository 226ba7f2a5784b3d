// The switch table: which letters after '/' name which switch, how its value
// is read and what it sets. Internal to the switch parser.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "options/copy_options.h"
#include "options/switches.h"

namespace zefra::switch_rules {

// How the characters after a switch's colon are read.
enum class ValueForm {
    kNone,
    kName,    // up to the next '/' or the end, blanks dropped
    kWord,    // up to the next '/', blank or the end
    kRaw,     // up to the next '/' or the end, blanks kept
    kNumber,  // up to the next '/' or the end, read by parse_compare_number
    kDate,    // as kNumber, after '/' before a digit became '-'
    kTime,    // as kNumber
};

// One switch being applied.
struct SwitchRun {
    CopyOptions& options;
    SwitchContext& context;
    int value_at;          // position of the value in the whole switch text
    bool refused = false;  // the action said itself why it refused the value
};

// Applies a switch with its value; false rejects the text (the action has
// written its message).
using SwitchAction = bool (*)(SwitchRun& run, std::string_view value);

struct SwitchRow {
    // The characters after '/' that select this row; '?' stands for any
    // character (but not the end). The row takes as many characters.
    std::string_view pattern;
    ValueForm form;
    SwitchAction apply;       // may be empty for rows that only reject
    std::string_view reject;  // when set, the row prints this and rejects
};

// Rows in the order they are tried; the first that fits wins.
std::span<const SwitchRow> switch_table();

}  // namespace zefra::switch_rules
