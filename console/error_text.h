// The standard error text shown in "(%s)" after an error number: one table
// keyed by DOS error code.
#pragma once

namespace zefra {

// Text for a DOS error code; "Unknown error" for a code the table lacks.
const char* dos_error_text(int code);

}  // namespace zefra
