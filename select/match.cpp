#include "select/match.h"

#include <cstddef>

namespace zefra {
namespace {

constexpr char kEnd = '\0';

// Reading one past either text yields the terminator, never memory beyond it.
char at(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : kEnd;
}

std::string_view until_nul(std::string_view text) {
    return text.substr(0, text.find(kEnd));
}

enum class RunCompare { equal, differs, cut_short };

// Compares a star's literal run with the name from position n; the run may
// not reach across the name's '.' or past its end.
RunCompare compare_run(std::string_view name, std::size_t n, std::string_view run) {
    for (std::size_t i = 0; i < run.size(); ++i) {
        const char c = at(name, n + i);
        if (c == '.' || c == kEnd) return RunCompare::cut_short;
        if (c != run[i]) return RunCompare::differs;
    }
    return RunCompare::equal;
}

// Moves n to where the star at pattern[k] ends: the first place in the current
// name part where the star's literal run matches, or the name's end. Later
// places are never tried. Returns false when the name cannot match.
bool find_star_end(std::string_view name, std::size_t& n, std::string_view pattern, std::size_t k) {
    const char after = at(pattern, k + 1);
    std::size_t run_end = pattern.find_first_of("*.", k + 1);
    if (run_end == std::string_view::npos) run_end = pattern.size();
    const std::string_view run = pattern.substr(k + 1, run_end - (k + 1));

    while (at(name, n) != kEnd) {
        const char c = at(name, n);
        if (c == after) {
            switch (compare_run(name, n, run)) {
                case RunCompare::equal:
                    return true;
                case RunCompare::cut_short:
                    return after == '.' || after == kEnd;
                case RunCompare::differs:
                    ++n;
                    continue;
            }
        }
        // A star covers one part of the name only, never the '.'.
        if (c == '.') return false;
        ++n;
    }
    return true;
}

}  // namespace

NameMatch match_name(std::string_view name, std::string_view pattern) {
    name = until_nul(name);
    pattern = until_nul(pattern);
    if (pattern == "*.*") return NameMatch::kMatches;

    std::size_t n = 0;
    std::size_t k = 0;
    for (;;) {
        while (at(name, n) == at(pattern, k) && at(name, n) != '.' && at(name, n) != kEnd) {
            ++n;
            ++k;
        }
        const char nc = at(name, n);
        const char pc = at(pattern, k);
        if (nc != pc) {
            if (pc == '?') {
                // A '?' may also stand for nothing at the '.' or the end.
                ++k;
                if (nc != '.' && nc != kEnd) ++n;
                continue;
            }
            if (pc == '*') {
                if (!find_star_end(name, n, pattern, k)) return NameMatch::kDiffers;
                ++k;
            } else if (nc == kEnd && pc == '.' && at(pattern, k + 1) == '*') {
                k += 2;  // "A.*" also takes "A"
            } else {
                return NameMatch::kDiffers;
            }
        }
        // Both at a '.', both at the end, or just past a star. A name that has
        // ended goes on only to let trailing '.', '*' and '?' fall away.
        if (at(name, n) == kEnd && at(pattern, k) == kEnd) return NameMatch::kMatches;
        if (at(name, n) == '.') ++n;
        if (at(pattern, k) == '.' || at(pattern, k) == '*') ++k;
    }
}

}  // namespace zefra
