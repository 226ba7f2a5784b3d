// Formatting the program's message texts: vsnprintf's result for the
// conversions the messages use (%s %c %d %i %u with '-', '0', a width and
// 'l' or 'll'), made without the general machinery, which costs more than a
// small copy does. Any other conversion is left to vsnprintf.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace zefra {

// As vsnprintf: writes at most `size` bytes with the terminating NUL and
// returns the length of the whole text. Consumes `args`.
int format_message(char* out, std::size_t size, const char* format, va_list args);

}  // namespace zefra
