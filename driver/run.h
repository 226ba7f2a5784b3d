// The main run: passes over the source specifications.
#pragma once

#include "driver/program.h"

namespace zefra {

// The program's title line.
inline constexpr const char* kProgramTitle =
    " ZEFRA  Version 9.3D  --  13 Dec 2026  --  File copy and move utility";

// The steps that begin every pass: title, command echo, test banner, /WT.
void pass_start(Program& p);

// Runs every pass and ends the program through the run ending.
[[noreturn]] void run_passes(Program& p);

}  // namespace zefra
