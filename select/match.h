// The file-name matcher every selecting module uses: source patterns, first
// and last names, omit and exclude lists, list files. Patterns may hold
// several stars anywhere ("*TE*AA*.*"); a star never backtracks once its
// literal text has been found, and callers rely on that exact behaviour.
#pragma once

#include <string_view>

namespace zefra {

enum class NameMatch { kMatches, kDiffers };

// Whether name matches pattern. Both are compared byte for byte (callers
// upper-case first); a NUL inside either view ends it, as it would end a DOS
// text.
NameMatch match_name(std::string_view name, std::string_view pattern);

}  // namespace zefra
