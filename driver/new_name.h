// Builds a target file name from a found name and the new-name part of the
// target specification ("*.SAV", "A?C*.*", "NEW").
#pragma once

#include <string>
#include <string_view>

namespace zefra {

// Writes the new name into out and returns true, or returns false and leaves
// out unchanged when the pattern cannot be used: a '*' that is not the last
// character of its part, or a pattern ending in '.'.
//
// '?' takes the found name's next character; any other character is copied
// and also uses up one character of the found name, so "A?C*.*" turns
// XYZ.TXT into AYC.TXT. A pattern without '.' gives a name without extension.
bool make_new_name(std::string_view found_name, std::string_view pattern, std::string& out);

}  // namespace zefra
