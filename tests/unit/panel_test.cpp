/*
 * Paints layout strings, numbers and status fields into the run screen's panel window, then reads
 * characters and attributes back from the fixture's video memory. A layout begins with a two-digit
 * row and column, where 99 keeps the current one, followed by text in which marker characters
 * switch the colour mode. The fixture pre-fills the inner area so that cells a layout skips can be
 * told apart. modes() maps each cell's attribute back to the mode that gives it.
 */
#include "screen/panel.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/run_screen.h"
#include "screen_fixture.h"

namespace zefra {
namespace {

// Window 9 of the run screen: inner area rows 2-17, columns 1-34. Its cells
// start as '~' in attribute 0 so untouched cells show.
class PanelTest : public ::testing::Test, protected test::WindowsFixture {
  protected:
    // Defines window 9 with a double border, then fills every inner cell, so any cell a call
    // leaves alone keeps '~' and attribute 0.
    PanelTest() {
        windows.qw_def(kPanelWindow, 1, 0, 18, 36, kBorderDouble);
        for (int r = 2; r <= 17; ++r) video.vid_write_text(r, 1, std::string(34, '~'), 0x00);
    }
    // Characters of an inner row.
    std::string text(int row) const { return test::row_text(video, row + 2, 1, 34); }
    // The mode of each cell of an inner row as a digit ('.' untouched).
    std::string modes(int row) const {
        std::string out;
        for (int c = 1; c <= 34; ++c) {
            const std::uint8_t attr = video.cell(row + 2, c).attr;
            char m = '.';
            // Modes are tried from 7 down so that, where two modes share an attribute, the lowest
            // wins; attribute 0, the fill, stays '.'.
            for (int mode = 7; mode >= 0 && attr != 0; --mode)
                if (windows.win_attr_for_mode(kPanelWindow, mode) == attr)
                    m = static_cast<char>('0' + mode);
            out += m;
        }
        return out;
    }
};

struct LayoutCase {
    std::string layout;
    int row;
    std::string text;   // the row's first characters
    std::string modes;  // their modes; '.' untouched
};

// In these cases '%' gives mode 2, '!' 3, '|' 4, '^' 5, '@' 6 and '[' 7, each marker leaving its
// own cell untouched, while '+' takes no cell. A backtick shows as a blank, and the markers after
// it show as plain characters. In '0733%>' the marker sits at column 33 and '>' lands in mode 2 at
// the last inner column.
TEST_F(PanelTest, SegmentsTakeTheModeOfTheCharacterBeforeThem) {
    // Modes 0 and 1 share a colour; 0 is shown for both.
    const LayoutCase cases[] = {
        {"0100+  Path:", 1, "  Path:~", "0000000."},
        {"0203!Copy Profile|===>%________", 2, "~~~Copy Profile~===>~________~",
         "...333333333333.4444.22222222."},
        {"0300Plain%x", 3, "Plain~x~", "00000.2."},
        {"0400+a%%b", 4, "a~~b~", "0..2."},
        {"0500+a`!%+@[]^|", 5, "a !%+@[]^|~", "0000000000."},
        {"0600^x@y[z]w", 6, "x~y~z~w~", "5.6.7.7."},
        {"0733%>", 7, std::string(33, '~') + ">", std::string(33, '.') + "2"},
    };
    for (const LayoutCase& c : cases) {
        put_layout(windows, kPanelWindow, c.layout);
        EXPECT_EQ(text(c.row).substr(0, c.text.size()), c.text) << c.layout;
        EXPECT_EQ(modes(c.row).substr(0, c.modes.size()), c.modes) << c.layout;
    }
}

TEST_F(PanelTest, NinetyNineKeepsTheCurrentRowOrColumn) {
    // Row 3, column 5 becomes the position that a 99 row or column keeps.
    windows.set_position(kPanelWindow, 3, 5);
    put_layout(windows, kPanelWindow, "9999%ab");
    EXPECT_EQ(text(3).substr(5, 3), "ab~");
    put_layout(windows, kPanelWindow, "0499%cd");  // column 7, where "ab" ended
    EXPECT_EQ(text(4).substr(6, 4), "~cd~");
    put_layout(windows, kPanelWindow, "9902%ef");
    EXPECT_EQ(text(4).substr(2, 2), "ef");
}

// A path appended through put_layout_text still has its '!' and '%' read as markers, each one
// leaving its cell untouched.
TEST_F(PanelTest, ModeCharactersInAnAppendedPathTakeEffect) {
    put_layout_text(windows, kPanelWindow, "0109%", "C:\\A!B%C");
    EXPECT_EQ(text(1).substr(9, 8), "C:\\A~B~C");
    EXPECT_EQ(modes(1).substr(9, 8), "2222.3.2");
}

TEST_F(PanelTest, TextIsCutToTheRoomLeftAtItsStart) {
    StatusPanel panel(windows);
    panel.source_path(std::string(40, 'P'));
    // The path starts at inner column 9, which leaves 34 - 9 = 25 cells. A 40-character path
    // therefore shows only its first 25, and the right border at screen column 35 is not
    // overwritten.
    EXPECT_EQ(text(1).substr(9), std::string(25, 'P'));
    EXPECT_EQ(video.cell(3, 35).ch, 0xBA);  // the border stays
    // A segment after the first is cut to the same room, then at the edge.
    put_layout(windows, kPanelWindow, "1230%abc%defgh");
    EXPECT_EQ(text(12).substr(30), "abc~");
}

TEST_F(PanelTest, NumbersAreRightAlignedAndScaledWhenTooWide) {
    struct Case {
        std::int64_t value;
        int width;
        std::string shown;
    };
    // Values are right-aligned in the width. A value too wide is divided by 1024 with a K suffix,
    // and divided again with M if it is still too wide. So 1234567 / 1024 = 1205 fits six cells as
    // ' 1205K', while 5368709120 / 1024 = 5242880 needs seven and becomes 5120M. 12345678901 fits
    // width 11 unscaled.
    const Case longs[] = {{1234567, 6, " 1205K"},
                          {2147483648LL, 8, "2097152K"},
                          {5368709120LL, 6, " 5120M"},
                          {0, 6, "     0"},
                          {-42, 4, " -42"},
                          {12345678901LL, 11, "12345678901"},
                          {5, 1, "5"}};
    for (const Case& c : longs) {
        put_layout_long(windows, kPanelWindow, "0300%", c.width, c.value);
        EXPECT_EQ(text(3).substr(0, c.shown.size()), c.shown) << c.value << " in " << c.width;
    }
    put_layout_int(windows, kPanelWindow, "1223%", 3, 5);
    EXPECT_EQ(text(12).substr(23, 3), "  5");
    // The int form does not scale: 1234 in width 3 is written in full across four cells.
    put_layout_int(windows, kPanelWindow, "1223%", 3, 1234);
    EXPECT_EQ(text(12).substr(23, 4), "1234");
}

TEST_F(PanelTest, FieldsLandWhereThePanelShowsThem) {
    StatusPanel panel(windows);
    // The count is grouped with commas and padded with blanks across the rest of the row.
    panel.chars_done(1234567);
    EXPECT_EQ(text(14).substr(12), "     1,234,567        ");
    panel.elapsed(125);
    EXPECT_EQ(text(11).substr(24, 6), " 2:05~");
    EXPECT_EQ(modes(11).substr(24, 5), "55555");
    // The date word (14<<9)|(8<<5)|5 is 5 August 1994, and the time word for 13:05 shows as 1:05p.
    panel.file_date_time(static_cast<std::uint16_t>((14 << 9) | (8 << 5) | 5),
                         static_cast<std::uint16_t>(13 << 11 | 5 << 5));
    EXPECT_EQ(text(4).substr(14, 16), " 5AUG94 /  1:05p");
    // Marker characters in a file name are shown as written rather than taken as mode switches.
    panel.source_file("NAME%!.TXT");
    EXPECT_EQ(text(2).substr(9, 16), "NAME%!.TXT      ");
    // 0x21 sets the read-only bit 0x01 and the archive bit 0x20.
    panel.attributes(0x21);
    EXPECT_EQ(text(5).substr(14, 4), "R--A");
    panel.test_banner();
    EXPECT_EQ(text(0).substr(13, 20), "***** TEST *****~~~~");
    EXPECT_EQ(modes(0).substr(13, 16), std::string(16, '6'));
}

TEST(PanelTextTest, ElapsedTimeAndAttributes) {
    const std::pair<std::uint16_t, std::string> times[] = {
        {0, " 0:00"}, {75, " 1:15"}, {600, "10:00"}, {65535, "1092:15"}};
    // Seconds become minutes:seconds with no hour field, so 65535 is 1092 minutes and 15 seconds.
    for (const auto& [seconds, shown] : times) EXPECT_EQ(elapsed_text(seconds), shown) << seconds;
    const std::pair<std::uint8_t, std::string> attrs[] = {{0x00, "----"}, {0x01, "R---"},
                                                          {0x02, "-H--"}, {0x04, "--S-"},
                                                          {0x20, "---A"}, {0x27, "RHSA"}};
    for (const auto& [attr, shown] : attrs) EXPECT_EQ(attribute_text(attr), shown) << int(attr);
}

// Setting up the screen writes the heading labels into the panel, with the Source heading padded
// with blanks to all 34 inner columns.
TEST(PanelLabelsTest, LabelsPaintTheHeadingBarsAcrossThePanel) {
    test::WindowsFixture f;
    set_up_screen(f.windows, 0, 1);
    set_up_screen(f.windows, 0, 2);
    EXPECT_EQ(test::row_text(f.video, 2, 1, 34), "Source --" + std::string(25, ' '));
    EXPECT_EQ(f.video.cell(2, 34).attr, 0x70);
    EXPECT_EQ(test::row_text(f.video, 13, 1, 34).substr(0, 20), "Processed - Time==> ");
    EXPECT_EQ(test::row_text(f.video, 17, 1, 12), "  Freespace:");
    EXPECT_EQ(f.video.cell(17, 1).attr, 0x13);
}

}  // namespace
}  // namespace zefra
