/*
 * Maps a source directory to the directory it is copied into under the chosen mode, and counts how
 * many directories that adds past the target. Both keep the trailing '\' that the mode branches
 * and the counting depend on.
 */
#include "driver/target_path.h"

namespace zefra {
namespace {

// The source path below its root: "C:\UT\SUB\" gives "UT\SUB\".
std::string below_root(const std::string& dir) {
    // Skips a drive letter, then one root '\'; a bare "C:\" leaves nothing.
    std::size_t start = (dir.size() >= 2 && dir[1] == ':') ? 2 : 0;
    if (start < dir.size() && dir[start] == '\\') ++start;
    return dir.substr(start);
}

std::string last_component(const std::string& dir) {
    const std::string path = below_root(dir);
    if (path.empty()) return {};
    const std::size_t end = path.size() - 1;  // the final '\'
    // Searches from just before the final '\': "UT\SUB\" finds the '\' at 2 and gives "SUB\",
    // while "UT\" finds none and is returned whole.
    const std::size_t slash = path.rfind('\\', end - 1);
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

std::string build_target_dir(const std::string& target_dir, const std::string& source_dir,
                             DirCopyMode dir_copy_mode, std::size_t base_length) {
    std::string out = target_dir;
    if (!out.empty() && out.back() != '\\') out += '\\';
    switch (dir_copy_mode) {
        case DirCopyMode::kWholePath:
            out += below_root(source_dir);
            break;
        case DirCopyMode::kLastNode:
            out += last_component(source_dir);
            break;
        case DirCopyMode::kSubtree:
            // With base "C:\UT\" (6 long), "C:\UT\SUB\" adds "SUB\"; the base itself adds nothing
            // and lands on the target directory.
            if (base_length < source_dir.size()) out += source_dir.substr(base_length);
            break;
        case DirCopyMode::kNone:
            break;
    }
    if (!out.empty() && out.back() != '\\') out += '\\';
    return out;
}

std::size_t carried_count(const std::string& target_dir, const std::string& built) {
    std::size_t from = target_dir.size();
    // For target "A:\OUT" and built "A:\OUT\UT\SUB\", counting starts at 7 and finds 2.
    if (from > 0 && target_dir.back() != '\\') ++from;  // build_target_dir added one
    if (from >= built.size()) return 0;
    std::size_t count = 0;
    for (std::size_t i = from; i < built.size(); ++i) {
        if (built[i] == '\\') ++count;
    }
    return count;
}

}  // namespace zefra
