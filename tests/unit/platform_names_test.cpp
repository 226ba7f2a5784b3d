/*
 * Tests the DOS side of host names: checking and upper-casing 8.3 names, FCB wildcard matching,
 * resolving a path against a current directory, and ShortListing, which gives each host name in a
 * directory a DOS name. Most listing tests check that a listing's names depend on the set of host
 * names it has held, not on the order they came in. They do this by trying every permutation, by
 * comparing random insert and erase runs against fresh listings, and by pinning golden names and
 * digests. The helpers run_steps, shown, expect_found and digest replay scripted changes, flatten
 * a listing into host and DOS pairs, check that every look-up route agrees and hash every entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/short_names.h"

namespace zefra::platform {
namespace {

// Each case pairs a candidate with the upper-cased 8.3 form valid_dos_name must give, or nullptr
// where it must refuse the name: a base longer than eight, an extension longer than three, a
// second dot, a leading or trailing dot, a blank, a plus, a wildcard, a separator, the empty name
// and ".".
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
        // valid_dos_name returns an optional, and an empty one is the refusal.
        if (expected == nullptr) {
            EXPECT_FALSE(got.has_value());
        } else {
            // ASSERT rather than EXPECT, so the dereference on the next line never runs on an
            // empty optional.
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
        // Both sides go through their FCB form first, so matching works on padded fields and never
        // on the raw strings.
        EXPECT_EQ(fcb_match(fcb_pattern(c.pattern), fcb_name(c.name)), c.match);
    }
}

// The relative paths are resolved against DOCS\SUB. A leading backslash starts at the root, which
// joins to "". ".." drops one component and "." drops itself. Trailing dots on a component are
// stripped, so "README." gives README and "B.." gives B. Climbing above the root, an empty
// component and a wildcard each give kPathNotFound.
TEST(PlatformNames, NormalisePath) {
    // The current directory is kept as a list of components, without drive or leading backslash.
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
            // error() is only checked on cases expected to fail, so a result that wrongly succeeds
            // still shows up as a failure here.
            EXPECT_EQ(got.error(), kPathNotFound);
        } else {
            ASSERT_TRUE(got.ok());
            EXPECT_EQ(join_path(*got), c.expected);
        }
    }
    // A digit before the colon is no drive. A lower-case letter counts from A as zero, so "d:"
    // gives 3. A path with no drive gives -1.
    EXPECT_EQ(split_drive("1:X").error(), kInvalidDrive);
    EXPECT_EQ(split_drive("d:\\X")->first, 3);
    EXPECT_EQ(split_drive("\\X")->first, -1);
}

// Every alias: a valid upper-case 8.3 name that no device masks, found
// again under that name.
void expect_sound_alias(const ShortListing& listing, const ShortEntry& entry) {
    SCOPED_TRACE(entry.dos_name);
    // valid_dos_name must return the alias unchanged, which proves it is already upper case and a
    // well-formed 8.3 name.
    const auto valid = valid_dos_name(entry.dos_name);
    ASSERT_TRUE(valid.has_value());
    EXPECT_EQ(*valid, entry.dos_name);
    EXPECT_FALSE(is_device_name(entry.dos_name));
    // find, given the alias, must land on this same entry; a host name elsewhere that folds to the
    // same text must not win.
    EXPECT_EQ(listing.find(entry.dos_name), entry);
    EXPECT_EQ(listing.find_dos(entry.dos_name), entry);
}

// Each case lists a host name, its alias within the listing of all the cases, and, where it
// differs, its name when listed alone. Only case twins differ: "ReadMe.txt" alone has no
// upper-case twin and so shows directly as README.TXT. Aliases keep a short cleaned base, then "~"
// and three characters, then up to three extension characters.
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
    // One listing holds every case at once, so each alias must stay sound alongside all the
    // others.
    const ShortListing listing(hosts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // find_host takes the exact host name, with its case and bytes unchanged.
        const std::optional<ShortEntry> by_host = listing.find_host(c.host);
        ASSERT_TRUE(by_host.has_value());
        EXPECT_EQ(by_host->dos_name, c.dos);
        expect_sound_alias(listing, *by_host);
        // Alone, the same alias: the other names take no part.
        EXPECT_EQ(ShortListing({c.host}).find_host(c.host)->dos_name, c.alone ? c.alone : c.dos);
    }
    // Host names typed in any case find their entry.
    EXPECT_EQ(listing.find("LONG FILE NAME.TEXT")->host_name, "Long File Name.text");
    // ".HIDDEN" is not a valid DOS name, so find can only reach the entry by folding the host
    // name.
    EXPECT_EQ(listing.find(".HIDDEN")->host_name, ".hidden");
}

// The names a set of host names gets, whatever order they come in: listed
// at once, or inserted one by one (name_for telling each name before).
void expect_names_in_any_order(std::vector<std::string> hosts,
                               const std::map<std::string, std::string>& expected) {
    // next_permutation stops once it wraps back to sorted order, so sorting first is what makes
    // the loop visit every order; six names give 720 runs.
    std::sort(hosts.begin(), hosts.end());
    do {
        std::string order;
        for (const std::string& h : hosts) order += h + " | ";
        SCOPED_TRACE(order);
        // The same set is built in two ways, all at once and one by one in this permutation's
        // order, and both must give the expected names.
        const ShortListing listed(hosts);
        ShortListing inserted;
        for (const std::string& h : hosts) {
            // name_for is asked before each insert and must predict exactly the name the insert
            // then gives.
            const std::string told = inserted.name_for(h);
            EXPECT_EQ(inserted.insert(h, HostKind::kFile).dos_name, told) << h;
        }
        for (const auto& [host, dos] : expected) {
            EXPECT_EQ(listed.find_host(host)->dos_name, dos) << host;
            EXPECT_EQ(inserted.find_host(host)->dos_name, dos) << host;
            // Looking up the alias must return the same entry as looking up the host name.
            EXPECT_EQ(inserted.find(dos), inserted.find_host(host)) << host;
        }
    } while (std::next_permutation(hosts.begin(), hosts.end()));
}

// With README.TXT present, its lower and mixed-case twins take aliases in every order, and so do
// the long names and "x+y".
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

// LONG~VOT.TXT is already the first alias of the long name, so a real file with that name takes it
// and pushes the long name on to its second alias.
TEST(PlatformNames, RealNameClashMovesTheAliasOn) {
    // LONG~VOT.TXT is the first alias of "Long File Name.txt", LONG~DK7.TXT
    // its second and LONG~SJN.TXT its third.
    expect_names_in_any_order(
        {"Long File Name.txt", "LONG~VOT.TXT"},
        {{"Long File Name.txt", "LONG~DK7.TXT"}, {"LONG~VOT.TXT", "LONG~VOT.TXT"}});
    // A real name differing only in case also claims the alias, because its DOS form is the same
    // upper-case text.
    expect_names_in_any_order(
        {"Long File Name.txt", "long~vot.txt"},
        {{"Long File Name.txt", "LONG~DK7.TXT"}, {"long~vot.txt", "LONG~VOT.TXT"}});
    // Two real names take the first and second aliases, leaving the long name its third.
    expect_names_in_any_order({"Long File Name.txt", "LONG~VOT.TXT", "long~dk7.txt"},
                              {{"Long File Name.txt", "LONG~SJN.TXT"},
                               {"LONG~VOT.TXT", "LONG~VOT.TXT"},
                               {"long~dk7.txt", "LONG~DK7.TXT"}});
    // Read again with the real name there, the alias has moved the same way.
    const ShortListing before({"Long File Name.txt"});
    // refreshed builds a new listing from a fresh read of the directory, each name with its kind.
    const ShortListing after = before.refreshed(
        {{"Long File Name.txt", HostKind::kFile}, {"LONG~VOT.TXT", HostKind::kFile}});
    // Even while the long name holds LONG~VOT.TXT, name_for gives that name to a real file called
    // LONG~VOT.TXT, since real names come before aliases.
    EXPECT_EQ(before.name_for("LONG~VOT.TXT"), "LONG~VOT.TXT");
    EXPECT_EQ(after.find_host("Long File Name.txt")->dos_name, "LONG~DK7.TXT");
    EXPECT_EQ(after.find("LONG~VOT.TXT")->host_name, "LONG~VOT.TXT");
}

// Working through the cases: x and y share a first alias, and x comes first in byte order, so it
// keeps that alias. y then moves to its second, which is z's first. With all three present, y
// comes before z ("1148" sorts before "115187" because '4' < '5'), so z moves on to its own second
// alias. With y and z alone, y keeps its first alias, so z keeps its own first.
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
    // The pool mixes long names whose aliases collide, real names shaped like those aliases, case
    // twins, "x+y" with a real name shaped like its alias, and a device name.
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
    // A fixed seed makes each run repeat the same sequence, so a failure can be reproduced.
    std::mt19937 random(20240611);
    for (int round = 0; round < 50; ++round) {
        ShortListing listing;
        // held only grows. An erased name stays in it, because the listing still keeps that name's
        // alias for it.
        std::set<std::string> held;  // every name the listing has had
        for (int step = 0; step < 40; ++step) {
            const std::string& name = pool[random() % pool.size()];
            // Only names present are erased, and only half the time; an absent name is inserted,
            // and so is a present one that lands on the other half.
            if (listing.find_host(name).has_value() && random() % 2 == 0) {
                listing.erase(name);
            } else {
                const std::string told = listing.name_for(name);
                EXPECT_EQ(listing.insert(name, HostKind::kFile).dos_name, told) << name;
                held.insert(name);
            }
            // The fresh listing is built from every name ever held, erased ones included. Matching
            // it shows that erased names still shape the live names, just as if they were present.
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

// Today's names for awkward sets of host names, pinned: how a listing keeps
// its names may change, the names it gives may not.
struct GoldenCase {
    // A label for SCOPED_TRACE, so a failing golden case can be told apart.
    const char* what;
    std::vector<std::string> listed;  // read at once
    // Then in turn: "+name" inserted, "-name" erased, "@a|b" read again
    // with those names.
    std::vector<std::string> steps;
    // The expected entries, in the order entries() yields them. In these cases that is byte order
    // of host names, so "MAKEFILE" sorts before "mAKEFILE".
    std::vector<std::pair<std::string, std::string>> entries;  // host, DOS name
    // name_for results, mostly for names not in the listing, pinning what an insert would give.
    std::vector<std::pair<std::string, std::string>> told;     // name_for
};

// Builds a listing from `listed` and replays each step in turn. The first character chooses
// insert, erase or re-read.
ShortListing run_steps(const std::vector<std::string>& listed,
                       const std::vector<std::string>& steps) {
    ShortListing listing(listed);
    for (const std::string& step : steps) {
        // Everything after the one-character marker is the name, or for "@" the bar-separated
        // list.
        const std::string name = step.substr(1);
        if (step[0] == '+') {
            const std::string told = listing.name_for(name);
            EXPECT_EQ(listing.insert(name, HostKind::kFile).dos_name, told) << name;
        } else if (step[0] == '-') {
            listing.erase(name);
        } else {
            // The list is split on '|'. Because the loop runs while at <= size, a name with no bar
            // gives one entry. For example, "a|b" gives "a" (at 0, bar 1), then "b" (at 2, bar 3),
            // then at becomes 4 and the loop stops.
            std::vector<std::pair<std::string, HostKind>> read;
            for (std::size_t at = 0; at <= name.size();) {
                const std::size_t bar = std::min(name.find('|', at), name.size());
                read.emplace_back(name.substr(at, bar - at), HostKind::kFile);
                at = bar + 1;
            }
            // The listing is replaced outright with the re-read one, so anything not in the read
            // list leaves.
            listing = listing.refreshed(std::move(read));
        }
    }
    return listing;
}

// Turns a listing into host and DOS pairs in entries() order, so listings can be compared as plain
// vectors.
std::vector<std::pair<std::string, std::string>> shown(const ShortListing& listing) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const ShortEntry& e : listing.entries()) out.emplace_back(e.host_name, e.dos_name);
    return out;
}

// Every entry found again under its DOS name and host name.
void expect_found(const ShortListing& listing) {
    // Each entry must be reachable four ways: find_dos, find by its DOS name, find_host, and
    // name_for on its host name. ASSERT stops at the first entry that fails.
    for (const ShortEntry& e : listing.entries()) {
        ASSERT_EQ(listing.find_dos(e.dos_name), e);
        ASSERT_EQ(listing.find(e.dos_name), e);
        ASSERT_EQ(listing.find_host(e.host_name), e);
        // For a host name already present, name_for must report its current name, not a new one.
        ASSERT_EQ(listing.name_for(e.host_name), e.dos_name);
    }
}

// FNV-1a over every entry's host and DOS name: pins a large listing.
std::uint64_t digest(const ShortListing& listing, std::uint64_t h = 0xCBF29CE484222325ULL) {
    // The default starting value is the FNV-1a 64-bit offset basis. Passing in an earlier result
    // chains digests, as the change run below does.
    for (const ShortEntry& e : listing.entries()) {
        for (const std::string* text : {&e.host_name, &e.dos_name}) {
            // An FNV-1a step: xor in one byte, then multiply by the FNV 64-bit prime, wrapping
            // modulo 2^64.
            for (char c : *text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
            // A 0xFF byte is mixed in after each name, so where one name ends and the next begins
            // is part of the hash.
            h = (h ^ 0xFF) * 0x100000001B3ULL;
        }
    }
    return h;
}

TEST(PlatformNames, GoldenNames) {
    // The cases cover case twins with and without an upper-case member, colliding aliases, real
    // names that claim aliases, names outside ASCII, dots, blanks and devices, and two histories
    // of inserts, erases and re-reads.
    const GoldenCase cases[] = {
        {"case twins",
         {"README.TXT", "ReadMe.txt", "readme.txt", "Readme.TXT", "README.txt", "makefile",
          "Makefile", "MAKEFILE", "mAKEFILE"},
         {},
         {
             {"MAKEFILE", "MAKEFILE"},
             {"Makefile", "MAKE~UQ8"},
             {"README.TXT", "README.TXT"},
             {"README.txt", "READ~DR3.TXT"},
             {"ReadMe.txt", "READ~WUT.TXT"},
             {"Readme.TXT", "READ~899.TXT"},
             {"mAKEFILE", "MAKE~4IS"},
             {"makefile", "MAKE~EBG"},
             {"readme.txt", "READ~QRZ.TXT"},
         },
         {{"readMe.txt", "READ~ZC6.TXT"}, {"MakeFile", "MAKE~0U9"}}},
        {"case twins, none in upper case",
         {"readme.txt", "ReadMe.txt", "Readme.txt", "rEADME.TXT"},
         {},
         {
             {"ReadMe.txt", "README.TXT"},
             {"Readme.txt", "READ~PEE.TXT"},
             {"rEADME.TXT", "READ~7LX.TXT"},
             {"readme.txt", "READ~QRZ.TXT"},
         },
         {{"README.TXT", "README.TXT"}, {"reAdme.txt", "READ~8NC.TXT"}}},
        {"aliases collide",
         {"Long File 102027.txt", "Long File 1148.txt", "Long File 115187.txt",
          "Long File 5214.txt", "Long File 0.txt"},
         {},
         {
             {"Long File 0.txt", "LONG~WML.TXT"},
             {"Long File 102027.txt", "LONG~YT4.TXT"},
             {"Long File 1148.txt", "LONG~Q0Q.TXT"},
             {"Long File 115187.txt", "LONG~I4K.TXT"},
             {"Long File 5214.txt", "LONG~591.TXT"},
         },
         {}},
        {"real names take aliases",
         {"Long File Name.txt", "LONG~VOT.TXT", "long~dk7.txt", "Long File 1148.txt",
          "LONG~YT4.TXT", "long~q0q.txt", "Long File 115187.txt"},
         {},
         {
             {"LONG~VOT.TXT", "LONG~VOT.TXT"},
             {"LONG~YT4.TXT", "LONG~YT4.TXT"},
             {"Long File 1148.txt", "LONG~W3I.TXT"},
             {"Long File 115187.txt", "LONG~I4K.TXT"},
             {"Long File Name.txt", "LONG~SJN.TXT"},
             {"long~dk7.txt", "LONG~DK7.TXT"},
             {"long~q0q.txt", "LONG~Q0Q.TXT"},
         },
         {{"Long File 102027.txt", "LONG~SFO.TXT"}, {"long~sjn.txt", "LONG~SJN.TXT"}}},
        {"outside ASCII",
         {"\xC3\xA9tat.txt", "\xC3\x89TAT.TXT", "\xC3\x89tat.txt", "ETAT.TXT",
          "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE4\xB8\xAD\xE5\x9B\xBD.txt",
          "caf\xC3\xA9\xF0\x9F\x98\x80.txt", "\377bad.txt", "\xC3\xA0.txt", "A.TXT",
          "\xC3\xB1"
          "and\xC3\xBA.doc",
          "\xC3", "na\xC3\xAFve file.txt", "??.txt", "\xC3\xA9TAT.TXT"},
         {},
         {
             {"??.txt", "__~RBB.TXT"},
             {"A.TXT", "A.TXT"},
             {"ETAT.TXT", "ETAT.TXT"},
             {"caf\xC3\xA9\xF0\x9F\x98\x80.txt", "CAF\x90~2BG.TXT"},
             {"na\xC3\xAFve file.txt", "NAIV~GGN.TXT"},
             {"\xC3", "\xC3~LAI"},
             {"\xC3\x89TAT.TXT", "\x90TAT.TXT"},
             {"\xC3\x89tat.txt", "\x90TAT~WEE.TXT"},
             {"\xC3\xA0.txt", "A~TNJ.TXT"},
             {"\xC3\xA9TAT.TXT", "\x90TAT~BVZ.TXT"},
             {"\xC3\xA9tat.txt", "\x90TAT~EHY.TXT"},
             {"\xC3\xB1"
              "and\xC3\xBA.doc",
              "\xA5"
              "ANDU.DOC"},
             {"\xE4\xB8\xAD\xE5\x9B\xBD.txt", "__~79N.TXT"},
             {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~W3A.TXT"},
             {"\xFF"
              "bad.txt",
              "\xFF"
              "BAD~QSR.TXT"},
         },
         {{"\xC3\xA0.TXT", "A~H3P.TXT"}, {"\xE9\x9F\xA9\xE5\x9B\xBD.txt", "__~RRR.TXT"}}},
        {"dots, blanks, devices",
         {"...",     ".hidden",  ".bashrc.d", "a.b.c", "name.",   " lead",     "trail ", "con",
          "CON.txt", "nul",      "clock$",    "x+y",   "X_Y~P8B", "tab\there", "a",      "A",
          "ab.cdef", "LPT1.prn", "com5",      "AUX.",  ". .",     "a b.c d"},
         {},
         {
             {" lead", "LEAD~UKL"},
             {". .", "_~7SO"},
             {"...", "_~WUS"},
             {".bashrc.d", "BASH~6OQ.D"},
             {".hidden", "HIDD~ISU"},
             {"A", "A"},
             {"AUX.", "AUX~470"},
             {"CON.txt", "CON~KHI.TXT"},
             {"LPT1.prn", "LPT1~1X5.PRN"},
             {"X_Y~P8B", "X_Y~P8B"},
             {"a", "A~NTN"},
             {"a b.c d", "AB~LBR.CD"},
             {"a.b.c", "AB~BSA.C"},
             {"ab.cdef", "AB~19A.CDE"},
             {"clock$", "CLOC~VSX"},
             {"com5", "COM5"},
             {"con", "CON~UL7"},
             {"name.", "NAME~WUY"},
             {"nul", "NUL~2DQ"},
             {"tab\there", "TAB_~22F"},
             {"trail ", "TRAI~SRH"},
             {"x+y", "X_Y~A34"},
         },
         {{"Aux", "AUX~F7W"}, {"x+Y", "X_Y~FPO"}}},
        {"erased and back",
         {"README.TXT", "ReadMe.txt", "readme.txt"},
         {"-ReadMe.txt", "+README.txt", "-README.TXT", "+Readme.txt", "+ReadMe.txt", "-readme.txt",
          "+README.TXT"},
         {
             {"README.TXT", "README.TXT"},
             {"README.txt", "READ~DR3.TXT"},
             {"ReadMe.txt", "READ~WUT.TXT"},
             {"Readme.txt", "READ~PEE.TXT"},
         },
         {{"readme.txt", "READ~QRZ.TXT"}, {"rEadme.txt", "READ~D7J.TXT"}}},
        {"a reserved alias claimed",
         {"Long File 1148.txt", "Long File 115187.txt"},
         {"-Long File 1148.txt", "+Long File 102027.txt", "+Long File 1148.txt",
          "-Long File 115187.txt", "+LONG~Q0Q.TXT"},
         {
             {"LONG~Q0Q.TXT", "LONG~Q0Q.TXT"},
             {"Long File 102027.txt", "LONG~YT4.TXT"},
             {"Long File 1148.txt", "LONG~W3I.TXT"},
         },
         {{"Long File 115187.txt", "LONG~I4K.TXT"}}},
        {"read again",
         {"README.TXT", "ReadMe.txt", "readme.txt", "Long File Name.txt", "Long File 1148.txt"},
         {"@readme.txt|Readme.txt|LONG~VOT.TXT|Long File Name.txt|Long File 102027.txt",
          "+README.TXT", "-Long File Name.txt", "@LONG~VOT.TXT|Long File 1148.txt|x"},
         {
             {"LONG~VOT.TXT", "LONG~VOT.TXT"},
             {"Long File 1148.txt", "LONG~Q0Q.TXT"},
             {"x", "X"},
         },
         {{"ReadMe.txt", "READ~WUT.TXT"},
          {"Long File Name.txt", "LONG~DK7.TXT"},
          {"Long File 102027.txt", "LONG~YT4.TXT"}}},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ShortListing listing = run_steps(c.listed, c.steps);
        EXPECT_EQ(shown(listing), c.entries);
        // told pins name_for for names the listing does not hold, such as further case twins and
        // names needing another alias.
        for (const auto& [host, dos] : c.told) EXPECT_EQ(listing.name_for(host), dos) << host;
        expect_found(listing);
        // Cases with steps have a history, so their names are not checked against a plain reverse
        // insertion.
        if (!c.steps.empty()) continue;
        // Inserted one by one, last first, the same names.
        ShortListing inserted;
        // Inserting in reverse order must still give the same names as reading all at once.
        for (auto it = c.listed.rbegin(); it != c.listed.rend(); ++it)
            inserted.insert(*it, HostKind::kFile);
        EXPECT_EQ(shown(inserted), c.entries);
    }
}

// Names from a few awkward pieces: case twins, characters outside ASCII
// and code page 437, dots, blanks and real names shaped like aliases.
std::vector<std::string> awkward_names(std::mt19937& random, int count) {
    // The fifteen pieces cover both cases of a letter, characters outside ASCII, a byte that is
    // not UTF-8, dots, blanks, tildes, "~1" and a plus.
    const std::vector<std::string> pieces = {"a", "A", "b",  "\xC3\xA9", "\xC3\x89",
                                             "~", ".", " ",  "1",        "\xE6\x97\xA5",
                                             "x", "X", "~1", "+",        "\xFF"};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name;
        // Each name has one to ten pieces, so the same name can come up more than once.
        const int parts = 1 + static_cast<int>(random() % 10);
        for (int p = 0; p < parts; ++p) name += pieces[random() % pieces.size()];
        names.push_back(name);
    }
    return names;
}

// Large sets, pinned by a digest of every name and a few names shown.
TEST(PlatformNames, GoldenLargeSets) {
    // Many names sharing prefix and extension: collisions and later shapes.
    std::vector<std::string> photos;
    // All 3000 names share a prefix and an extension, so their aliases collide often and later
    // names are pushed into the longer alias shapes.
    for (int i = 0; i < 3000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Holiday photo number %06d.jpeg", i);
        photos.push_back(name);
    }
    const ShortListing album(photos);
    // The digest pins all 3000 names at once; the two checks after it show a first and a last name
    // directly.
    EXPECT_EQ(digest(album), 0xE5550D90ECCD2DB5u);
    EXPECT_EQ(album.find_host(photos[0])->dos_name, "HOLI~Z8L.JPE");
    EXPECT_EQ(album.find_host(photos[2999])->dos_name, "HOLI~9FU.JPE");

    std::mt19937 random(7);
    const std::vector<std::string> mixed = awkward_names(random, 2000);
    const ShortListing jumble(mixed);
    // The count is pinned below the 2000 names generated, since names drawn from so few pieces
    // repeat.
    EXPECT_EQ(jumble.size(), 1743u);
    EXPECT_EQ(digest(jumble), 0x47424F128AA6F071u);

    // The same names inserted, erased and read again at random: a digest of
    // every state on the way.
    ShortListing changing;
    std::uint64_t states = 0xCBF29CE484222325ULL;
    for (int step = 0; step < 3000; ++step) {
        // Drawing from only the first 300 names means inserts and erases keep landing on names
        // already held or erased.
        const std::string& name = mixed[random() % 300];
        // One step in twenty is a re-read, seven are erases and twelve are inserts.
        const unsigned what = random() % 20;
        if (what == 0) {
            std::vector<std::pair<std::string, HostKind>> read;
            for (const ShortEntry& e : changing.entries())
                if (random() % 4 != 0) read.emplace_back(e.host_name, e.kind);
            changing = changing.refreshed(std::move(read));
        } else if (what < 8) {
            changing.erase(name);
        } else {
            changing.insert(name, HostKind::kFile);
        }
        // The digest is folded in every hundred steps, so the final value pins thirty states along
        // the way.
        if (step % 100 == 99) states = digest(changing, states);
    }
    EXPECT_EQ(states, 0x7FA1CD07771249A5u);
    expect_found(changing);

    // One name whose aliases real names take in turn: past the sixteen
    // shaped variants and on through the open shape.
    ShortListing chain({"Long File Name.txt"});
    // Each round takes the long name's current alias and inserts a real file with exactly that
    // name, forcing the long name on to its next alias.
    std::vector<std::string> aliases;
    for (int i = 0; i < 300; ++i) {
        aliases.push_back(chain.find_host("Long File Name.txt")->dos_name);
        chain.insert(aliases.back(), HostKind::kFile);
    }
    // Indices 0 to 3 use the four-character base. From 4 the base shortens as the tail grows,
    // reaching "L~" by 15. From 16 the base is gone and the tail counts on by one each step, as at
    // 16 and 17.
    const std::pair<int, const char*> steps[] = {
        {0, "LONG~VOT.TXT"},   {1, "LONG~DK7.TXT"},   {3, "LONG~A9X.TXT"},   {4, "LON~6427.TXT"},
        {15, "L~XIM7RG.TXT"},  {16, "~OCJEQBX.TXT"},  {17, "~OCJEQBY.TXT"},  {254, "~OCJEQIJ.TXT"},
        {255, "~OCJEQIK.TXT"}, {256, "~OCJEQIL.TXT"}, {299, "~OCJEQJS.TXT"},
    };
    for (const auto& [step, alias] : steps) EXPECT_EQ(aliases[step], alias) << step;
    EXPECT_EQ(digest(chain), 0x5FF503C2F5E94EEEu);
    expect_found(chain);
    std::vector<std::string> all = aliases;
    all.push_back("Long File Name.txt");
    // A fresh listing of all 301 names gives the same pairs, so building the chain one real name
    // at a time reached the same names.
    EXPECT_EQ(shown(ShortListing(all)), shown(chain));
}

// Look-ups by any case of a host name or its code page 437 form give what a
// scan of the entries would: the first in byte order of those that match.
TEST(PlatformNames, LookUpsAsAScanFinds) {
    std::mt19937 random(11);
    const std::vector<std::string> names = awkward_names(random, 400);
    // The listing starts from the first 300 names; random erases and inserts over all 400 then
    // leave it with a history.
    ShortListing listing(std::vector<std::string>(names.begin(), names.begin() + 300));
    for (int step = 0; step < 200; ++step) {
        const std::string& name = names[random() % names.size()];
        if (random() % 2 == 0) {
            listing.erase(name);
        } else {
            listing.insert(name, HostKind::kFile);
        }
    }
    // A copy of the entries in order, for the plain scan the look-ups are compared against.
    std::vector<ShortEntry> listed;
    for (const ShortEntry& e : listing.entries()) listed.push_back(e);
    // Returns the first entry, in entries() order, that the predicate accepts, or none.
    const auto first = [&](const auto& matches) -> std::optional<ShortEntry> {
        for (const ShortEntry& e : listed)
            if (matches(e)) return e;
        return std::nullopt;
    };
    std::vector<std::string> queries = names;
    for (const std::string& name : names) {
        std::string swapped = name;
        // Only ASCII letters swap case; other bytes stay as they are.
        for (char& c : swapped) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        queries.push_back(swapped);
        // Host-name keys are queried too, so look-ups by the key form itself are covered.
        queries.push_back(host_name_key(name));
    }
    for (const std::string& q : queries) {
        SCOPED_TRACE(q);
        // The expected results are worked out from the code page 437 upper-case form of the query.
        const std::string key = cp437_upper(q);
        const auto by_dos = first([&](const ShortEntry& e) { return e.dos_name == key; });
        const auto by_key =
            first([&](const ShortEntry& e) { return host_name_key(e.host_name) == key; });
        // find prefers an entry whose DOS name equals the key, and only without one falls back to
        // a host-key match.
        EXPECT_EQ(listing.find(q), by_dos ? by_dos : by_key);
        // find_host_folded ignores ASCII case only, so bytes outside ASCII must match exactly.
        EXPECT_EQ(listing.find_host_folded(q), first([&](const ShortEntry& e) {
                      return ascii_same_ignoring_case(e.host_name, q);
                  }));
    }
}

// Names packed across blocks: one full to the byte before
// an empty name comes, or names of the longest a listing keeps. Each is
// found again as it was, read at once or inserted.
TEST(PlatformNames, NamesAcrossBlocks) {
    // Each name is 253 'n's plus a three-digit number from 100 to 355, so 256 bytes; 256 of them,
    // then the empty name.
    std::vector<std::string> full;
    for (int i = 0; i < 256; ++i) full.push_back(std::string(253, 'n') + std::to_string(100 + i));
    full.push_back("");
    // Two names of 65535 bytes each, one ending in '!', plus a short name for contrast.
    const std::vector<std::string> longest = {std::string(65535, 'z'),
                                              std::string(65534, 'Z') + "!", "short.txt"};
    for (const std::vector<std::string>& hosts : {full, longest}) {
        const ShortListing listed(hosts);
        ShortListing inserted;
        for (const std::string& host : hosts) inserted.insert(host, HostKind::kFile);
        for (const ShortListing* listing : {&listed, static_cast<const ShortListing*>(&inserted)}) {
            // The size must equal the input count, so neither the empty name nor the longest ones
            // are lost.
            ASSERT_EQ(listing->size(), hosts.size());
            for (const std::string& host : hosts) {
                const auto e = listing->find_host(host);
                ASSERT_TRUE(e.has_value()) << host.size();
                EXPECT_EQ(e->host_name, host);
                EXPECT_EQ(listing->find_dos(e->dos_name), e);
            }
        }
        // The listing read at once and the one built by inserts must also agree name for name.
        EXPECT_EQ(shown(listed), shown(inserted));
    }
}

TEST(PlatformNames, HundredThousandEntries) {
    // One prefix and extension for all: more than the 46,656 three-digit
    // aliases, so many take the four-digit shape.
    std::vector<std::string> hosts;
    // 100000 names sharing a prefix and an extension push many aliases past the three-character
    // tails into the four-character shape.
    for (int i = 0; i < 100000; ++i) hosts.push_back("Long File " + std::to_string(i) + ".txt");
    const auto start = std::chrono::steady_clock::now();
    ShortListing listing(hosts);
    // Only the build is timed; the look-ups below are not.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ::testing::Test::RecordProperty("listing_ms", static_cast<int>(took.count() * 1000));
    // Loose: it only has to show a listing is not quadratic.
    EXPECT_LT(took.count(), 20.0);
    ASSERT_EQ(listing.size(), 100000u);

    // The names before the insert are kept, so the entries the insert changes can be counted.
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
    // The neighbour sorts before 1148 in byte order, so name_for gives it 1148's first alias.
    EXPECT_EQ(listing.name_for(neighbour), "LONG~YT4.TXT");
    EXPECT_EQ(listing.insert(neighbour, HostKind::kFile).dos_name, "LONG~YT4.TXT");
    // 1148 moves to its second alias, which 5214 held, so 5214 moves on in turn.
    const std::pair<const char*, const char*> moved[] = {
        {"Long File 1148.txt", "LONG~Q0Q.TXT"},
        {"Long File 5214.txt", "LON~FHZZ.TXT"},
    };
    for (const auto& [host, dos] : moved) EXPECT_EQ(listing.find_host(host)->dos_name, dos);
    for (const auto& [host, dos] : kept) EXPECT_EQ(listing.find_host(host)->dos_name, dos);
    // Walks the new entries alongside the old names, skipping only the neighbour. This relies on
    // the insert leaving the order of the other entries unchanged.
    std::size_t changed = 0;
    auto old = before.begin();
    for (const ShortEntry& entry : listing.entries()) {
        if (entry.host_name == neighbour) continue;
        if (entry.dos_name != *old++) ++changed;
    }
    // Exactly two entries change: the chain of moves stops at 5214.
    EXPECT_EQ(changed, 2u);

    // The same as a fresh listing with the neighbour, every name sound.
    hosts.push_back(neighbour);
    const ShortListing fresh(hosts);
    // The live listing and a fresh one must agree entry by entry, in the same order.
    auto same = fresh.entries().begin();
    for (const ShortEntry& entry : listing.entries()) {
        ASSERT_EQ(entry.dos_name, (*same++).dos_name) << entry.host_name;
        ASSERT_EQ(listing.find_dos(entry.dos_name), entry);
        // Every name must also stay a valid 8.3 name that valid_dos_name returns unchanged.
        ASSERT_EQ(valid_dos_name(entry.dos_name), entry.dos_name);
    }
}

}  // namespace
}  // namespace zefra::platform
