#include "copy/split_names.h"

#include <gtest/gtest.h>

#include <string>

#include "copy/split_lines.h"

namespace zefra {
namespace {

struct PartCase {
    const char* path;
    int n;
    const char* part;
    char replaced;
};

TEST(SplitNames, PartNamesForEveryExtensionForm) {
    const PartCase cases[] = {
        {"NAME.EXE", 1, "NAME.E1E", 'X'},
        {"NAME.EXE", 2, "NAME.E2E", 'X'},
        {"A:\\DIR.X\\NAME.EXE", 9, "A:\\DIR.X\\NAME.E9E", 'X'},
        {"NAME.AB", 1, "NAME.A1", 'B'},
        {"NAME.C", 1, "NAME.1", 'C'},
        {"NAME.", 2, "NAME.2", 0},
        {"NAME", 1, "NAME.1", ' '},
        // A dot in a directory is not the name's extension.
        {"C:\\DIR.EXT\\NAME", 3, "C:\\DIR.EXT\\NAME.3", ' '},
        {"A:NAME.TXT", 1, "A:NAME.T1T", 'X'},
    };
    for (const PartCase& c : cases) {
        const PartName part = make_part_name(c.n, c.path);
        EXPECT_EQ(part.path, c.part) << c.path << " part " << c.n;
        EXPECT_EQ(part.replaced, c.replaced) << c.path << " part " << c.n;
    }
}

TEST(SplitNames, TimeWords) {
    EXPECT_EQ(part_time_word('X'), 0x58);  // reads as 00:02:48
    EXPECT_EQ(part_time_word(' '), 0x20);
    EXPECT_EQ(part_time_word(0), 0);
    const struct {
        std::uint16_t source, last;
    } last_cases[] = {{0, 128}, {0x58, 128}, {126, 128}, {127, 127}, {128, 128}, {0x6000, 0x6000}};
    for (const auto& c : last_cases) EXPECT_EQ(last_part_time_word(c.source), c.last) << c.source;
    EXPECT_TRUE(part_has_successor(126));
    EXPECT_FALSE(part_has_successor(127));
}

struct FirstPartCase {
    const char* path;
    std::uint16_t time;
    bool is_part;
    const char* joined;  // when is_part
};

TEST(SplitNames, FirstPartsAndTheNamesTheyJoinInto) {
    const FirstPartCase cases[] = {
        {"A:\\NAME.E1E", 0x58, true, "A:\\NAME.EXE"},
        {"A:\\NAME.A1", 'B', true, "A:\\NAME.AB"},
        // A one-character extension "1" always joins without extension.
        {"A:\\NAME.1", 0x20, true, "A:\\NAME"},
        {"A:\\NAME.1", 'C', true, "A:\\NAME"},
        {"A:\\NAME.1", 0, true, "A:\\NAME"},
        // A time word of 0 cuts the extension off.
        {"A:\\NAME.X1Z", 0, true, "A:\\NAME"},
        // 00:03:58 is still a first part; 00:04:00 and later are not.
        {"A:\\NAME.11", 125, true, "A:\\NAME.1}"},
        {"A:\\NAME.E1E", 126, false, nullptr},
        {"A:\\NAME.E1E", 128, false, nullptr},
        {"A:\\NAME.E1E", 0x6000, false, nullptr},
        {"A:\\NAME.E2E", 0x58, false, nullptr},
        {"A:\\NAME.EXE", 0x58, false, nullptr},
        {"A:\\NAME", 0x58, false, nullptr},
        {"A:\\DIR.E1E\\NAME", 0x58, false, nullptr},
        {"A:\\NAME.1X", 0x58, false, nullptr},
        // A time word that would put a separator, wildcard, dot, blank or
        // lower-case letter into the joined name is not a part's.
        {"A:\\NAME.E1E", '\\', false, nullptr},
        {"A:\\NAME.E1E", '.', false, nullptr},
        {"A:\\NAME.E1E", '*', false, nullptr},
        {"A:\\NAME.E1E", ' ', false, nullptr},
        {"A:\\NAME.E1E", 'x', false, nullptr},
        {"A:\\NAME.E1E", ':', false, nullptr},
        {"A:\\NAME.E1E", 1, false, nullptr},
    };
    for (const FirstPartCase& c : cases) {
        const auto part = first_part(c.path, c.time);
        ASSERT_EQ(part.has_value(), c.is_part) << c.path << " time " << c.time;
        if (part) {
            EXPECT_EQ(joined_name(c.path, *part), c.joined) << c.path << " time " << c.time;
        }
    }
}

TEST(SplitNames, SuccessorsAndRoundTrip) {
    const auto part = first_part("B:\\SUB\\NAME.E1E", 0x58);
    ASSERT_TRUE(part);
    EXPECT_EQ(successor_name("B:\\SUB\\NAME.E1E", *part, 2), "B:\\SUB\\NAME.E2E");
    EXPECT_EQ(successor_name("B:\\SUB\\NAME.E1E", *part, 9), "B:\\SUB\\NAME.E9E");

    // Every name form comes back from its first part and that part's time word.
    for (const char* original : {"NAME.EXE", "NAME.AB", "X.TXT"}) {
        const PartName p1 = make_part_name(1, original);
        const auto back = first_part(p1.path, part_time_word(p1.replaced));
        ASSERT_TRUE(back) << original;
        EXPECT_EQ(joined_name(p1.path, *back), original);
    }
    for (const char* original : {"NAME", "NAME.C", "NAME."}) {
        const PartName p1 = make_part_name(1, original);
        const auto back = first_part(p1.path, part_time_word(p1.replaced));
        ASSERT_TRUE(back) << original;
        EXPECT_EQ(joined_name(p1.path, *back), "NAME") << original;
    }
}

struct LineCase {
    std::string text;
    std::int64_t line;
    bool found;
    std::uint64_t offset;
};

TEST(SplitLines, WhereALineBegins) {
    const std::string long_line(300, 'x');
    const LineCase cases[] = {
        {"one\ntwo\nthree\n", 1, true, 0},
        {"one\ntwo\nthree\n", 2, true, 4},
        {"one\ntwo\nthree\n", 3, true, 8},
        // The file ends with line 3: there is no line 4.
        {"one\ntwo\nthree\n", 4, false, 0},
        {"one\ntwo\nthree", 4, false, 0},
        {"one\r\ntwo\r\n", 2, true, 5},
        {"\n\n\nx", 4, true, 3},
        {"", 1, true, 0},
        {"", 2, false, 0},
        // A line longer than one read counts as two.
        {long_line + "\nnext\n", 2, true, 254},
        {long_line + "\nnext\n", 3, true, 301},
        // Ctrl-Z ends a text file.
        {"one\n\x1Atwo\n", 2, false, 0},
    };
    for (const LineCase& c : cases) {
        LineCounter whole(c.line);
        whole.feed(c.text);
        EXPECT_EQ(whole.found(), c.found) << c.line << " in " << c.text.substr(0, 20);
        if (c.found) {
            EXPECT_EQ(whole.offset(), c.offset) << c.line;
        }
        // Fed a byte at a time, the answer is the same.
        LineCounter bytes(c.line);
        for (char ch : c.text) bytes.feed(std::string_view(&ch, 1));
        EXPECT_EQ(bytes.found(), c.found) << c.line;
        if (c.found) {
            EXPECT_EQ(bytes.offset(), c.offset) << c.line;
        }
    }
}

}  // namespace
}  // namespace zefra
