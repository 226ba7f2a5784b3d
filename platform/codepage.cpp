/*
 * Converts text between the host's UTF-8 and code page 437, and upper-cases code page 437 the way
 * DOS does. kGlyphs gives each byte's code point. It is read forward for display and for
 * conversion to UTF-8, and backward, through a sorted copy built on first use, for conversion from
 * UTF-8. Both directions first copy whole the prefix that needs no change, then convert the rest
 * one character at a time with decode_utf8 and append_utf8. The lazily built tables are
 * function-local statics, so each is made once and lives for the rest of the program.
 */
#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zefra::platform {
namespace {

// Unicode code point of every code page 437 byte as the PC draws it
// (controls as their glyphs; 00h as a blank).
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// DOS's upper-case table for code page 437: accented letters with a capital
// in the code page take it, the others fold to the plain letter.
constexpr std::array<unsigned char, 128> kUpperHigh = {
    0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// One entry of the backward table: a code point and the byte that draws it.
struct Reverse {
    char32_t code;
    unsigned char byte;
};

// Code point -> byte for everything above ASCII, sorted for binary search.
// Control glyphs (U+263A for 01h ...) map back too.
const std::array<Reverse, 256>& reverse_table() {
    // Built on the first call only; later calls return the same sorted array.
    static const std::array<Reverse, 256> table = [] {
        std::array<Reverse, 256> t{};
        for (int i = 0; i < 256; ++i) {
            // Bytes 20h-7Eh stand for their own ASCII code point; every other byte takes its code
            // point from kGlyphs.
            const bool ascii = i >= 0x20 && i < 0x7F;
            t[i] = {ascii ? static_cast<char32_t>(i) : kGlyphs[i], static_cast<unsigned char>(i)};
        }
        // Byte 00h's glyph has the same code point as the blank at 20h; setting its code to 0
        // leaves byte 20h as the only entry for that code point and lets 0 map back to 00h.
        t[0] = {0, 0};
        // Sorted by code point, then by byte, so if two bytes ever share a code point the lower
        // byte comes first and is the one lower_bound finds.
        std::sort(t.begin(), t.end(), [](const Reverse& a, const Reverse& b) {
            return a.code < b.code || (a.code == b.code && a.byte < b.byte);
        });
        return t;
    }();
    return table;
}

std::optional<unsigned char> from_code_point(char32_t cp) {
    // Code points below 80h are the same byte, so the search only covers characters above ASCII,
    // the control glyphs among them.
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    const auto& t = reverse_table();
    // Binary search for the first entry whose code is not below cp; a different code there means
    // the code page has no such character.
    auto it = std::lower_bound(t.begin(), t.end(), cp,
                               [](const Reverse& r, char32_t c) { return r.code < c; });
    if (it == t.end() || it->code != cp) return std::nullopt;
    return it->byte;
}

// Converts; `exact` turns false when a character had no equivalent.
std::string convert_to_cp437(std::string_view utf8, bool& exact) {
    // Starts true and is only ever set false below, so one lossy character marks the whole result.
    exact = true;
    // ASCII is the same in both; most names are nothing else.
    const auto ascii_end = std::find_if(utf8.begin(), utf8.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0x80) != 0;
    });
    // Copies the ASCII prefix unchanged; when that prefix is the whole input it is returned as it
    // came.
    std::string out(utf8.begin(), ascii_end);
    if (ascii_end == utf8.end()) return out;
    out.reserve(utf8.size());
    // Resumes right after the copied prefix, since out.size() equals its length. Example: "Ab"
    // followed by the lone byte FFh copies "Ab"; FFh then fails to decode and is appended as it
    // is, with exact set false.
    for (std::size_t i = out.size(); i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = decode_utf8(utf8, i, cp);
        // An invalid sequence passes a single byte through, and decoding restarts at the next
        // byte.
        if (len == 0) {
            out += utf8[i];
            exact = false;
            ++i;
            continue;
        }
        i += len;
        // A valid character that the code page lacks becomes '?'.
        if (auto b = from_code_point(cp)) {
            out += static_cast<char>(*b);
        } else {
            out += '?';
            exact = false;
        }
    }
    return out;
}

// Glyph texts, built once (cp437_glyph returns views into them).
const std::array<std::string, 256>& glyph_texts() {
    // Each glyph is encoded once as UTF-8. The array is static, so the views handed out by
    // cp437_glyph stay valid for the life of the program.
    static const std::array<std::string, 256> texts = [] {
        std::array<std::string, 256> t;
        for (int i = 0; i < 256; ++i) append_utf8(t[i], kGlyphs[i]);
        return t;
    }();
    return texts;
}

}  // namespace

std::string utf8_to_cp437(std::string_view utf8) {
    // The exactness flag is dropped; lossy characters still come out as '?' or as raw bytes.
    bool exact = true;
    return convert_to_cp437(utf8, exact);
}

std::optional<std::string> utf8_to_cp437_exact(std::string_view utf8) {
    bool exact = true;
    // Runs the same conversion and discards the text when any character was replaced or passed
    // through undecoded.
    std::string out = convert_to_cp437(utf8, exact);
    if (!exact) return std::nullopt;
    return out;
}

namespace {

// Printable ASCII and the controls a terminal acts on pass as they are.
bool kept_as_is(unsigned char c) {
    // Every other byte, 7Fh and 80h-FFh included, is drawn by its glyph in cp437_to_utf8.
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r' || c == '\a' ||
           c == '\b' || c == 0x1B;
}

std::string_view::const_iterator first_changed(std::string_view cp437) {
    return std::find_if_not(cp437.begin(), cp437.end(),
                            [](char ch) { return kept_as_is(static_cast<unsigned char>(ch)); });
}

}  // namespace

bool same_in_utf8(std::string_view cp437) {
    // True when every byte is kept as it is, so cp437_to_utf8 would copy the input whole.
    return first_changed(cp437) == cp437.end();
}

std::string cp437_to_utf8(std::string_view cp437) {
    // Most text is plain ASCII and passes as it is.
    const auto first = first_changed(cp437);
    // Copies the unchanged prefix; a text with nothing to change returns here.
    std::string out(cp437.begin(), first);
    if (first == cp437.end()) return out;
    // Reserves a little over the input size, because each replaced byte can grow to several UTF-8
    // bytes.
    out.reserve(cp437.size() + 16);
    for (auto it = first; it != cp437.end(); ++it) {
        const auto c = static_cast<unsigned char>(*it);
        if (kept_as_is(c)) {
            out += *it;
        } else {
            // Example: byte 01h is not kept, so it is replaced by the UTF-8 of its kGlyphs entry.
            out += glyph_texts()[c];
        }
    }
    return out;
}

std::string_view cp437_glyph(unsigned char c) {
    // Unlike cp437_to_utf8, this gives a glyph for every byte, so TAB or ESC are drawn rather than
    // acted on.
    return glyph_texts()[c];
}

unsigned char cp437_upper(unsigned char c) {
    // Plain a-z shift by 20h; other bytes below 80h are left as they are.
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    // Bytes 80h-FFh index kUpperHigh by their offset from 80h.
    if (c >= 0x80) return kUpperHigh[c - 0x80];
    return c;
}

std::string cp437_upper(std::string_view text) {
    std::string out(text);
    cp437_upper_in_place(out);
    return out;
}

void cp437_upper_in_place(std::string& text) {
    // Follows the same rule as cp437_upper(unsigned char): a-z shift, 80h-FFh go through
    // kUpperHigh, and the rest stay.
    for (char& ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') {
            ch = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 0x80) {
            ch = static_cast<char>(kUpperHigh[c - 0x80]);
        }
    }
}

std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
    // Reads s[i] without a check, so i must be below s.size().
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A continuation byte (80h-BFh) or a byte F8h-FFh cannot start a character.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. Example: C3 A9 gives len 2 and cp 03h, then (03h
        // << 6) | 29h = E9h, which is at least 80h, so the length is 2.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum of 80h), values past U+10FFFF
    // and UTF-16 surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void append_utf8(std::string& out, char32_t cp) {
    // Picks the shortest form. The last branch takes anything from 10000h up, so cp must be a
    // valid code point. Example: E9h is below 800h, so it becomes C0h|03h = C3h, then 80h|29h =
    // A9h.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace zefra::platform
