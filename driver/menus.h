// A start without a source specification: the option menus on the user's
// terminal, or a short usage text where there is no terminal to show them.
#pragma once

#include "driver/program.h"

namespace zefra {

// What `zefra` alone prints when it cannot show its menus.
extern const char* const kMenusUsage;

// Whether the menus can be shown: keys from a terminal and a terminal of at
// least 80x25 to show them on.
bool menus_possible();

// Runs the option menus. Returns once they start a run, with the
// specifications and options set, the run screen built and the per-file
// defaults to be taken again; every other way out ends the program.
void run_option_menus(Program& p);

}  // namespace zefra
