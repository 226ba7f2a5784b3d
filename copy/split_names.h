// The split-file convention: how the parts of a split file are named and
// stamped, and how a first part is recognised when it is read back. Files
// written by one run are joined by later runs (and by users by hand), so
// these rules are an outside interface and must not drift.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zefra {

// More parts than this end the run.
inline constexpr int kMaxSplitParts = 9;

// A time word at or above this marks a last part; below it a part has a
// successor. A first part is recognised only below kFirstPartTimeLimit.
inline constexpr std::uint16_t kLastPartTime = 127;
inline constexpr std::uint16_t kFirstPartTimeLimit = 126;
// What a last part's time word below kLastPartTime is raised to (00:04:00).
inline constexpr std::uint16_t kRaisedLastPartTime = 128;

// Index of the '.' that starts the extension of the name part of `path`
// (after its last '\' or ':'); npos when the name has none.
std::size_t extension_dot(std::string_view path);

struct PartName {
    std::string path;   // the path with the part's name
    char replaced = 0;  // the character the digit took the place of
};

// Part `n` (1..9) of `path`: the digit replaces the second character of an
// extension of two or more, the only character of a one-character
// extension or the place after a final dot (replaced: 0), and is appended
// as ".n" to a name without extension (replaced: a blank).
PartName make_part_name(int n, std::string_view path);

// The time word of a part with a successor: the character it replaced.
inline std::uint16_t part_time_word(char replaced) {
    return static_cast<unsigned char>(replaced);
}

// The time word of a last part: the source's, raised when it would read as
// a part with a successor.
inline std::uint16_t last_part_time_word(std::uint16_t source_time) {
    return source_time < kLastPartTime ? kRaisedLastPartTime : source_time;
}

// Whether a part with this time word is followed by another.
inline bool part_has_successor(std::uint16_t time) {
    return time < kLastPartTime;
}

// A recognised first part.
struct FirstPart {
    std::size_t digit_at = 0;  // index of the part digit in the path
    // The character the digit stands for, or 0 when the joined name loses its
    // extension (a one-character extension "1", or a time word of 0).
    char restored = 0;
};

// Whether `path`, with DOS time word `time`, is the first part of a split
// file. The character to put back comes from the time word, which is
// outside data: one that is not a valid upper-case DOS name character
// would make another name (a '\' another directory), so such a file is
// not taken for a part.
std::optional<FirstPart> first_part(std::string_view path, std::uint16_t time);

// The name the parts join into: the digit replaced by the restored
// character, or the extension cut off at its dot when there is none.
std::string joined_name(std::string_view path, const FirstPart& part);

// Part `n` of a recognised split file: the digit at its place set to n.
std::string successor_name(std::string_view first_part_path, const FirstPart& part, int n);

}  // namespace zefra
