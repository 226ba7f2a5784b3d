// The target directory of a source directory under /DC, /DL and /DS.
#pragma once

#include <cstddef>
#include <string>

#include "options/copy_options.h"

namespace zefra {

// dir_copy_mode: none (the target directory itself), /DC the whole source
// path, /DL its last component, /DS the part below the source base
// directory, whose length is base_length. Both directories end in '\';
// so does the result.
std::string build_target_dir(const std::string& target_dir, const std::string& source_dir,
                             DirCopyMode dir_copy_mode, std::size_t base_length);

// How many directories `built` (a result of build_target_dir) adds after
// `target_dir`: those stand for source directories and carry their names.
std::size_t carried_count(const std::string& target_dir, const std::string& built);

}  // namespace zefra
