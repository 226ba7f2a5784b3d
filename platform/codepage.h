// Conversion between the host's UTF-8 and code page 437, DOS's character set.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zefra::platform {

// UTF-8 to code page 437. Characters the code page lacks become '?';
// invalid UTF-8 bytes are taken as code page 437 bytes.
std::string utf8_to_cp437(std::string_view utf8);
// Like utf8_to_cp437 but reports whether every character had an exact
// code page 437 equivalent (a host name that does not gets an alias).
std::optional<std::string> utf8_to_cp437_exact(std::string_view utf8);
// Code page 437 to UTF-8; control characters below 20h other than
// TAB, LF, CR, BEL, BS and ESC are shown as their code page 437 glyphs.
std::string cp437_to_utf8(std::string_view cp437);
// Whether cp437_to_utf8 would give the text back as it is.
bool same_in_utf8(std::string_view cp437);
// The glyph of one code page 437 byte, as UTF-8 (for the screen: every byte,
// controls included, is a glyph).
std::string_view cp437_glyph(unsigned char c);
// DOS's upper case for code page 437: a-z, and accented letters to their
// capital where the code page has one, else to the plain letter.
unsigned char cp437_upper(unsigned char c);
std::string cp437_upper(std::string_view cp437);
void cp437_upper_in_place(std::string& cp437);

// One code point of strict UTF-8 at s[i] (no overlong forms, surrogates or
// values past U+10FFFF): its length, 0 when there is none.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp);
void append_utf8(std::string& out, char32_t cp);

}  // namespace zefra::platform
