// Upper-casing of typed text: specifications, switches and the command echo
// are compared in upper case, with the accented letters of code page 437
// folded so that a name typed with or without its accent means one file.
#pragma once

#include <string>

namespace zefra {

// Replaces the accented code page 437 letters by their folded forms
// (u-umlaut to U-umlaut, e-acute to E, ...).
void fold_national(std::string& text);

// ASCII upper case (platform/ascii.h), then fold_national.
void upper_and_fold(std::string& text);

}  // namespace zefra
