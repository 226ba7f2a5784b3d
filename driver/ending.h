// The run ending: the summary, the user's drive and directories put back,
// and the exit code.
#pragma once

#include <string>

#include "driver/program.h"

namespace zefra {

// The summary text of the run ("Selected ..." with or without "Skipped").
std::string summary_text(const RunTotals& totals);

// Shows the totals and closes the run's display.
void run_summary(Program& p);

// Ends the program through the summary and the restoration. Never returns.
[[noreturn]] void end_run(Program& p);

// A command error: the pointer to help, exit code 1, a key unless /BA, then
// the ending.
[[noreturn]] void command_error_exit(Program& p);

}  // namespace zefra
