#include <gtest/gtest.h>

#include "platform/dos_names.h"
#include "platform/short_names.h"

namespace zefra::platform {
namespace {

TEST(PlatformNames, ValidDosName) {
    const std::pair<const char*, const char*> cases[] = {
        {"readme.txt", "README.TXT"},
        {"A", "A"},
        {"ABCDEFGH.ABC", "ABCDEFGH.ABC"},
        {"\x82t.TXT", "\x90T.TXT"},
        {"ABCDEFGHI", nullptr},
        {"A.ABCD", nullptr},
        {"A.B.C", nullptr},
        {".HIDDEN", nullptr},
        {"A.", nullptr},
        {"A B", nullptr},
        {"A+B", nullptr},
        {"A*", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"A/B", nullptr},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        auto got = valid_dos_name(name);
        if (expected == nullptr) {
            EXPECT_FALSE(got.has_value());
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, expected);
        }
    }
}

TEST(PlatformNames, FcbMatching) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README.TXT", true},
        {"*.*", "README", true},
        {"*", "README", true},
        {"*", "README.TXT", false},
        {"A*.T?T", "ABC.TXT", true},
        {"A*.T?T", "ABC.TX", false},
        {"A*.T?T", "B.TXT", false},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"?.TXT", "AB.TXT", false},
        {"??.TXT", "A.TXT", true},
        {"*ABC.*", "XYZ.Q", true},
        {"README.*", "README", true},
        {"readme.txt", "README.TXT", true},
        {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},
        {".", ".", true},
        {".", "..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.name);
        EXPECT_EQ(fcb_match(fcb_pattern(c.pattern), fcb_name(c.name)), c.match);
    }
}

TEST(PlatformNames, NormalisePath) {
    const DosPath cwd = {"DOCS", "SUB"};
    struct Case {
        const char* rest;
        const char* expected;  // joined, or nullptr for kPathNotFound
    };
    const Case cases[] = {
        {"", "DOCS\\SUB"},        {"a.txt", "DOCS\\SUB\\A.TXT"},
        {"..\\X", "DOCS\\X"},     {"\\", ""},
        {"\\.\\A\\.\\B", "A\\B"}, {"..\\..", ""},
        {"..\\..\\..", nullptr},  {"\\..", nullptr},
        {"A\\\\B", nullptr},      {"A*\\B", nullptr},
        {"X\\", "DOCS\\SUB\\X"},
        {"README.", "DOCS\\SUB\\README"}, {"\\A.\\B..", "A\\B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        auto got = normalise_path(c.rest, cwd);
        if (c.expected == nullptr) {
            EXPECT_EQ(got.error(), kPathNotFound);
        } else {
            ASSERT_TRUE(got.ok());
            EXPECT_EQ(join_path(*got), c.expected);
        }
    }
    EXPECT_EQ(split_drive("1:X").error(), kInvalidDrive);
    EXPECT_EQ(split_drive("d:\\X")->first, 3);
    EXPECT_EQ(split_drive("\\X")->first, -1);
}

TEST(PlatformNames, ShortNamesAndAliases) {
    const ShortListing listing({"readme.txt", "README.TXT", "ReadMe.txt", "a.b.c", ".hidden",
                                "Long File Name.text", "\xC3\xA9tat.txt",
                                "\xE6\x97\xA5\xE6\x9C\xAC.txt", "nul.txt", "lower", "x+y"});
    const std::pair<const char*, const char*> cases[] = {
        {"README.TXT", "README.TXT"},
        {"ReadMe.txt", "README~1.TXT"},
        {"readme.txt", "README~2.TXT"},
        {"a.b.c", "AB~1.C"},
        {".hidden", "HIDDEN~1"},
        {"Long File Name.text", "LONGFI~1.TEX"},
        {"\xC3\xA9tat.txt", "\x90TAT.TXT"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"},
        {"nul.txt", "NUL~1.TXT"},
        {"lower", "LOWER"},
        {"x+y", "X_Y~1"},
    };
    for (const auto& [host, dos] : cases) {
        SCOPED_TRACE(host);
        const ShortEntry* by_host = listing.find_host(host);
        ASSERT_NE(by_host, nullptr);
        EXPECT_EQ(by_host->dos_name, dos);
        EXPECT_EQ(listing.find(dos), by_host);
    }
    // Host names typed in any case find their entry.
    EXPECT_EQ(listing.find("LONG FILE NAME.TEXT")->host_name, "Long File Name.text");
    EXPECT_EQ(listing.find(".HIDDEN")->host_name, ".hidden");
    // The same names in another order give the same aliases.
    const ShortListing again({"README.TXT", "readme.txt", "ReadMe.txt"});
    EXPECT_EQ(again.find_host("readme.txt")->dos_name, "README~2.TXT");
}

}  // namespace
}  // namespace zefra::platform
