// DOS name rules: valid 8.3 names, the 11-character FCB form that DOS
// searches match against, and the normalising of DOS paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/result.h"

namespace zefra::platform {

// Path components below a drive's root, as DOS names ("DOCS", "A.TXT").
using DosPath = std::vector<std::string>;

// Whether a code page 437 character may appear in a DOS file name.
bool is_dos_name_char(unsigned char c);

// The name upper-cased when it is a valid 8.3 name without wildcards
// (1-8 characters, optionally '.' and 1-3 more; no leading or trailing dot);
// nothing otherwise. "." and ".." are not names.
std::optional<std::string> valid_dos_name(std::string_view name);
// The same into `out` (room for 12 characters) with no copy on the heap:
// the name's length, or 0 when it is not a valid 8.3 name.
std::size_t valid_dos_name_into(std::string_view name, char* out);

// Whether the name is one of DOS's device names (CON, NUL, AUX, PRN, COM1..4,
// LPT1..3, CLOCK$), with or without an extension: such files are masked by
// the devices on DOS.
bool is_device_name(std::string_view upper_name);

bool has_wildcards(std::string_view name);

// The 11-character FCB form of a search pattern as DOS builds it: name and
// extension blank-padded, '*' filling the rest of its field with '?', extra
// characters dropped. "." and ".." keep their own forms.
std::string fcb_pattern(std::string_view pattern);
// The 11-character form of a found name ("A.TXT" -> "A       TXT").
std::string fcb_name(std::string_view name);
// DOS's match: every position equal or '?' in the pattern.
bool fcb_match(std::string_view pattern11, std::string_view name11);

// Splits "X:rest" into the drive (0 = A; -1 when none is given) and the rest
// (a view into `path`).
// A ':' anywhere else, or a drive that is not a letter, is kInvalidDrive.
Result<std::pair<int, std::string_view>> split_drive(std::string_view path);

// Applies a DOS path (the part after the drive) to the drive's current
// directory: a leading '\' starts at the root, "." stays, ".." goes up; ".."
// above the root, an empty component or a component with wildcards is
// kPathNotFound. Components are upper-cased (code page 437). A trailing '\'
// is allowed; `trailing_separator` reports it.
Result<DosPath> normalise_path(std::string_view rest, const DosPath& current,
                               bool* trailing_separator = nullptr);

// "DOCS\SUB" from components.
std::string join_path(const DosPath& path);

}  // namespace zefra::platform
