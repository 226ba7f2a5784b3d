/*
 * Builds the names of split-file parts and recognises them when read back. make_part_name puts the
 * part digit into the extension and returns the character it displaced, which becomes the part's
 * time word. first_part finds that digit and takes the displaced character back from the time
 * word; joined_name rebuilds the whole name from it, and successor_name moves the digit on to
 * reach parts 2 onward.
 */
#include "copy/split_names.h"

#include "platform/dos/dos_names.h"

namespace zefra {
namespace {

// One past the last '\' or ':', or 0 when there is neither: for C:\A.B\X this is 7, so
// extension_dot ignores the dot at 4.
std::size_t name_start(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? 0 : cut + 1;
}

// Characters a joined name may get back from a time word: those of an
// upper-case 8.3 name, never a separator, wildcard, dot or blank.
bool restorable(unsigned char c) {
    if (c >= 'a' && c <= 'z') return false;
    if (c == ' ' || c == '.') return false;
    return c > 0x20 && c < 0x7F && platform::is_dos_name_char(c);
}

}  // namespace

std::size_t extension_dot(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < name_start(path)) return std::string_view::npos;
    return dot;
}

PartName make_part_name(int n, std::string_view path) {
    const char digit = static_cast<char>('0' + n);
    PartName part{std::string(path), ' '};
    const std::size_t dot = extension_dot(path);
    if (dot == std::string_view::npos) {
        part.path += '.';
        part.path += digit;
        return part;
    }
    const std::size_t ext_length = path.size() - dot - 1;
    // For A.TXT and n 1 the extension is 3 long, so the digit goes to index 3, giving A.T1T with
    // replaced X; for A.C it goes to index 2, giving A.1 with replaced C.
    const std::size_t at = ext_length >= 2 ? dot + 2 : dot + 1;
    if (at < part.path.size()) {
        part.replaced = part.path[at];
        part.path[at] = digit;
    } else {
        part.replaced = 0;  // a name ending in a dot
        part.path += digit;
    }
    return part;
}

std::optional<FirstPart> first_part(std::string_view path, std::uint16_t time) {
    // Below kFirstPartTimeLimit the high byte is zero, so the low byte taken below is the whole
    // word.
    if (time >= kFirstPartTimeLimit) return std::nullopt;
    const std::size_t dot = extension_dot(path);
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view ext = path.substr(dot + 1);
    FirstPart part;
    if (ext == "1") {
        part.digit_at = dot + 1;
        part.restored = 0;
        return part;
    }
    // A.T1T with time word 88 gives digit_at 3 and restored X.
    if (ext.size() < 2 || ext[1] != '1') return std::nullopt;
    part.digit_at = dot + 2;
    part.restored = static_cast<char>(time & 0xFF);
    if (part.restored != 0 && !restorable(static_cast<unsigned char>(part.restored)))
        return std::nullopt;
    return part;
}

std::string joined_name(std::string_view path, const FirstPart& part) {
    std::string joined(path);
    if (part.restored == 0) {
        // A.1 joins into A.
        joined.erase(extension_dot(path));
    } else {
        joined[part.digit_at] = part.restored;
    }
    return joined;
}

std::string successor_name(std::string_view first_part_path, const FirstPart& part, int n) {
    std::string name(first_part_path);
    name[part.digit_at] = static_cast<char>('0' + n);
    return name;
}

}  // namespace zefra
