/*
 * Tests the help data and its viewer. help_text is a list of lines ending in "~~", and help_pages
 * splits it into twelve pages. lay_out_help_page turns each page into HelpLines, handling "["
 * format codes and indenting each line. HelpFixture runs HelpViewer on the test screen with
 * scripted keys and records the page indicator at each key read. The viewer tests cover paging and
 * wrap-around, exact screen restoration on Esc, the frame and colours, the X key that leaves the
 * help up, calls from a prompt, and the plain-text export.
 */
#include "menu/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "options/copy_options.h"
#include "screen/run_screen.h"
#include "screen_fixture.h"
#include "scripted_keys.h"

namespace zefra {
namespace {

using namespace test;
using platform::kBiosDown;
using platform::kBiosEnd;
using platform::kBiosEnter;
using platform::kBiosEsc;
using platform::kBiosHome;
using platform::kBiosLeft;
using platform::kBiosPgDn;
using platform::kBiosPgUp;
using platform::kBiosRight;
using platform::kBiosUp;

// Pages keep their raw format codes, so the first line of each still begins with "[c".
TEST(HelpText, TwelvePagesWithTheirFirstAndLastLines) {
    const std::vector<HelpPage> pages = help_pages(help_text());
    ASSERT_EQ(pages.size(), 12u);
    const struct {
        std::size_t lines;
        const char* first;
        const char* last;
    } expected[] = {
        {20, "[cZEFRA Menu Processing", "<Enter> to use an existing name."},
        {21, "[cQUICK Summary of most ZEFRA parameters",
         "/D2 Erase 2nd-n dsk   /P Pause between file   /WT Wait for disks"},
        {18, "[cZEFRA moves files between disks and directories. Use like DOS COPY.",
         "      to_file    =  If missing, the current directory is assumed"},
        {21, "[cAdvanced command parameter options --", "/DD=copy files if the Date is Different"},
        {21, "[cCommand parameter options  (continued) --",
         "/IFP:pathname = Process only if file is present in specified pathname"},
        {18, "[cCommand parameter options  (continued) --",
         "/NP= Do not pause before each file processed. If /P envir. set."},
        {18, "[cCommand parameter options  (continued) --",
         "/SO  Move in file date sequence.  Oldest first. (time ignored)"},
        {19, "[cCommand parameter options  (continued) --",
         "/X = Move the files.  Erase from source location after move"},
        {9, "[cSpecification of command parameters in the DOS environment. ", " "},
        {16, "[cExamples:", "  ===> ZEFRA *.BAK B:*.SAV /S"},
        {20, "[c***  Split file processing  ***",
         "ZEFRA -->  ZEFRA A:\\FILENAME.E1E,A:\\FILENAME.E2E C:\\FILENAME.EXE /AP"},
        {21, "[cExclude file specifications", "  program field is blank."},
    };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(pages[i].size(), expected[i].lines);
        EXPECT_EQ(pages[i].front(), expected[i].first);
        EXPECT_EQ(pages[i].back(), expected[i].last);
    }
    // The text's last line is the "~~" end marker.
    EXPECT_EQ(help_text().back(), "~~");
}

TEST(HelpText, ExactLinesThatAreEasyToGetWrong) {
    const std::vector<std::string_view>& text = help_text();
    // Each line must match a whole stored line exactly, trailing blanks and backslashes included.
    for (const char* line : {
             "/AF= Suppress \"is this dir or filename\" and assume filename",
             "                                          [=space ]=\\        }=/",
             "  ===> ZEFRA \\UT \\NEWUT/U",
             "/DR or /DR:x  Scan multiple input drives. x=drive letters. /S assumed. ",
             "      qualification may be enhanced - ",
             "  The Last Access Date and Program fields are special DOS file fields",
         }) {
        EXPECT_NE(std::find(text.begin(), text.end(), line), text.end()) << line;
    }
}

// Every page fits the text window, and nothing could be read as a format.
TEST(HelpText, PagesFitTheWindow) {
    for (const HelpPage& page : help_pages(help_text())) {
        const std::vector<HelpLine> lines = lay_out_help_page(page);
        // After layout, a page may have at most 21 lines and each line at most 78 characters.
        EXPECT_LE(lines.size(), 21u) << page.front();
        for (const HelpLine& line : lines) EXPECT_LE(line.text.size(), 78u) << line.text;
    }
    // No raw line may contain '%', because the line would not be printed as plain text if read as
    // a format.
    for (std::string_view line : help_text())
        EXPECT_EQ(line.find('%'), std::string_view::npos) << line;
}

// Lets gtest print a HelpLine in failure messages. It is found by argument-dependent lookup and
// called only by gtest.
[[maybe_unused]] void PrintTo(const HelpLine& line, std::ostream* os) {
    *os << "{\"" << line.text << "\", mode " << line.mode << "}";
}

// Plain lines are indented by (78 - longest plain line) / 2, so 4 characters gives 37 spaces and 2
// gives 38. Lines starting with "[" do not count toward that longest line. "[c" lines are centred
// on their own: 5 characters get 36 spaces and 70 get 3. "[b" gives a 72-character bar with 2
// spaces. "[w" text is shown in mode 2 with the page indent. Lines of 78 characters or more get no
// indent.
TEST(HelpLayout, FormatCodesAndIndent) {
    // The 72-character bar that "[b" is expected to expand to.
    const std::string bar(72, '\xDF');
    const std::string a78(78, 'a'), a80(80, 'a'), c80 = "[c" + std::string(80, 'c'),
                                                  c70 = "[c" + std::string(70, 'c');
    const struct {
        const char* name;
        HelpPage page;
        std::vector<HelpLine> expected;
    } cases[] = {
        {"indent from the longest plain line",
         {"[cTITLE", "abcd", "ab"},
         {{std::string(36, ' ') + "TITLE", 1},
          {std::string(37, ' ') + "abcd", 1},
          {std::string(37, ' ') + "ab", 1}}},
        {"bar centred", {"[b", "x"}, {{"  " + bar, 1}, {std::string(38, ' ') + "x", 1}}},
        {"[w in mode 2 with the page indent",
         {"[wWIDE", "1234"},
         {{std::string(37, ' ') + "WIDE", 2}, {std::string(37, ' ') + "1234", 1}}},
        {"78 characters: no indent", {a78, "b"}, {{a78, 1}, {"b", 1}}},
        {"longer than 78: no indent", {a80, c80}, {{a80, 1}, {std::string(80, 'c'), 1}}},
        {"[ lines do not count for the indent",
         {c70, "ab"},
         {{std::string(3, ' ') + std::string(70, 'c'), 1}, {std::string(38, ' ') + "ab", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lay_out_help_page(c.page), c.expected);
    }
}

// The viewer on an 80x25 screen with scripted keys; at every key wait the
// page indicator on window 1's bottom border is noted.
struct HelpFixture {
    WindowsFixture screen;
    CopyOptions options;
    ScriptedKeys script;
    Keys keys{options};
    HelpViewer help{screen.windows, keys};
    // The indicator text seen at each key read, in order. The first entry is the page shown before
    // any key.
    std::vector<std::string> indicators;

    HelpFixture() {
        keys.set_io(script.io());
        script.on_read = [this] { indicators.push_back(indicator()); };
    }
    // The indicator as shown: " HELP %2d of %2d " at column 61 of row 23.
    std::string indicator() const { return row_text(screen.video, 23, 61, 15); }
    // Gives every cell a character and an attribute tied to its position, so a wrong restore
    // cannot go unnoticed.
    void fill_screen() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                screen.video.put(
                    r, c,
                    {static_cast<std::uint8_t>('A' + (r + c) % 26), static_cast<std::uint8_t>(r)});
    }
    // Every cell of the 25 by 80 screen, for before-and-after comparison.
    std::vector<platform::Cell> cells() const { return screen.video.vid_read_rect(0, 0, 24, 79); }
};

// The expected indicator for a page out of twelve; 20 bytes fit its 16 characters and the
// terminator.
std::string page_label(int page) {
    char text[20];
    std::snprintf(text, sizeof text, " HELP %2d of 12 ", page);
    return text;
}

// PgUp on page 1 wraps to 12, and PgDn on 12 wraps to 1. Enter, space, Down and Right go forward;
// Up and Left go back; Home jumps to 1 and End to 12. Every read is recorded, including the read
// of the dropped key and of Esc.
TEST(HelpViewer, PagingKeys) {
    const struct {
        std::vector<std::uint16_t> keys;
        std::vector<int> pages;  // the page shown at each key wait, Esc's included
    } cases[] = {
        {{kBiosPgUp}, {1, 12}},
        {{kBiosPgDn, kBiosPgDn}, {1, 2, 3}},
        {{kBiosEnter, ' ', kBiosDown, kBiosRight}, {1, 2, 3, 4, 5}},
        {{kBiosEnd, kBiosPgDn}, {1, 12, 1}},
        {{kBiosEnd, kBiosUp, kBiosLeft, kBiosHome}, {1, 12, 11, 10, 1}},
        // Any other key: a beep, and the next key is dropped.
        {{'q', kBiosPgDn, kBiosPgDn}, {1, 1, 1, 2}},
    };
    for (const auto& c : cases) {
        HelpFixture f;
        f.script.add(c.keys);
        f.script.add({kBiosEsc});
        // Esc ends the viewer with 0.
        EXPECT_EQ(f.help.show_help(), 0);
        std::vector<std::string> expected;
        for (int page : c.pages) expected.push_back(page_label(page));
        EXPECT_EQ(f.indicators, expected) << describe_keys(c.keys);
    }
}

TEST(HelpViewer, OtherKeyBeepsOnce) {
    HelpFixture f;
    f.script.add({'q', kBiosPgDn, kBiosEsc});
    f.help.show_help();
    EXPECT_EQ(f.script.bells, 1);
}

// After Esc every cell must match the filled screen exactly, and the viewer no longer reports
// itself as showing.
TEST(HelpViewer, EscRestoresTheScreenExactly) {
    HelpFixture f;
    f.fill_screen();
    f.screen.video.set_cursor_position(5, 7);
    const auto before = f.cells();
    f.script.add({kBiosPgDn, kBiosEsc});
    EXPECT_EQ(f.help.show_help(), 0);
    EXPECT_EQ(f.cells(), before);
    EXPECT_FALSE(f.help.showing());
}

// The only read is Esc's, so rows holds the screen exactly as first drawn. Row 24 is the legend
// padded with 5 blanks to 80 columns. Row 2 centres the 21-character title in the 78 columns
// between the 0xBA border characters, with 28 blanks before it and 29 after.
TEST(HelpViewer, FrameTitleLegendAndFirstPage) {
    HelpFixture f;
    std::vector<std::string> rows;
    f.script.on_read = [&] {
        for (int r = 0; r < 25; ++r) rows.push_back(row_text(f.screen.video, r, 0, 80));
    };
    f.script.add({kBiosEsc});
    f.help.show_help();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_NE(rows[0].find("ZEFRA"), std::string::npos);
    EXPECT_NE(rows[0].find("9.3D"), std::string::npos);
    EXPECT_EQ(rows[24], std::string(kHelpLegend) + std::string(80 - 75, ' '));
    EXPECT_EQ(rows[2], std::string(1, '\xBA') + std::string(28, ' ') + "ZEFRA Menu Processing" +
                           std::string(29, ' ') + '\xBA');
    // Page 1's indent: (78 - 72) / 2 for its longest line.
    EXPECT_EQ(rows[4].substr(1, 72),
              "   ZEFRA menus provide parameter help at the bottom of the menu for each");
    EXPECT_TRUE(f.screen.video.cursor().hidden());
}

// The frame attribute is taken from the bottom-right cell and the text attribute from the help
// window's normal slot, each checked for colour and for monochrome.
TEST(HelpViewer, ColoursOnColourAndMonochromeDisplays) {
    for (bool colour : {true, false}) {
        HelpFixture f;
        f.screen.video.set_colour(colour);
        std::uint8_t frame = 0, text = 0;
        f.script.on_read = [&] {
            frame = f.screen.video.cell(24, 79).attr;
            text = f.screen.windows.slot(kWindowHelpText, kSlotNormal);
        };
        f.script.add({kBiosEsc});
        f.help.show_help();
        EXPECT_EQ(frame, colour ? 0x7F : 0x70) << colour;
        EXPECT_EQ(text, colour ? 0x4E : 0x07) << colour;
    }
}

// X in either case returns 1 and leaves the help on screen: the legend row is blanked, page 2
// stays shown, the cursor is on row 23, and screen_text holds that page's text.
TEST(HelpViewer, XLeavesTheHelpUp) {
    for (char x : {'X', 'x'}) {
        HelpFixture f;
        f.script.add({kBiosPgDn, static_cast<std::uint16_t>(x)});
        EXPECT_EQ(f.help.show_help(), 1);
        EXPECT_EQ(row_text(f.screen.video, 24, 0, 80), std::string(80, ' '));
        EXPECT_EQ(f.indicator(), page_label(2));
        EXPECT_EQ(f.screen.video.cursor().row, 23);
        EXPECT_NE(f.help.screen_text().find("QUICK Summary of most ZEFRA parameters"),
                  std::string::npos);
    }
}

// When called from a prompt, X acts like Esc: the result is 0, the screen is restored, and the
// legend is cut to its first 48 characters. It stays cut even after the flag is cleared.
TEST(HelpViewer, CalledFromAPromptAlwaysRestoresAndDropsX) {
    HelpFixture f;
    f.fill_screen();
    const auto before = f.cells();
    std::string legend;
    f.script.on_read = [&] { legend = row_text(f.screen.video, 24, 0, 80); };
    f.help.set_called_from_prompt(true);
    f.script.add({'X'});
    EXPECT_EQ(f.help.show_help(), 0);
    EXPECT_EQ(f.cells(), before);
    EXPECT_EQ(legend, std::string(kHelpLegend).substr(0, 48) + std::string(32, ' '));
    // The legend stays short for the rest of the run.
    f.help.set_called_from_prompt(false);
    f.script.add({kBiosEsc});
    f.help.show_help();
    EXPECT_EQ(legend, std::string(kHelpLegend).substr(0, 48) + std::string(32, ' '));
}

// The plain text must hold lines from every page but none of the "[c" codes or '~' markers.
TEST(HelpViewer, PlainTextHoldsEveryPage) {
    const std::string text = help_plain_text();
    for (const char* line : {"ZEFRA Menu Processing", "QUICK Summary of most ZEFRA parameters",
                             "         SET ZEFRA=/WH", "  ===> ZEFRA *.BAK B:*.SAV /S",
                             "Last Access Date and Program"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("[c"), std::string::npos);
    EXPECT_EQ(text.find('~'), std::string::npos);
}

}  // namespace
}  // namespace zefra
