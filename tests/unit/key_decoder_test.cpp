/*
 * Checks the terminal key decoder by feeding byte strings to decode_keys and comparing the list of
 * 16-bit BIOS-style key words it returns. The tables cover escape-sequence dialects, plain and
 * control bytes, Alt and 8-bit meta forms, UTF-8 text and broken or unknown input. In every table
 * an empty list means the bytes must yield no key at all. The last test drives a KeyDecoder byte
 * by byte instead: a lone Esc stays pending until finish() settles it, and reset() drops a
 * half-read sequence.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zefra::platform {
namespace {

// One table row: the raw bytes a terminal sends and the key words decode_keys must return for
// them, in order.
struct KeyCase {
    std::string bytes;
    std::vector<std::uint16_t> keys;
};

// Renders input for failure traces: bytes 0x20 to 0x7E stay as they are, and every other byte
// becomes \xHH, so "\x1B[A" prints as \x1B[A and shows which case failed.
std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            // "\xHH" plus its NUL needs 5 bytes, so 8 is enough for any byte value.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

void expect_keys(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        // SCOPED_TRACE tags every failure in this iteration with the rendered input, so a mismatch
        // names its own row.
        SCOPED_TRACE(printable(c.bytes));
        // Comparing whole vectors checks the count and order as well as the values, so a sequence
        // that leaks a stray extra key fails.
        EXPECT_EQ(decode_keys(c.bytes), c.keys);
    }
}

// The empty rows for "\x1B[16~" and "\x1B[22~" check that numbers falling in gaps of the numbered
// form give nothing rather than a neighbouring key.
TEST(KeyDecoder, FunctionKeysInEveryDialect) {
    expect_keys({
        {"\x1BOP", {0x3B00}},    {"\x1BOQ", {0x3C00}},     {"\x1BOR", {0x3D00}},
        {"\x1BOS", {0x3E00}},    {"\x1B[[A", {0x3B00}},    {"\x1B[[C", {0x3D00}},
        {"\x1B[[E", {0x3F00}},   {"\x1B[11~", {0x3B00}},   {"\x1B[13~", {0x3D00}},
        {"\x1B[14~", {0x3E00}},  {"\x1B[15~", {0x3F00}},   {"\x1B[17~", {0x4000}},
        {"\x1B[21~", {0x4400}},  {"\x1B[16~", {}},         {"\x1B[22~", {}},
        {"\x1B[1;2P", {0x5400}}, {"\x1B[15;5~", {0x6200}}, {"\x1B[21;3~", {0x7100}},
        {"\x1BO2R", {0x5600}},   {"\x1B[11^", {0x5E00}},   {"\x1B[12$", {0x5500}},
        {"\x1B[23~", {0x8500}},
    });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
    expect_keys({
        {"\x1B[A", {0x4800}},    {"\x1BOA", {0x4800}},  {"\x1B[B", {0x5000}},
        {"\x1B[C", {0x4D00}},    {"\x1BOD", {0x4B00}},  {"\x1B[H", {0x4700}},
        {"\x1B[F", {0x4F00}},    {"\x1BOH", {0x4700}},  {"\x1BOF", {0x4F00}},
        {"\x1B[1~", {0x4700}},   {"\x1B[4~", {0x4F00}}, {"\x1B[7~", {0x4700}},
        {"\x1B[8~", {0x4F00}},   {"\x1B[5~", {0x4900}}, {"\x1B[6~", {0x5100}},
        {"\x1B[2~", {0x5200}},   {"\x1B[3~", {0x5300}}, {"\x1B[Z", {0x0F00}},
        {"\x1B[1;5F", {0x7500}}, {"\x1B[8^", {0x7500}}, {"\x1B[1;5D", {0x7300}},
        {"\x1B[1;2A", {0x4800}}, {"\x1B[a", {0x4800}},  {"\x1B[6;5~", {0x7600}},
        {"\x1BOM", {0x1C0D}},    {"\x1BOq", {0x4F31}},
    });
}

// Each plain byte gives one word, and "YN\r" shows that several keys in one buffer come out in
// input order.
TEST(KeyDecoder, PlainAndControlKeys) {
    expect_keys({
        {"a", {0x1E61}},
        {"Y", {0x1559}},
        {"7", {0x0837}},
        {" ", {0x3920}},
        {"?", {0x353F}},
        {"\r", {0x1C0D}},
        {"\n", {0x1C0D}},
        {"\t", {0x0F09}},
        {"\x7F", {0x0E08}},
        {"\x08", {0x0E08}},
        {"\x03", {0x0000}},  // Ctrl-C reads as Ctrl-Break
        {"\x01", {0x1E01}},
        {"\x1A", {0x2C1A}},
        {"\x1B", {0x011B}},
        {"YN\r", {0x1559, 0x314E, 0x1C0D}},
    });
}

// Splitting "\x1B" from the next literal stops a hex escape from swallowing a following hex digit:
// "\x1BC" would be read as one out-of-range escape, not Esc then C.
TEST(KeyDecoder, AltKeys) {
    expect_keys({
        {"\x1B"
         "x",
         {0x2D00}},
        {"\x1B"
         "C",
         {0x2E00}},
        {"\x1B"
         "1",
         {0x7800}},
        {"\x1B"
         "0",
         {0x8100}},
        {"\x1B=", {0x8300}},
        {"\x1BO", {0x1800}},  // Alt-O, told apart by the end of input
        {"\xF8", {0x2D00}},   // 8-bit meta x
        {"\xE1", {0x1E00}},   // 8-bit meta a, also a UTF-8 lead byte
        {"\xE1"
         "b",
         {0x1E00, 0x3062}},
        {"\x1B.", {}},  // no BIOS Alt form
    });
}

// Code points the code page lacks are dropped without a key, but decoding picks up again at the
// next byte, as the CJK row followed by 'x' shows.
TEST(KeyDecoder, Utf8BecomesCodePage437) {
    expect_keys({
        {"\xC3\xA9", {0x0082}},  // é
        {"\xC3\x89t\xC3\xA9", {0x0090, 0x1474, 0x0082}},
        {"\xE2\x96\x91", {0x00B0}},   // light shade
        {"\xE2\x82\xAC", {}},         // euro sign: not in the code page, dropped
        {"\xE6\x97\xA5x", {0x2D78}},  // CJK dropped, the next key kept
        {"\xC3", {0x2E00}},           // lone lead at the end: meta C
    });
}

// Unknown, truncated or over-long sequences are consumed whole; none of their tail bytes may leak
// out as keys, and the 200-digit and 40-digit rows check that a long parameter run is swallowed
// before the trailing 'b' is decoded.
TEST(KeyDecoder, BrokenAndUnknownSequencesLeakNothing) {
    expect_keys({
        {"\x1B[", {}},
        {"\x1B[1;5", {}},
        {"\x1B[99~", {}},
        {"\x1B[?1;2c", {}},                // a terminal's reply
        {"\x1B[<0;10;5M", {}},             // SGR mouse
        {"\x1B[M !!a", {0x1E61}},          // X10 mouse, then a key
        {"\x1B[200~", {}},                 // paste marker
        {"\x1B[1\x1B[A", {0x4800}},        // cut short by the next sequence
        {"\x1B[1\rx", {0x1C0D, 0x2D78}},   // cut short by a key
        {"\x1B\x1B[B", {0x011B, 0x5000}},  // Esc, then Down
        {"\x1B\r", {0x011B, 0x1C0D}},
        {"\x1B[" + std::string(200, '1') + "~b", {0x3062}},
        {"\x1BO" + std::string(40, '5') + "Pb", {0x3062}},
        {"\x1B[[Z", {}},
    });
}

TEST(KeyDecoder, PendingUntilFinished) {
    KeyDecoder d;
    // A lone Esc may start a sequence, so the decoder holds it as pending and offers no key yet.
    d.feed(0x1B);
    EXPECT_TRUE(d.pending());
    EXPECT_FALSE(d.has_key());
    // finish() marks the end of input, which settles the held Esc into the plain Esc key.
    d.finish();
    EXPECT_FALSE(d.pending());
    ASSERT_TRUE(d.has_key());
    EXPECT_EQ(d.take_key(), kBiosEsc);

    d.feed(0x1B);
    d.feed('[');
    d.feed('1');
    // reset() throws away the partly read "\x1B[1", so the 'z' that follows is decoded alone
    // instead of as the end of that sequence.
    d.reset();
    EXPECT_FALSE(d.pending());
    d.feed('z');
    ASSERT_TRUE(d.has_key());
    EXPECT_EQ(d.take_key(), 0x2C7A);
}

}  // namespace
}  // namespace zefra::platform
