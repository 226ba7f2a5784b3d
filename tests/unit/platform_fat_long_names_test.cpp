// VFAT long names as bytes: which host names can be held, the slots written
// for them, and what a run of slots read back gives (nothing unless sound).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fat/fat_long_names.h"

namespace zefra::platform {
namespace {

constexpr const char* kName11 = "LONGFI~1TXT";

// A directory's bytes: the slots for `name` and then the entry `kName11`.
std::vector<std::uint8_t> laid_out(const std::string& name) {
    const auto units = long_name_units(name);
    EXPECT_TRUE(units.has_value()) << name;
    std::vector<RawEntry> entries = long_name_slots(units.value_or(u"x"), kName11);
    RawEntry entry;
    entry.set_name11(kName11);
    entries.push_back(entry);
    std::vector<std::uint8_t> bytes(entries.size() * kDirEntrySize);
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].store(&bytes[i * kDirEntrySize]);
    return bytes;
}

std::optional<std::string> read_back(const std::vector<std::uint8_t>& bytes) {
    return read_long_name(bytes, static_cast<std::uint32_t>(bytes.size() / kDirEntrySize - 1));
}

TEST(FatLongNames, WhichNamesCanBeHeld) {
    struct Case {
        std::string name;
        bool held;
    };
    const std::vector<Case> cases = {
        {"Long File Name.txt", true},
        {"readme.md", true},
        {" leading blank", true},
        {".profile", true},
        {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", true},  // café 日本
        {"smile \xF0\x9F\x98\x80", true},                // a pair of surrogates
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {std::string(127, 'a') + "\xF0\x9F\x98\x80", true},   // 129 units
        {std::string(254, 'a') + "\xF0\x9F\x98\x80", false},  // 256 units
        {"", false},
        {".", false},
        {"..", false},
        {"ends in blank ", false},
        {"ends in dot.", false},
        {"a:b", false},
        {"a*b", false},
        {"a?b", false},
        {"a/b", false},
        {"a\\b", false},
        {"a|b", false},
        {"a<b>", false},
        {"say \"hi\"", false},
        {"tab\there", false},
        {std::string("nul\0in", 6), false},
        {"bad \xFF utf8", false},
        {"cut \xC3", false},
        {"overlong \xC0\xAF", false},
        {"surrogate \xED\xA0\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(long_name_units(c.name).has_value(), c.held) << c.name;
}

TEST(FatLongNames, SlotsAsLaidOnDisk) {
    // 15 characters: two slots, the second part first and flagged last.
    const std::vector<std::uint8_t> bytes = laid_out("Long File Name!");
    ASSERT_EQ(bytes.size(), 3 * kDirEntrySize);
    const std::uint8_t sum = long_name_checksum(kName11);
    const RawEntry last = RawEntry::from(&bytes[0]);
    const RawEntry first = RawEntry::from(&bytes[kDirEntrySize]);
    EXPECT_EQ(last.bytes[0], 0x42);
    EXPECT_EQ(first.bytes[0], 0x01);
    for (const RawEntry& s : {last, first}) {
        EXPECT_EQ(s.attr(), 0x0F);
        EXPECT_EQ(s.bytes[12], 0);
        EXPECT_EQ(s.bytes[13], sum);
        EXPECT_EQ(s.first_cluster(), 0u);
    }
    EXPECT_EQ(first.get16(1), u'L');
    EXPECT_EQ(first.get16(30), u'm');  // the 13th character
    EXPECT_EQ(last.get16(1), u'e');
    EXPECT_EQ(last.get16(3), u'!');
    EXPECT_EQ(last.get16(5), 0x0000);  // one terminator, then padding
    EXPECT_EQ(last.get16(7), 0xFFFF);
    EXPECT_EQ(last.get16(30), 0xFFFF);

    // A name filling its slots exactly has no terminator.
    const std::vector<std::uint8_t> full = laid_out("Thirteen char");
    ASSERT_EQ(full.size(), 2 * kDirEntrySize);
    EXPECT_EQ(RawEntry::from(&full[0]).get16(30), u'r');
}

TEST(FatLongNames, ReadBackWhatWasWritten) {
    for (const std::string& name :
         {std::string("a"), std::string("Long File Name.txt"), std::string("Thirteen char"),
          std::string("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt"),
          std::string(255, 'z')})
        EXPECT_EQ(read_back(laid_out(name)), name) << name;
}

TEST(FatLongNames, UnsoundSlotsGiveNoName) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // "Long File Name!" gives two slots at 0 and 32 and the entry at 64.
    const std::vector<Case> cases = {
        {"checksum of another entry", [](auto& b) { b[64] = 'X'; }},
        {"no slot flagged last", [](auto& b) { b[0] = 0x02; }},
        {"sequence out of order", [](auto& b) { b[32] = 0x02; }},
        {"first part deleted", [](auto& b) { b[32] = 0xE5; }},
        {"last part deleted", [](auto& b) { b[0] = 0xE5; }},
        {"a first cluster set", [](auto& b) { b[32 + 26] = 5; }},
        {"not a long-name slot", [](auto& b) { b[32 + 11] = 0x20; }},
        {"last part empty", [](auto& b) { b[1] = 0, b[2] = 0; }},
        {"lone high surrogate", [](auto& b) { b[32 + 1] = 0x00, b[32 + 2] = 0xD8; }},
        {"lone low surrogate", [](auto& b) { b[32 + 1] = 0x00, b[32 + 2] = 0xDC; }},
        {"a slash in the name", [](auto& b) { b[32 + 1] = '/'; }},
        {"a control character", [](auto& b) { b[32 + 1] = 0x07; }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = laid_out("Long File Name!");
        ASSERT_TRUE(read_back(bytes).has_value());
        c.spoil(bytes);
        EXPECT_EQ(read_back(bytes), std::nullopt) << c.what;
    }
    // An entry with nothing before it, and one past the end of the bytes.
    RawEntry alone;
    alone.set_name11(kName11);
    std::vector<std::uint8_t> one(kDirEntrySize);
    alone.store(one.data());
    EXPECT_EQ(read_long_name(one, 0), std::nullopt);
    EXPECT_EQ(read_long_name(one, 7), std::nullopt);
    // Twenty-one slots in a row never make a name.
    std::vector<std::uint8_t> long_run = laid_out(std::string(255, 'z'));
    long_run.insert(long_run.begin(), long_run.begin(), long_run.begin() + kDirEntrySize);
    long_run[kDirEntrySize] = 0x14;  // the former last part, now the twentieth
    long_run[0] = 0x55;              // a twenty-first flagged last
    EXPECT_EQ(read_back(long_run), std::nullopt);
}

TEST(FatLongNames, KeysMeetAcrossCase) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"readme.md", "README.MD", true},
        {"Long File Name.txt", "LONG FILE NAME.TXT", true},
        {"caf\xC3\xA9", "CAF\xC3\x89", true},    // é and É, both in code page 437
        {"\xC3\xA0.txt", "A.TXT", true},         // à has no capital there: DOS drops the accent
        {"\xC3\x80.txt", "\xC3\xA0.TXT", true},  // À and à
        {"\xD0\xBC\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\x98\xD0\xA0", true},  // мир, МИР
        {"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92", true},                  // αβ, ΑΒ
        {"\xE6\x97\xA5.txt", "\xE6\x9C\xAC.txt", false},                 // 日, 本: never alike
        {"a.txt", "b.txt", false},
        {"\xC3\xA9", "e", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_key(c.a) == name_key(c.b), c.same) << c.a << " / " << c.b;
}

TEST(FatLongNames, NumberedNames) {
    struct Case {
        std::string name;
        std::uint32_t n;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Long File Name.txt", 1, "LONGFI~1.TXT"},
        {"Long File Name.txt", 12, "LONGF~12.TXT"},
        {"a.b.c.tar.gz", 1, "ABCTAR~1.GZ"},
        {".bashrc", 2, "BASHRC~2"},
        {"picture.jpeg", 1, "PICTUR~1.JPE"},
        {"x+y=z[1].c", 1, "X_Y_Z_~1.C"},
        {"caf\xC3\xA9.txt", 1, "CAF\x90~1.TXT"},  // É in code page 437
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", 1, "__~1.TXT"},
        {"...", 1, "_~1"},
    };
    for (const Case& c : cases) EXPECT_EQ(numbered_name(c.name, c.n), c.expected) << c.name;
}

}  // namespace
}  // namespace zefra::platform
