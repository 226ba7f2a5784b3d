// The drive table as configured: ZEFRA_DRIVES parsed and its host paths
// checked, before any drive is built.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zefra::platform {

struct DriveConfig {
    int drive = 0;          // 0 = A
    std::string host_path;  // as given (host UTF-8)
    bool image = false;     // disk image rather than host directory
    int image_kb = 1440;    // diskette kind of an image drive
    bool numbered = false;  // the image path holds a disk-number field (%d, %02d)
};

// Parses `LETTER=HOSTPATH[,OPTION...]` entries separated by ';'. Empty
// entries are ignored. On a malformed entry returns nothing and one message
// naming it.
std::optional<std::vector<DriveConfig>> parse_drive_table(std::string_view text,
                                                          std::string& error);

// "~" and "~/..." with the user's home directory ($HOME), as a shell does;
// any other path as given.
std::string expand_home(std::string_view path);

// Whether a path holds exactly one disk-number field (`%d`, `%02d`, ...);
// `%%` is a literal percent sign. Sets `valid` false for any other '%' use.
bool has_disk_number_field(std::string_view path, bool& valid);

}  // namespace zefra::platform
