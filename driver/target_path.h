// The target directory of a source directory under /DC, /DL and /DS.
#pragma once

#include <cstddef>
#include <string>

namespace zefra {

// dir_copy_mode: 0 none (the target directory itself), 1 /DC the whole
// source path, 2 /DL its last component, 3 /DS the part below the source
// base directory, whose length is base_length. Both directories end in '\';
// so does the result.
std::string build_target_dir(const std::string& target_dir, const std::string& source_dir,
                             int dir_copy_mode, std::size_t base_length);

// How many directories `built` (a result of build_target_dir) adds after
// `target_dir`: those stand for source directories and carry their names.
std::size_t carried_count(const std::string& target_dir, const std::string& built);

}  // namespace zefra
