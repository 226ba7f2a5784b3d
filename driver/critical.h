// Critical errors of the run: in window mode the program's own handler
// answers them in the message box; in plain mode the DOS-style question
// "Abort, Retry, Fail?" stands in for DOS's own handler.
#pragma once

#include "driver/program.h"

namespace zefra {

// Installs the handler that fits the display mode on the DOS services.
void install_critical_handler(Program& p);

}  // namespace zefra
