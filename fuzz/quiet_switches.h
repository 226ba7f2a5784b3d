// The switch parser's context for fuzz targets: nothing printed, no file
// opened, the program never ended, a fixed today, and a path "exists" by
// its length alone so both answers are reached.
#pragma once

#include <cstdint>
#include <string>

#include "options/switches.h"

namespace zefra::fuzz {

inline SwitchContext quiet_switch_context() {
    return SwitchContext{
        .print = [](const std::string&) {},
        .show_msg = [](const std::string&) {},
        .path_exists = [](const std::string& path) { return path.size() % 2 == 0; },
        .verify_on = [] {},
        .open_log = [](const std::string&) { return false; },
        .end_program = [](int) {},
        .program_path = "C:\\TOOLS\\ZEFRA.EXE",
        .dates = DateContext([] { return std::uint16_t{(46 << 9) | (12 << 5) | 13}; }),
    };
}

}  // namespace zefra::fuzz
