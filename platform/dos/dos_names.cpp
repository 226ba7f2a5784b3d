/*
 * Checks and normalises DOS names and paths for the rest of the DOS layer. A table of allowed name
 * characters, built at compile time, and code page 437 upper-case tables, built once on first use,
 * let a name be checked and upper-cased in one pass. Search patterns and found names are both
 * turned into 11-character blank-padded fields, so fcb_match compares them position by position.
 * Paths are split from their drive letter by split_drive; normalise_path then applies the rest to
 * a current directory, giving upper-cased components that join_path turns back into text.
 */
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/codepage.h"

namespace zefra::platform {

namespace {

constexpr std::array<bool, 256> name_chars() {
    std::array<bool, 256> table{};
    // Bytes 0x21 to 0xFF except 0x7F start as name characters, so space and control characters
    // never qualify; the listed punctuation is removed next.
    for (int c = 0x21; c < 0x100; ++c) table[c] = c != 0x7F;
    for (const char* p = "\"*+,./:;<=>?[\\]|"; *p != '\0'; ++p)
        table[static_cast<unsigned char>(*p)] = false;
    return table;
}
constexpr std::array<bool, 256> kNameChars = name_chars();

// Each character upper-cased (`upper`), and each name character so, 0 for
// the others (`name`): one look a character. Made at first use, whenever
// that is.
struct UpperTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> name{};
};
const UpperTables& upper_tables() {
    static const UpperTables tables = [] {
        UpperTables t;
        for (int c = 0; c < 0x100; ++c) {
            t.upper[c] = cp437_upper(static_cast<unsigned char>(c));
            // Zero marks a disallowed character, so valid_dos_name_into needs one lookup both to
            // reject and to upper-case.
            t.name[c] = kNameChars[c] ? t.upper[c] : 0;
        }
        return t;
    }();
    return tables;
}

// A path component upper-cased into `out`; false when it holds a wildcard.
bool upper_name_into(std::string_view part, std::string& out) {
    const auto& upper = upper_tables().upper;
    out.resize(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        // normalise_path turns this false into kPathNotFound.
        if (c == '?' || c == '*') return false;
        out[i] = static_cast<char>(upper[c]);
    }
    return true;
}

}  // namespace

bool is_dos_name_char(unsigned char c) {
    return kNameChars[c];
}

// One pass, no copy: a listing asks this of every entry it reads.
std::size_t valid_dos_name_into(std::string_view name, char* out) {
    if (name.empty() || name.size() > 12) return 0;
    const auto& name_upper = upper_tables().name;
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Only the first dot splits name from extension; '.' has 0 in the name table, so a second
        // dot rejects the name.
        if (c == '.' && dot == std::string_view::npos) {
            dot = i;
            out[i] = '.';
        } else if (name_upper[c] == 0) {
            return 0;
        } else {
            out[i] = static_cast<char>(name_upper[c]);
        }
    }
    const std::size_t base = dot == std::string_view::npos ? name.size() : dot;
    const std::size_t ext = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
    // Examples: "README.TXT" has dot 6, base 6 and ext 3, so it is accepted; "ABCDEFGHI" has base
    // 9 and ".TXT" has base 0, so both are rejected.
    if (base == 0 || base > 8 || ext > 3) return 0;
    // "README." has a dot but no extension, so it is rejected here; normalise_path strips such
    // trailing dots before this stage.
    if (dot != std::string_view::npos && ext == 0) return 0;
    return name.size();
}

std::optional<std::string> valid_dos_name(std::string_view name) {
    // Twelve bytes hold the longest accepted name: eight characters, a dot and three more.
    char text[12];
    const std::size_t size = valid_dos_name_into(name, text);
    if (size == 0) return std::nullopt;
    return std::string(text, size);
}

bool is_device_name(std::string_view upper_name) {
    static constexpr std::array<std::string_view, 12> kDevices = {"CON",  "NUL",  "AUX",  "PRN",
                                                                  "COM1", "COM2", "COM3", "COM4",
                                                                  "LPT1", "LPT2", "LPT3", "CLOCK$"};
    // The extension is dropped before comparing, so "NUL.TXT" matches NUL; bases shorter than 3 or
    // longer than 6 cannot be device names.
    const std::string_view base = upper_name.substr(0, upper_name.find('.'));
    if (base.size() < 3 || base.size() > 6) return false;
    return std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end();
}

bool has_wildcards(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c == '?' || c == '*'; });
}

namespace {

// Copies one field of a pattern into out[0..width), DOS style.
void fill_field(std::string_view text, char* out, std::size_t width) {
    for (std::size_t i = 0; i < width && i < text.size(); ++i) {
        // A '*' fills the rest of its field with '?' and ends the field, so a base of "A*B"
        // becomes 'A' followed by seven '?'.
        if (text[i] == '*') {
            std::fill(out + i, out + width, '?');
            return;
        }
        out[i] = static_cast<char>(cp437_upper(static_cast<unsigned char>(text[i])));
    }
}

}  // namespace

std::string fcb_pattern(std::string_view pattern) {
    std::string fcb(11, ' ');
    if (pattern == "." || pattern == "..") {
        std::copy(pattern.begin(), pattern.end(), fcb.begin());
        return fcb;
    }
    const std::size_t dot = pattern.find('.');
    fill_field(pattern.substr(0, dot), fcb.data(), 8);
    if (dot != std::string_view::npos) {
        std::string_view ext = pattern.substr(dot + 1);
        // Text after a second dot is ignored: "A.B.C" gives the extension "B".
        ext = ext.substr(0, ext.find('.'));
        fill_field(ext, fcb.data() + 8, 3);
    }
    return fcb;
}

std::string fcb_name(std::string_view name) {
    std::string fcb(11, ' ');
    if (name == "." || name == "..") {
        std::copy(name.begin(), name.end(), fcb.begin());
        return fcb;
    }
    const std::size_t dot = name.find('.');
    // When there is no dot, npos limits the base to eight characters. For "A.TXT" the base "A"
    // goes to position 0 and "TXT" to position 8.
    const std::string_view base = name.substr(0, std::min<std::size_t>(dot, 8));
    std::copy(base.begin(), base.end(), fcb.begin());
    if (dot != std::string_view::npos) {
        const std::string_view ext = name.substr(dot + 1, 3);
        std::copy(ext.begin(), ext.end(), fcb.begin() + 8);
    }
    return fcb;
}

bool fcb_match(std::string_view pattern11, std::string_view name11) {
    for (std::size_t i = 0; i < 11; ++i) {
        if (pattern11[i] != '?' && pattern11[i] != name11[i]) return false;
    }
    return true;
}

Result<std::pair<int, std::string_view>> split_drive(std::string_view path) {
    const std::size_t colon = path.find(':');
    if (colon == std::string_view::npos) return std::pair<int, std::string_view>{-1, path};
    // A colon anywhere but index 1, as in "AB:X", makes the drive invalid.
    if (colon != 1) return kInvalidDrive;
    const unsigned char letter = cp437_upper(static_cast<unsigned char>(path[0]));
    if (letter < 'A' || letter > 'Z') return kInvalidDrive;
    return std::pair<int, std::string_view>{letter - 'A', path.substr(2)};
}

Result<DosPath> normalise_path(std::string_view rest, const DosPath& current,
                               bool* trailing_separator) {
    // The leading and trailing separators are removed first, so "\\" leaves an empty rest and
    // returns the root (an empty path).
    const bool rooted = !rest.empty() && rest.front() == '\\';
    if (rooted) rest.remove_prefix(1);
    const bool trailing = !rest.empty() && rest.back() == '\\';
    if (trailing) rest.remove_suffix(1);
    if (trailing_separator != nullptr) *trailing_separator = trailing;
    // Room for all at once: every DOS call parses a path.
    DosPath path;
    // The reservation counts the current components plus one per separator, plus one.
    path.reserve((rooted ? 0 : current.size()) +
                 (rest.empty()
                      ? 0
                      : static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\\')) + 1));
    if (!rooted) path.insert(path.end(), current.begin(), current.end());
    if (rest.empty()) return path;

    std::size_t start = 0;
    for (;;) {
        const std::size_t end = rest.find('\\', start);
        std::string_view part =
            rest.substr(start, end == std::string_view::npos ? end : end - start);
        // "README." names README, as DOS reads a name into its 8.3 fields.
        if (part != "." && part != "..") {
            while (part.size() > 1 && part.back() == '.') part.remove_suffix(1);
        }
        // A doubled separator gives an empty part here. "..." is cut down to "." by the loop
        // above, so it stays in place.
        if (part.empty()) return kPathNotFound;
        if (part == "..") {
            // ".." at the root fails instead of staying at the root.
            if (path.empty()) return kPathNotFound;
            path.pop_back();
        } else if (part != ".") {
            // Example: with current {"DOCS"}, "sub\\..\\a.txt" gives {"DOCS","A.TXT"}.
            if (!upper_name_into(part, path.emplace_back())) return kPathNotFound;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return path;
}

std::string join_path(const DosPath& path) {
    std::string text;
    for (const std::string& part : path) {
        // Separators go only between components, so the root joins to "".
        if (!text.empty()) text += '\\';
        text += part;
    }
    return text;
}

}  // namespace zefra::platform
