// Hands the joined switch text to the switch parser, with the parser's
// needs (output, the DOS search, the verify flag, the log) met by the run.
#pragma once

#include "driver/program.h"
#include "options/switches.h"

namespace zefra {

// What the switch parser needs, met by the run.
SwitchContext make_switch_context(Program& p);

// Parses p.start.switch_text into p.options; 0, or 2 when a switch was
// rejected (its message has been shown).
int parse_command_switches(Program& p);

// Today's DOS packed date from the clock.
std::uint16_t today_dos_date();

}  // namespace zefra
