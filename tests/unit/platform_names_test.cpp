#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/short_names.h"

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
        {"X\\", "DOCS\\SUB\\X"},  {"README.", "DOCS\\SUB\\README"},
        {"\\A.\\B..", "A\\B"},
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

// Every alias: a valid upper-case 8.3 name that no device masks, found
// again under that name.
void expect_sound_alias(const ShortListing& listing, const ShortEntry& entry) {
    SCOPED_TRACE(entry.dos_name);
    const auto valid = valid_dos_name(entry.dos_name);
    ASSERT_TRUE(valid.has_value());
    EXPECT_EQ(*valid, entry.dos_name);
    EXPECT_FALSE(is_device_name(entry.dos_name));
    EXPECT_EQ(listing.find(entry.dos_name), entry);
    EXPECT_EQ(listing.find_dos(entry.dos_name), entry);
}

TEST(PlatformNames, ShortNamesAndAliases) {
    struct Case {
        const char* host;
        const char* dos;
        const char* alone = nullptr;  // its name listed alone, when not `dos`
    };
    const Case cases[] = {
        // Case clash: the name already in upper case wins.
        {"README.TXT", "README.TXT"},
        {"ReadMe.txt", "READ~WUT.TXT", "README.TXT"},
        {"readme.txt", "READ~QRZ.TXT", "README.TXT"},
        {"lower", "LOWER"},
        {"\xC3\xA9tat.txt", "\x90TAT.TXT"},
        // Several dots, leading dots, a long extension, a trailing dot.
        {"a.b.c", "AB~BSA.C"},
        {".hidden", "HIDD~ISU"},
        {".bashrc.d", "BASH~6OQ.D"},
        {"...", "_~WUS"},
        {"ab.cdef", "AB~19A.CDE"},
        {"name.", "NAME~WUY"},
        // Long names, blanks and characters DOS forbids.
        {"Long File Name.text", "LONG~YBG.TEX"},
        {"Long File Aardvark.txt", "LONG~3GU.TXT"},
        {"my file.txt", "MYFI~N4A.TXT"},
        {"   ", "_~1VJ"},
        {"x+y", "X_Y~P8B"},
        {"tab\there", "TAB_~22F"},
        // Characters code page 437 lacks, and bytes that are not UTF-8.
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~W3A.TXT"},
        {"caf\xC3\xA9\xF0\x9F\x98\x80.txt", "CAF\x90~2BG.TXT"},
        {"\377bad.txt", "\377BAD~QSR.TXT"},
        // Names a device would mask.
        {"nul.txt", "NUL~D8J.TXT"},
        {"con", "CON~UL7"},
        {"COM1.log", "COM1~V83.LOG"},
        {"clock$", "CLOC~VSX"},
    };
    std::vector<std::string> hosts;
    for (const Case& c : cases) hosts.emplace_back(c.host);
    const ShortListing listing(hosts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const std::optional<ShortEntry> by_host = listing.find_host(c.host);
        ASSERT_TRUE(by_host.has_value());
        EXPECT_EQ(by_host->dos_name, c.dos);
        expect_sound_alias(listing, *by_host);
        // Alone, the same alias: the other names take no part.
        EXPECT_EQ(ShortListing({c.host}).find_host(c.host)->dos_name, c.alone ? c.alone : c.dos);
    }
    // Host names typed in any case find their entry.
    EXPECT_EQ(listing.find("LONG FILE NAME.TEXT")->host_name, "Long File Name.text");
    EXPECT_EQ(listing.find(".HIDDEN")->host_name, ".hidden");
}

// The names a set of host names gets, whatever order they come in: listed
// at once, or inserted one by one (name_for telling each name before).
void expect_names_in_any_order(std::vector<std::string> hosts,
                               const std::map<std::string, std::string>& expected) {
    std::sort(hosts.begin(), hosts.end());
    do {
        std::string order;
        for (const std::string& h : hosts) order += h + " | ";
        SCOPED_TRACE(order);
        const ShortListing listed(hosts);
        ShortListing inserted;
        for (const std::string& h : hosts) {
            const std::string told = inserted.name_for(h);
            EXPECT_EQ(inserted.insert(h, HostKind::kFile).dos_name, told) << h;
        }
        for (const auto& [host, dos] : expected) {
            EXPECT_EQ(listed.find_host(host)->dos_name, dos) << host;
            EXPECT_EQ(inserted.find_host(host)->dos_name, dos) << host;
            EXPECT_EQ(inserted.find(dos), inserted.find_host(host)) << host;
        }
    } while (std::next_permutation(hosts.begin(), hosts.end()));
}

TEST(PlatformNames, AliasesIgnoreNeighboursAndOrder) {
    expect_names_in_any_order({"Long File Name.txt", "Long File Aardvark.txt", "README.TXT",
                               "readme.txt", "ReadMe.txt", "x+y"},
                              {{"Long File Name.txt", "LONG~VOT.TXT"},
                               {"Long File Aardvark.txt", "LONG~3GU.TXT"},
                               {"README.TXT", "README.TXT"},
                               {"readme.txt", "READ~QRZ.TXT"},
                               {"ReadMe.txt", "READ~WUT.TXT"},
                               {"x+y", "X_Y~P8B"}});
    // Without the upper-case name, the first in byte order shows directly.
    expect_names_in_any_order({"readme.txt", "ReadMe.txt", "Long File Name.txt"},
                              {{"ReadMe.txt", "README.TXT"},
                               {"readme.txt", "READ~QRZ.TXT"},
                               {"Long File Name.txt", "LONG~VOT.TXT"}});
}

TEST(PlatformNames, RealNameClashMovesTheAliasOn) {
    // LONG~VOT.TXT is the first alias of "Long File Name.txt", LONG~DK7.TXT
    // its second and LONG~SJN.TXT its third.
    expect_names_in_any_order(
        {"Long File Name.txt", "LONG~VOT.TXT"},
        {{"Long File Name.txt", "LONG~DK7.TXT"}, {"LONG~VOT.TXT", "LONG~VOT.TXT"}});
    expect_names_in_any_order(
        {"Long File Name.txt", "long~vot.txt"},
        {{"Long File Name.txt", "LONG~DK7.TXT"}, {"long~vot.txt", "LONG~VOT.TXT"}});
    expect_names_in_any_order({"Long File Name.txt", "LONG~VOT.TXT", "long~dk7.txt"},
                              {{"Long File Name.txt", "LONG~SJN.TXT"},
                               {"LONG~VOT.TXT", "LONG~VOT.TXT"},
                               {"long~dk7.txt", "LONG~DK7.TXT"}});
    // Read again with the real name there, the alias has moved the same way.
    const ShortListing before({"Long File Name.txt"});
    const ShortListing after = before.refreshed(
        {{"Long File Name.txt", HostKind::kFile}, {"LONG~VOT.TXT", HostKind::kFile}});
    EXPECT_EQ(before.name_for("LONG~VOT.TXT"), "LONG~VOT.TXT");
    EXPECT_EQ(after.find_host("Long File Name.txt")->dos_name, "LONG~DK7.TXT");
    EXPECT_EQ(after.find("LONG~VOT.TXT")->host_name, "LONG~VOT.TXT");
}

TEST(PlatformNames, CollidingAliasesFirstInByteOrderKeeps) {
    // The first alias of 102027 and of 1148 is LONG~YT4.TXT; the second of
    // 1148 is LONG~Q0Q.TXT, the first of 115187, whose second is LONG~I4K.TXT.
    const std::string x = "Long File 102027.txt", y = "Long File 1148.txt",
                      z = "Long File 115187.txt";
    expect_names_in_any_order({y, z}, {{y, "LONG~YT4.TXT"}, {z, "LONG~Q0Q.TXT"}});
    expect_names_in_any_order({x, y}, {{x, "LONG~YT4.TXT"}, {y, "LONG~Q0Q.TXT"}});
    expect_names_in_any_order({x, y, z},
                              {{x, "LONG~YT4.TXT"}, {y, "LONG~Q0Q.TXT"}, {z, "LONG~I4K.TXT"}});
}

// Inserts, erases and returns in a random order, with names whose aliases
// collide, clash with real names or fold to the same direct name: the
// listing always names its entries as a fresh listing of every name it has
// held does, and insert gives what name_for told.
TEST(PlatformNames, ChangesNameAsAFreshListing) {
    const std::vector<std::string> pool = {
        "Long File 102027.txt",
        "Long File 1148.txt",
        "Long File 115187.txt",
        "LONG~YT4.TXT",
        "long~q0q.txt",
        "Long File Name.txt",
        "LONG~VOT.TXT",
        "README.TXT",
        "ReadMe.txt",
        "readme.txt",
        "Makefile",
        "makefile",
        "MAKEFILE",
        "x+y",
        "X_Y~P8B",
        "nul",
    };
    std::mt19937 random(20240611);
    for (int round = 0; round < 50; ++round) {
        ShortListing listing;
        std::set<std::string> held;  // every name the listing has had
        for (int step = 0; step < 40; ++step) {
            const std::string& name = pool[random() % pool.size()];
            if (listing.find_host(name).has_value() && random() % 2 == 0) {
                listing.erase(name);
            } else {
                const std::string told = listing.name_for(name);
                EXPECT_EQ(listing.insert(name, HostKind::kFile).dos_name, told) << name;
                held.insert(name);
            }
            const ShortListing fresh(std::vector<std::string>(held.begin(), held.end()));
            for (const ShortEntry& entry : listing.entries()) {
                EXPECT_EQ(entry.dos_name, fresh.find_host(entry.host_name)->dos_name)
                    << entry.host_name << " at round " << round << " step " << step;
                EXPECT_EQ(listing.find_dos(entry.dos_name), entry);
            }
            // A name that left is never given to another.
            for (const std::string& name_held : held) {
                if (listing.find_host(name_held).has_value()) continue;
                const std::string reserved = fresh.find_host(name_held)->dos_name;
                EXPECT_FALSE(listing.find_dos(reserved).has_value()) << name_held;
                EXPECT_EQ(listing.name_for(name_held), reserved) << name_held;
            }
        }
    }
}

TEST(PlatformNames, HundredThousandEntries) {
    // One prefix and extension for all: more than the 46,656 three-digit
    // aliases, so many take the four-digit shape.
    std::vector<std::string> hosts;
    for (int i = 0; i < 100000; ++i) hosts.push_back("Long File " + std::to_string(i) + ".txt");
    const auto start = std::chrono::steady_clock::now();
    ShortListing listing(hosts);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ::testing::Test::RecordProperty("listing_ms", static_cast<int>(took.count() * 1000));
    // Loose: it only has to show a listing is not quadratic.
    EXPECT_LT(took.count(), 20.0);
    ASSERT_EQ(listing.size(), 100000u);

    std::vector<std::string> before;
    for (const ShortEntry& entry : listing.entries()) before.push_back(entry.dos_name);
    const std::pair<const char*, const char*> kept[] = {
        {"Long File 0.txt", "LONG~WML.TXT"},
        {"Long File 4242.txt", "LONG~83O.TXT"},
        {"Long File 54321.txt", "LON~X9XB.TXT"},
        {"Long File 99999.txt", "LON~CA81.TXT"},
    };
    for (const auto& [host, dos] : kept) EXPECT_EQ(listing.find_host(host)->dos_name, dos);
    EXPECT_EQ(listing.find_host("Long File 1148.txt")->dos_name, "LONG~YT4.TXT");

    // A neighbour earlier in byte order wants LONG~YT4.TXT: 1148 moves on,
    // and so does the one whose alias that takes; nothing else.
    const std::string neighbour = "Long File 102027.txt";
    EXPECT_EQ(listing.name_for(neighbour), "LONG~YT4.TXT");
    EXPECT_EQ(listing.insert(neighbour, HostKind::kFile).dos_name, "LONG~YT4.TXT");
    const std::pair<const char*, const char*> moved[] = {
        {"Long File 1148.txt", "LONG~Q0Q.TXT"},
        {"Long File 5214.txt", "LON~FHZZ.TXT"},
    };
    for (const auto& [host, dos] : moved) EXPECT_EQ(listing.find_host(host)->dos_name, dos);
    for (const auto& [host, dos] : kept) EXPECT_EQ(listing.find_host(host)->dos_name, dos);
    std::size_t changed = 0;
    auto old = before.begin();
    for (const ShortEntry& entry : listing.entries()) {
        if (entry.host_name == neighbour) continue;
        if (entry.dos_name != *old++) ++changed;
    }
    EXPECT_EQ(changed, 2u);

    // The same as a fresh listing with the neighbour, every name sound.
    hosts.push_back(neighbour);
    const ShortListing fresh(hosts);
    auto same = fresh.entries().begin();
    for (const ShortEntry& entry : listing.entries()) {
        ASSERT_EQ(entry.dos_name, (*same++).dos_name) << entry.host_name;
        ASSERT_EQ(listing.find_dos(entry.dos_name), entry);
        ASSERT_EQ(valid_dos_name(entry.dos_name), entry.dos_name);
    }
}

}  // namespace
}  // namespace zefra::platform
