#include "driver/new_name.h"

#include <cstddef>
#include <utility>

namespace zefra {
namespace {

// Lays one part of the pattern over the same part of the found name. A star
// must close the part; it takes whatever is left of the name's part.
bool apply_part(std::string_view found, std::string_view pattern, std::string& result) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const char c = pattern[k];
        if (c == '*') {
            if (k + 1 != pattern.size()) return false;
            if (n < found.size()) result.append(found.substr(n));
            return true;
        }
        if (c == '?') {
            if (n < found.size()) result += found[n++];
        } else {
            result += c;
            if (n < found.size()) ++n;
        }
    }
    return true;
}

}  // namespace

bool make_new_name(std::string_view found_name, std::string_view pattern, std::string& out) {
    const std::size_t name_dot = found_name.find('.');
    const std::string_view name_part = found_name.substr(0, name_dot);
    const std::string_view name_ext =
        name_dot == std::string_view::npos ? std::string_view() : found_name.substr(name_dot + 1);

    const std::size_t pattern_dot = pattern.find('.');
    std::string result;
    if (!apply_part(name_part, pattern.substr(0, pattern_dot), result)) return false;
    if (pattern_dot != std::string_view::npos) {
        if (pattern.back() == '.') return false;
        result += '.';
        if (!apply_part(name_ext, pattern.substr(pattern_dot + 1), result)) {
            return false;
        }
    }
    out = std::move(result);
    return true;
}

}  // namespace zefra
