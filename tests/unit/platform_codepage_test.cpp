#include <gtest/gtest.h>

#include "platform/ascii.h"
#include "platform/codepage.h"

namespace zefra::platform {
namespace {

struct CodepageCase {
    const char* utf8;
    const char* cp437;
    bool exact;
};

TEST(PlatformCodepage, Utf8ToCp437) {
    const CodepageCase cases[] = {
        {"README.TXT", "README.TXT", true},
        {"\xC3\xA9tat", "\x82tat", true},          // é
        {"\xC3\x89T\xC3\x85", "\x90T\x8F", true},  // É, Å
        {"\xE2\x96\x91\xE2\x95\x94", "\xB0\xC9", true},
        {"\xC2\xA0", "\xFF", true},
        {"\xE2\x98\xBA", "\x01", true},             // smiling face glyph
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??", false},  // 日本
        {"a\xFF"
         "b",
         "a\xFF"
         "b",
         false},                  // invalid UTF-8 byte kept
        {"\xC3", "\xC3", false},  // truncated sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8_to_cp437(c.utf8), c.cp437);
        EXPECT_EQ(utf8_to_cp437_exact(c.utf8).has_value(), c.exact);
    }
}

TEST(PlatformCodepage, Cp437ToUtf8RoundTripsEveryPrintableByte) {
    for (int b = 0x20; b < 0x100; ++b) {
        const std::string one(1, static_cast<char>(b));
        SCOPED_TRACE(b);
        EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(one)), one);
    }
    EXPECT_EQ(cp437_to_utf8("a\tb\r\n\x1B"), "a\tb\r\n\x1B");
    EXPECT_EQ(cp437_to_utf8("\x01"), "\xE2\x98\xBA");
    EXPECT_EQ(cp437_glyph('\n'), "\xE2\x97\x99");
    EXPECT_EQ(cp437_glyph(0xDB), "\xE2\x96\x88");
}

TEST(PlatformCodepage, Upper) {
    const std::pair<const char*, const char*> cases[] = {
        {"readme.txt", "README.TXT"},
        {"\x82t\x85",
         "\x90T"
         "A"},  // é -> É, à -> A
        {"\x87\x81\x94\xA4", "\x80\x9A\x99\xA5"},
        {"\xE1\xB0", "\xE1\xB0"},  // ß and shading unchanged
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(cp437_upper(in), out);
    }
}

// Only a-z change: national letters, the bytes next to the alphabet and
// extended keys' negative codes (one whose low byte is a letter included)
// stay as they are.
TEST(PlatformAscii, Upper) {
    const struct {
        int in;
        int out;
    } cases[] = {{'a', 'A'}, {'z', 'Z'},   {'A', 'A'},   {'`', '`'}, {'{', '{'},
                 {'5', '5'}, {0x82, 0x82}, {0xE1, 0xE1}, {-59, -59}, {-159, -159}};
    for (const auto& c : cases) EXPECT_EQ(ascii_upper(c.in), c.out) << "input " << c.in;
    std::string text = "a:\\\x82z.Txt /s";
    ascii_upper_in_place(text);
    EXPECT_EQ(text, "A:\\\x82Z.TXT /S");
    EXPECT_EQ(ascii_upper('\x81'), '\x81');
}

}  // namespace
}  // namespace zefra::platform
