// Small helpers on DOS path texts ("C:\DOCS\", "\DOCS", "A.TXT") shared by
// the specification resolver and the scans.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace zefra {

// Appends a '\' unless the path already ends with one.
std::string& add_backslash(std::string& path);

// Whether the text starts with a drive letter and a colon ("D:...").
bool has_drive(std::string_view path);

// Drive number (0 = A) of an upper- or lower-case letter, -1 for any other.
int drive_number(char letter);

// Upper-case letter of a drive number.
char drive_letter(int drive);

// Upper-case drive letter of a path that names one ("d:\X" gives 'D'),
// else `fallback`.
char path_drive(std::string_view path, char fallback);

// A drive's current directory as a full path: "C:\" at the root, else
// "C:\DOCS\SUB" (no final '\'), or the DOS error of the query.
platform::Result<std::string> full_current_directory(const platform::Dos& dos, int drive);

// Upper case of a DOS text (code page 437 letters folded).
std::string dos_upper(std::string_view text);

}  // namespace zefra
