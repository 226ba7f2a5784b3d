// The header lines written before each source specification: the From and
// To lines in plain mode and the header block of the activity log.
#pragma once

#include "driver/program.h"
#include "driver/run_state.h"

namespace zefra {

void write_run_headers(Program& p, const RunState& run);

}  // namespace zefra
