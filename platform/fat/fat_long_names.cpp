/*
 * Converts between UTF-8 file names and the long-name slots that sit before a short entry, 13
 * UTF-16 units per slot. long_name_units checks and converts a name, long_name_slots lays the
 * units out in on-disk order, and read_long_name walks back from a short entry to rebuild the
 * name. It refuses any run whose sequence, checksum or length is off and any result
 * long_name_units would refuse. name_key folds case so names can be compared, and numbered_name
 * builds a ~n short name from a long one.
 */
#include "platform/fat/fat_long_names.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/dos/dos_names.h"

namespace zefra::platform {
namespace {

// Where a slot keeps its 13 characters.
constexpr std::array<std::uint8_t, kLongNameChars> kCharOffsets = {1,  3,  5,  7,  9,  14, 16,
                                                                   18, 20, 22, 24, 28, 30};
// Marks the slot holding the end of the name, which comes first of its run on disk.
constexpr std::uint8_t kLastSlot = 0x40;

// Lone surrogates give nothing: they have no UTF-8 form.
std::optional<std::string> utf16_to_utf8(std::u16string_view units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // A low surrogate with no high one before it, or a high one with no low one after it,
        // fails the whole name; the pair D800h DC00h gives U+10000.
        char32_t cp = units[i];
        if (cp >= 0xDC00 && cp <= 0xDFFF) return std::nullopt;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(out, cp);
    }
    return out;
}

// Simple case pairs of the scripts names are mostly written in.
char32_t simple_lower(char32_t c) {
    // Capitals C0h–DEh move up 20h, skipping D7h; in 100h–137h and 14Ah–177h capitals are even and
    // small letters odd, while in 139h–148h and 179h–17Eh capitals are odd, hence c | 1 in one and
    // c + 1 in the other.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) != 0 ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

// Undoes simple_lower range by range: for every c that simple_lower changes,
// simple_upper(simple_lower(c)) gives c back.
char32_t simple_upper(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~char32_t{1};
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) == 0 ? c - 1 : c;
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    return c;
}

// Characters of a numbered name: DOS characters upper-cased, others '_';
// blanks and dots left out.
std::string basis_chars(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        const unsigned char c = cp437_upper(static_cast<unsigned char>(ch));
        if (c == ' ' || c == '.') continue;
        out += is_dos_name_char(c) ? static_cast<char>(c) : '_';
    }
    return out;
}

}  // namespace

std::optional<std::u16string> long_name_units(std::string_view utf8) {
    // Rejects the empty name, "." and "..", and any name ending in a blank or dot.
    if (utf8.empty() || utf8 == "." || utf8 == ".." || utf8.back() == ' ' || utf8.back() == '.')
        return std::nullopt;
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = decode_utf8(utf8, i, cp);
        // Bytes that do not decode, control characters and the reserved punctuation all refuse the
        // name.
        if (len == 0 || cp < 0x20 ||
            std::u32string_view(U"\"*/:<>?\\|").find(cp) != std::u32string_view::npos)
            return std::nullopt;
        i += len;
        // Code points above FFFFh take a surrogate pair: U+1F600 becomes D83Dh DE00h.
        if (cp >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
        // Checked as units are added, so the limit counts UTF-16 units and an over-long name stops
        // early.
        if (units.size() > kMaxLongNameUnits) return std::nullopt;
    }
    return units;
}

std::vector<RawEntry> long_name_slots(std::u16string_view units, std::string_view stored11) {
    const auto count =
        static_cast<std::uint32_t>((units.size() + kLongNameChars - 1) / kLongNameChars);
    const std::uint8_t sum = long_name_checksum(stored11);
    std::vector<RawEntry> slots;
    // Slots come out highest sequence first, as they sit before the short entry; 20 units give two
    // slots, the first with lead byte 42h holding units 13–19, a 0000h and then FFFFh.
    for (std::uint32_t seq = count; seq >= 1; --seq) {
        // Byte 12 and the cluster word stay zero, which read_long_name requires.
        RawEntry s;
        s.bytes[0] = static_cast<std::uint8_t>(seq | (seq == count ? kLastSlot : 0));
        s.set_attr(0x0F);
        s.bytes[13] = sum;
        for (std::uint32_t k = 0; k < kLongNameChars; ++k) {
            const std::size_t at = std::size_t{seq - 1} * kLongNameChars + k;
            // The name ends in one 0000h where there is room, then FFFFh.
            const std::uint16_t unit = at < units.size()    ? units[at]
                                       : at == units.size() ? 0
                                                            : 0xFFFF;
            s.put16(kCharOffsets[k], unit);
        }
        slots.push_back(s);
    }
    return slots;
}

std::optional<std::string> read_long_name(std::span<const std::uint8_t> dir_bytes,
                                          std::uint32_t index) {
    if ((std::size_t{index} + 1) * kDirEntrySize > dir_bytes.size()) return std::nullopt;
    const std::uint8_t* entry = &dir_bytes[std::size_t{index} * kDirEntrySize];
    const std::uint8_t sum =
        long_name_checksum(std::string_view(reinterpret_cast<const char*>(entry), 11));
    std::u16string units;
    std::uint32_t count = 0;
    // Slot seq lies seq entries before the short one; the walk ends at the slot flagged 40h, after
    // kMaxLongNameSlots slots, or at the start of the directory.
    for (std::uint32_t seq = 1; seq <= kMaxLongNameSlots && seq <= index && count == 0; ++seq) {
        const RawEntry s = RawEntry::from(&dir_bytes[std::size_t{index - seq} * kDirEntrySize]);
        const std::uint8_t lead = s.bytes[0];
        // The low five bits must equal the distance, so a missing or reordered slot fails; a
        // deleted slot fails too, since E5h has bits 80h and 20h set.
        if (!s.is_long_name() || s.bytes[12] != 0 || s.bytes[13] != sum || s.first_cluster() != 0 ||
            (lead & 0x1F) != seq || (lead & 0xA0) != 0)
            return std::nullopt;
        for (std::uint8_t at : kCharOffsets) units += static_cast<char16_t>(s.get16(at));
        if ((lead & kLastSlot) != 0) count = seq;
    }
    if (count == 0) return std::nullopt;
    // find gives npos when no unit is 0000h, and min then keeps every unit; two slots need a
    // length of 14 to 26.
    const std::size_t length = std::min(units.find(u'\0'), units.size());
    // Each slot but the last is full: a name that would fit in fewer is not one.
    if (length == 0 || length <= std::size_t{count - 1} * kLongNameChars ||
        length > kMaxLongNameUnits)
        return std::nullopt;
    units.resize(length);
    auto name = utf16_to_utf8(units);
    // The round trip through long_name_units rejects names this code would never write, such as
    // ones holding a reserved character.
    if (!name || !long_name_units(*name)) return std::nullopt;
    return name;
}

// Unlike read_long_name, it ignores sequence numbers and the last-slot flag and stops only at a
// slot that is not long-name, is deleted or has another checksum.
std::uint32_t long_slots_before(std::span<const std::uint8_t> dir_bytes, std::uint32_t index) {
    if ((std::size_t{index} + 1) * kDirEntrySize > dir_bytes.size()) return 0;
    const std::uint8_t* entry = &dir_bytes[std::size_t{index} * kDirEntrySize];
    const std::uint8_t sum =
        long_name_checksum(std::string_view(reinterpret_cast<const char*>(entry), 11));
    std::uint32_t count = 0;
    while (count < kMaxLongNameSlots && count < index) {
        const RawEntry s =
            RawEntry::from(&dir_bytes[std::size_t{index - count - 1} * kDirEntrySize]);
        if (!s.is_long_name() || s.is_deleted() || s.bytes[13] != sum) break;
        ++count;
    }
    return count;
}

std::string short_host_name(std::string_view name11) {
    return cp437_to_utf8(display_name(name11));
}

std::string name_key(std::string_view utf8) {
    std::string key;
    key.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            key += static_cast<char>(ascii_upper(c));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = decode_utf8(utf8, i, cp);
        // A byte that does not start valid UTF-8 is copied unchanged and the scan moves on by one
        // byte.
        if (len == 0) {
            key += utf8[i++];
            continue;
        }
        i += len;
        // Case pairs meet at the lower-case form; DOS then upper-cases it as
        // code page 437 does (a letter without a capital there loses its
        // accent), which is what a name typed in DOS became.
        const char32_t lower = simple_lower(cp);
        std::string one;
        append_utf8(one, lower);
        if (auto b = utf8_to_cp437_exact(one); b && b->size() == 1) {
            key += cp437_to_utf8(std::string(
                1, static_cast<char>(cp437_upper(static_cast<unsigned char>((*b)[0])))));
        } else {
            append_utf8(key, simple_upper(lower));
        }
    }
    return key;
}

std::string numbered_name(std::string_view utf8, std::uint32_t n) {
    // Leading dots are dropped and the extension starts at the last dot; with no dot the whole
    // body is the base, so "LONGFILENAME.HTML" with n = 1 gives "LONGFI~1.HTM".
    const std::string cp = utf8_to_cp437(utf8);
    const std::size_t first = cp.find_first_not_of('.');
    const std::string_view body =
        first == std::string::npos ? std::string_view{} : std::string_view(cp).substr(first);
    const std::size_t dot = body.rfind('.');
    std::string base = basis_chars(body.substr(0, dot));
    std::string ext = dot == std::string_view::npos ? "" : basis_chars(body.substr(dot + 1));
    // A base of only blanks and dots, or of nothing, still gets one character.
    if (base.empty()) base = "_";
    if (ext.size() > 3) ext.resize(3);
    const std::string tail = "~" + std::to_string(n);
    // The base is cut to make room for the tail: "~1" leaves six base characters and "~10" five.
    std::string name = base.substr(0, 8 - std::min<std::size_t>(tail.size(), 7)) + tail;
    if (!ext.empty()) name += "." + ext;
    return name;
}

}  // namespace zefra::platform
