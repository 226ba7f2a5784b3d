/*
 * Checks the window manager against a simulated video buffer. Tests define windows with qw_def and
 * write through qwprint, qwprintf or win_write. They then read back cells to check text,
 * attributes, borders, scrolling, right-edge cuts and the screen restored under a window. Fatal
 * errors arrive as thrown FatalError values with text and exit code, so error paths are checked
 * without ending the process. The last tests build the whole run screen and check which window and
 * attribute each kind of output reaches.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/run_screen.h"
#include "screen/windows.h"
#include "screen_fixture.h"

namespace zefra {
namespace {

using test::FatalError;
using test::row_text;

// qw_def takes number, top row, left column, outer height, outer width and border. The inner area
// lies one cell inside, so height 5 from row 19 leaves rows 20-22.
class WindowsTest : public ::testing::Test, protected test::WindowsFixture {
  protected:
    // The message box of the run screen: inner area rows 20-22, columns 1-78.
    void define_message_box() { windows.qw_def(6, 19, 0, 5, 80, kBorderDouble); }
    // The activity list: inner area rows 2-17, columns 37-78.
    void define_activity() { windows.qw_def(7, 1, 36, 18, 44, kBorderDouble); }
};

// `kept` is how many leading characters of `text`, written at inner `column`, should show on the
// row.
struct CutCase {
    std::string name;
    std::string text;
    int column;
    std::size_t kept;
};

// A `blank` at or past `length` leaves the text without any blank.
std::string text_with_blank_at(std::size_t length, std::size_t blank) {
    std::string text(length, 'x');
    if (blank < length) text[blank] = ' ';
    return text;
}

// From column 30 the 78-column box has 48 places. A blank at index 10 or later within reach ends
// the shown text there. A blank at index 5, or at index 48 (the first place that does not fit), is
// not used, so the cut is hard at 48.
TEST_F(WindowsTest, CutsAtTheRightEdgeAtABlankFromPlaceTenOn) {
    const CutCase cases[] = {
        {"no blank: hard cut at the edge", std::string(60, 'x'), 30, 48},
        {"blank at place 40 within reach", text_with_blank_at(60, 40), 30, 40},
        {"blank only in the first ten places", text_with_blank_at(60, 5), 30, 48},
        {"blank at place 10 is still taken", text_with_blank_at(60, 10), 30, 10},
        {"blank exactly at the first place that does not fit", text_with_blank_at(60, 48), 30, 48},
        {"fits exactly", std::string(48, 'y'), 30, 48},
        {"a line end takes no column", std::string(78, 'z') + "\n", 0, 78},
    };
    for (const CutCase& c : cases) {
        // Each case resets first, because defining window 6 again without a reset is fatal.
        windows.reset_all();
        video.clear(0);
        define_message_box();
        windows.win_write(6, 0, c.column, 0, c.text);
        const std::string shown = row_text(video, 20, 1 + c.column, 78 - c.column);
        const std::string expected =
            c.text.substr(0, c.kept) + std::string(78 - c.column - c.kept, ' ');
        EXPECT_EQ(shown, expected) << c.name;
        // The column advances by the kept count, e.g. 30 + 40 = 70. In the last case it stays at
        // 78, so the trailing line end does not reset it.
        EXPECT_EQ(windows.record(6).column, c.column + static_cast<int>(c.kept)) << c.name;
    }
}

TEST_F(WindowsTest, PrintedLinesFlowAndScrollAtTheBottom) {
    define_activity();
    windows.qwprint(7, "a\n");
    windows.qwprint(7, "b");
    EXPECT_EQ(video.cell(2, 37).ch, 'a');
    EXPECT_EQ(video.cell(3, 37).ch, 'b');

    windows.win_clear(7);
    for (int i = 0; i < 16; ++i) windows.qwprintf(7, "line %d\n", i);
    EXPECT_EQ(row_text(video, 17, 37, 7), "line 15");
    windows.qwprint(7, "next");
    EXPECT_EQ(row_text(video, 2, 37, 6), "line 1");
    EXPECT_EQ(row_text(video, 16, 37, 7), "line 15");
    EXPECT_EQ(row_text(video, 17, 37, 7), "next   ");
    // The scrolled-in row is blank in the normal colour, border untouched.
    EXPECT_EQ(video.cell(17, 77).attr, 0x13);
    EXPECT_EQ(video.cell(17, 79).ch, 0xBA);
}

TEST_F(WindowsTest, ALineEndInsideATextStartsANewRow) {
    define_message_box();
    windows.qwprint(6, "\nError 5 (denied)\nnext");
    EXPECT_EQ(row_text(video, 20, 1, 3), "   ");
    EXPECT_EQ(row_text(video, 21, 1, 16), "Error 5 (denied)");
    EXPECT_EQ(row_text(video, 22, 1, 4), "next");
}

// Ninety characters without a blank do not fit and are cut, not wrapped. The line end still ends
// the row, so the next text starts on row 21.
TEST_F(WindowsTest, ACutLineStillEndsItsRow) {
    define_message_box();
    windows.qwprint(6, std::string(90, 'x') + "\n");
    windows.qwprint(6, "Press any key");
    EXPECT_EQ(row_text(video, 21, 1, 13), "Press any key");
}

// Border-row writes land on screen rows 19 and 23, one column right of the given inner column.
// They leave the text position where "abc" put it.
TEST_F(WindowsTest, BorderRowsTakeTextWithoutMovingThePosition) {
    define_message_box();
    windows.qwprint(6, "abc");
    windows.win_write(6, kRowTopBorder, 3, 0, " ZEFRA A: B: \n");
    windows.win_write(6, kRowBottomBorder, 2, 0, "Page 1");
    EXPECT_EQ(row_text(video, 19, 4, 13), " ZEFRA A: B: ");
    EXPECT_EQ(video.cell(19, 17).ch, 0xCD);  // the line end is not shown
    EXPECT_EQ(row_text(video, 23, 3, 6), "Page 1");
    EXPECT_EQ(windows.record(6).row, 0);
    EXPECT_EQ(windows.record(6).column, 3);
}

// Window 3 sits at row 5, column 10 with outer height 4 and width 6. Its corners are on rows 5 and
// 8 and columns 10 and 15, and its inner area is 4 by 2.
TEST_F(WindowsTest, BordersAreDrawnWithTheBoxCharactersInTheBorderColour) {
    define_message_box();
    windows.qw_def(3, 5, 10, 4, 6, kBorderSingle);
    struct Corner {
        int row, column;
        std::uint8_t ch;
    };
    const Corner corners[] = {{19, 0, 0xC9},  {19, 79, 0xBB}, {23, 79, 0xBC}, {23, 0, 0xC8},
                              {19, 40, 0xCD}, {21, 0, 0xBA},  {5, 10, 0xDA},  {5, 15, 0xBF},
                              {8, 15, 0xD9},  {8, 10, 0xC0},  {5, 12, 0xC4},  {7, 15, 0xB3}};
    for (const Corner& c : corners) {
        EXPECT_EQ(video.cell(c.row, c.column).ch, c.ch) << c.row << "," << c.column;
        EXPECT_EQ(video.cell(c.row, c.column).attr, 0x1F) << c.row << "," << c.column;
    }
    EXPECT_EQ(windows.record(3).inner_width, 4);
    EXPECT_EQ(windows.record(3).inner_height, 2);
    EXPECT_EQ(video.cell(6, 11).attr, 0x13);  // the inner area cleared in the normal colour
}

// The activity list's inner rows are 0-15, so row 17 is two rows below it. Only the over-long
// print exits with code 2; the others use code 1.
TEST_F(WindowsTest, FatalErrorsCarryTheirMessageAndExitCode) {
    define_activity();
    try {
        define_activity();
        FAIL() << "defining twice went through";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.text, "\n qw_def window number 7 not init bef define\n");
        EXPECT_EQ(e.code, 1);
    }
    try {
        windows.qwprint(7, std::string(400, 'q'));
        FAIL() << "a 400-character line went through";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.text.substr(0, 40), "QWPRINTF line > 399 bytes (was 400) --> ");
        EXPECT_EQ(e.code, 2);
    }
    EXPECT_NO_THROW(windows.qwprint(7, std::string(399, 'q')));
    // The row just below the last one scrolls instead of failing.
    EXPECT_NO_THROW(windows.win_write(7, 16, 2, 0, "xy"));
    try {
        windows.win_write(7, 17, 2, 0, "xy");
        FAIL() << "a write below the window went through";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.text,
                  "\nQW window write error, invalid length/position r=17 c=2\n"
                  "winnbr=7 len = 2, line = xy\n");
        EXPECT_EQ(e.code, 1);
    }
}

// set_save_under is called before qw_def. Hiding and closing both give back the saved cells, and
// hiding also hides the cursor. Showing redraws the text and cursor, and closing returns the
// window to kWindowReset.
TEST_F(WindowsTest, ClosingGivesBackTheScreenUnderTheWindow) {
    define_activity();
    windows.qwprint(7, "under");
    const std::vector<platform::Cell> before = video.vid_read_rect(0, 0, 24, 79);
    windows.set_save_under(3);
    windows.qw_def(3, 3, 30, 5, 40, kBorderSingle);
    windows.qwprint(3, "> command");
    windows.win_cursor(3, kCursorUnderline, -1, -1);
    EXPECT_FALSE(video.cursor().hidden());
    windows.win_hide(3);
    EXPECT_EQ(video.vid_read_rect(0, 0, 24, 79), before);
    EXPECT_TRUE(video.cursor().hidden());
    windows.win_show(3);
    EXPECT_EQ(row_text(video, 4, 31, 9), "> command");
    EXPECT_FALSE(video.cursor().hidden());
    windows.win_close(3);
    EXPECT_EQ(video.vid_read_rect(0, 0, 24, 79), before);
    EXPECT_EQ(windows.record(3).state, kWindowReset);
    // Closed windows can be defined again.
    EXPECT_NO_THROW(windows.qw_def(3, 3, 30, 5, 40, kBorderSingle));
}

// The window runs past column 79, so only 80 - 17 = 63 characters show and nothing carries onto
// row 12.
TEST_F(WindowsTest, APickListPastTheLastColumnIsClipped) {
    windows.qw_def(2, 11, 17, 10, 79, kBorderNone);
    windows.win_write(2, 0, 0, 0, std::string(79, 'p'));
    EXPECT_EQ(row_text(video, 11, 17, 63), std::string(63, 'p'));
    EXPECT_EQ(video.cell(12, 0).ch, ' ');
}

struct ModeCase {
    int mode;
    std::uint8_t colour, mono, c2, c3;
};

// Modes -1, 0 and 9 match mode 1 in every column. Each query builds a new buffer and manager,
// because a second set-up on one manager is fatal.
TEST_F(WindowsTest, ModesPickTheirSlotsUnderEveryColourSet) {
    const ModeCase cases[] = {
        {-1, 0x13, 0x07, 0x03, 0x7F}, {0, 0x13, 0x07, 0x03, 0x7F}, {1, 0x13, 0x07, 0x03, 0x7F},
        {2, 0x1B, 0x0F, 0x0B, 0x7E},  {3, 0x1E, 0x07, 0x0E, 0x74}, {4, 0x1F, 0x0F, 0x0F, 0x72},
        {5, 0x70, 0x70, 0x30, 0x0F},  {6, 0x4E, 0x70, 0x70, 0x70}, {7, 0x4F, 0x70, 0x0F, 0x1F},
        {8, 0x30, 0x70, 0x30, 0x30},  {9, 0x13, 0x07, 0x03, 0x7F},
    };
    // The attribute of a mode in window 5 after a kind-1 set-up.
    auto attr = [](bool colour, int set, int mode) {
        platform::VideoBuffer v;
        v.set_colour(colour);
        WindowManager w(v, test::throwing_fatal());
        set_up_screen(w, set, 1);
        return w.win_attr_for_mode(5, mode);
    };
    for (const ModeCase& c : cases) {
        EXPECT_EQ(attr(true, 0, c.mode), c.colour) << "mode " << c.mode;
        EXPECT_EQ(attr(false, 0, c.mode), c.mono) << "mode " << c.mode;
        EXPECT_EQ(attr(true, 2, c.mode), c.c2) << "mode " << c.mode;
        EXPECT_EQ(attr(true, 3, c.mode), c.c3) << "mode " << c.mode;
    }
}

// black_white overrides the colour display. Window 9's normal slot takes 0x07, the same as mode 1
// on a monochrome display, and both bars take 0x70.
TEST_F(WindowsTest, BlackAndWhiteAfterDetectionMakesEveryResetMonochrome) {
    video.set_colour(true);
    CopyOptions options;
    options.black_white = true;
    Screen screen(video, test::throwing_fatal());
    RunScreen run(windows, screen, options);
    run.set_up();
    EXPECT_EQ(windows.slot(9, kSlotNormal), 0x07);
    EXPECT_EQ(video.cell(3, 1).attr, 0x07);   // panel label "  Path:"
    EXPECT_EQ(video.cell(2, 1).attr, 0x70);   // heading bar
    EXPECT_EQ(video.cell(0, 10).attr, 0x70);  // title bar takes mode 5 as normal
}

// The second pass_start text lands on the message box's top border from screen column 4. For
// activity, a true flag gives 0x1B, mode 2's colour value, instead of the normal 0x13.
TEST_F(WindowsTest, TheRunScreenRoutesMessagesActivityAndHighlight) {
    CopyOptions options;
    Screen screen(video, test::throwing_fatal());
    RunScreen run(windows, screen, options);
    run.set_up();
    run.pass_start(" ZEFRA 9.3D", " ZEFRA A:*.* B: ");
    EXPECT_EQ(row_text(video, 0, 0, 11), " ZEFRA 9.3D");
    EXPECT_EQ(row_text(video, 19, 4, 16), " ZEFRA A:*.* B: ");
    run.message("Insert disk\n");
    EXPECT_EQ(row_text(video, 20, 1, 11), "Insert disk");
    EXPECT_EQ(video.cell(20, 1).attr, 0x1B);  // the message box's normal is mode 2
    run.activity("Beginning with file X\n", true);
    run.activity("A.TXT  Copied\n", false);
    EXPECT_EQ(video.cell(2, 37).attr, 0x1B);
    EXPECT_EQ(video.cell(3, 37).attr, 0x13);
    run.clear_messages();
    EXPECT_EQ(row_text(video, 20, 1, 11), std::string(11, ' '));
    // Defining the run screen again without closing it is fatal.
    EXPECT_THROW(set_up_screen(windows, 0, 2), FatalError);
}

}  // namespace
}  // namespace zefra
