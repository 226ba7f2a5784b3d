/*
 * Tests the 80x25 VideoBuffer's scrolling, clipping and cursor state, the colour choice from
 * NO_COLOR and TERM, the renderer that turns a buffer into escape sequences in a StringSink, the
 * attribute-to-SGR mapping, the redraw limiter and the screen save slots. Renderer tests share a
 * fixture that renders once with the cursor hidden and then empties the sink, so each test sees
 * only what its own changes send. Buffer positions count from zero, while cursor moves in the
 * output count from one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "platform/terminal/terminal_render.h"
#include "platform/terminal/video.h"
#include "screen/screen_save.h"
#include "screen_fixture.h"

namespace zefra::platform {
namespace {

// Each case fills column 3 of rows 1-4 with A-D, scrolls the rectangle of rows 1-4 and columns
// 2-6, and reads the column back. Direction 0 moves rows up and 1 moves them down. Zero lines, or
// at least the rectangle's height, blanks it.
TEST(VideoBufferTest, ScrollMovesRowsAndAFullHeightClears) {
    struct Case {
        int lines, direction;
        std::string expected;  // first cell of rows 1-4
    };
    const Case cases[] = {
        {1, 0, "BCD "}, {2, 1, "  AB"}, {0, 0, "    "}, {4, 0, "    "}, {9, 1, "    "},
    };
    for (const Case& c : cases) {
        VideoBuffer v;
        for (int r = 1; r <= 4; ++r) v.put(r, 3, {static_cast<std::uint8_t>('A' + r - 1), 0x07});
        // One line up gives "BCD ": rows 1-3 take B, C and D from the row below, and row 4 is
        // blanked. Two lines down gives "  AB".
        v.vid_scroll(c.lines, 0x1E, 1, 2, 4, 6, c.direction);
        std::string got;
        for (int r = 1; r <= 4; ++r) got += static_cast<char>(v.cell(r, 3).ch);
        EXPECT_EQ(got, c.expected) << "lines " << c.lines << " direction " << c.direction;
        // Only a blanked row 4 carries the fill attribute; in the "  AB" case row 4 holds B.
        if (c.expected.back() == ' ') {
            EXPECT_EQ(v.cell(4, 3).attr, 0x1E);
        }
        EXPECT_EQ(v.cell(0, 3).ch, ' ');
    }
}

TEST(VideoBufferTest, RectanglesAreClippedToTheScreen) {
    VideoBuffer v;
    // Row 30 and column 200 are cut to 24 and 79. Background 0x04 and foreground 0x0F combine as
    // 0x4F.
    v.vid_fill_attr(24, 70, 30, 200, 0x0F, 0x04);
    EXPECT_EQ(v.cell(24, 79).attr, 0x4F);
    EXPECT_EQ(v.cell(23, 79).attr, 0x07);
    // An edge before its opposite is raised to it: one cell.
    EXPECT_EQ(v.vid_read_rect(3, 5, 1, 2).size(), 1u);
    // Only "ab" fits at columns 78-79. With no attribute given, each cell keeps its own.
    v.vid_write_text(0, 78, "abcd", std::nullopt);
    EXPECT_EQ(v.cell(0, 79).ch, 'b');
    EXPECT_EQ(v.cell(0, 79).attr, 0x07);  // own attribute kept
    EXPECT_EQ(v.cell(1, 0).ch, ' ');      // nothing wraps
    // A text over a rectangle fills it row by row.
    v.vid_write_rect(5, 10, 6, 12, "abcdefgh", 0x0E, 0x01);
    // The 3x2 rectangle takes six characters, so "gh" is dropped. Attributes 0x0E and 0x01 combine
    // as 0x1E.
    EXPECT_EQ(test::row_text(v, 5, 10, 3) + test::row_text(v, 6, 10, 3), "abcdef");
    EXPECT_EQ(v.cell(6, 12).attr, 0x1E);
    EXPECT_EQ(v.cell(6, 13).ch, ' ');
}

TEST(VideoBufferTest, CursorHideAndShowKeepTheShape) {
    VideoBuffer v;
    v.cursor_shape(12, 13);
    // Hide and show each return whether the cursor was already in that state: false the first
    // time, true on the repeat.
    EXPECT_FALSE(v.cursor_hide());
    EXPECT_TRUE(v.cursor_hide());
    EXPECT_TRUE(v.cursor().hidden());
    EXPECT_FALSE(v.cursor_show());
    EXPECT_TRUE(v.cursor_show());
    EXPECT_EQ(v.cursor().start, 12);
    EXPECT_EQ(v.cursor().end, 13);
}

TEST(VideoBufferTest, ColourDisplayUnlessNoColorOrADumbTerminal) {
    struct Case {
        std::optional<std::string_view> no_color, term;
        bool colour;
    };
    // A set but empty NO_COLOR keeps colour. A TERM of "dumb" turns it off.
    const Case cases[] = {
        {std::nullopt, "xterm-256color", true},
        {"1", "xterm", false},
        {"", "xterm", true},
        {std::nullopt, "dumb", false},
        {std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colour_display(c.no_color, c.term), c.colour)
            << (c.no_color ? *c.no_color : "(unset)") << " / " << (c.term ? *c.term : "(unset)");
}

class RendererTest : public ::testing::Test {
  protected:
    // Hiding the cursor before the first frame keeps cursor sequences out of the later tests'
    // output.
    RendererTest() {
        video.cursor_hide();
        renderer.render(video);  // the first frame draws everything
        sink.clear();
    }
    VideoBuffer video;
    StringSink sink;
    TerminalRenderer renderer{sink};
};

TEST_F(RendererTest, FirstFrameClearsAndDrawsEveryCell) {
    StringSink first;
    TerminalRenderer fresh(first);
    fresh.render(video);
    // The first frame opens with an SGR reset and an erase of the whole display.
    EXPECT_EQ(first.bytes().find("\x1b[0m\x1b[2J"), 0u);
    EXPECT_NE(first.bytes().find("\x1b[25;1H"), std::string::npos);
    // 25 rows of 80 blank cells give 2000 spaces.
    EXPECT_EQ(std::count(first.bytes().begin(), first.bytes().end(), ' '), 2000);
}

TEST_F(RendererTest, SendsOnlyChangedCellsWithColourAndGlyphs) {
    video.put(2, 3, {0xC9, 0x1F});
    video.put(2, 4, {0xCD, 0x1F});
    video.put(2, 6, {'A', 0x4E});
    // Cell (2,3) becomes the move 3;4, and each byte above 0x7F goes out as a three-byte UTF-8
    // sequence. Column 5 is unchanged, so column 6 needs a second move. 0x4E gets the same SGR as
    // 0xCE below.
    renderer.render(video);
    // The cursor is hidden already; the two neighbours need one move.
    EXPECT_EQ(sink.bytes(),
              "\x1b[3;4H\x1b[0;97;44m\xe2\x95\x94\xe2\x95\x90"
              "\x1b[3;7H\x1b[0;93;41mA");
    sink.clear();
    renderer.render(video);
    EXPECT_EQ(sink.bytes(), "");  // nothing changed, nothing sent
}

TEST_F(RendererTest, ShowsTheCursorWhereAndHowTheVideoHasIt) {
    video.set_cursor_position(5, 10);
    video.cursor_shape(6, 7);
    renderer.render(video);
    // Shape 6-7 is sent as cursor style 4, and then the cursor is shown at row 6, column 11.
    EXPECT_EQ(sink.bytes(), "\x1b[6;11H\x1b[4 q\x1b[?25h");
    sink.clear();
    video.cursor_shape(0, 7);
    renderer.render(video);
    // Only the shape changed, so only its style is sent; shape 0-7 gives style 2.
    EXPECT_EQ(sink.bytes(), "\x1b[2 q");
    // Hidden while cells change, then put back where it belongs.
    sink.clear();
    video.put(0, 0, {'Z', 0x07});
    renderer.render(video);
    EXPECT_EQ(sink.bytes(), "\x1b[?25l\x1b[1;1HZ\x1b[6;11H\x1b[?25h");
}

TEST(SgrTest, ColourAndMonochromeRenditions) {
    struct Case {
        std::uint8_t attr;
        bool colour;
        std::string sgr;
    };
    // In colour, foreground 3 gives 36 and background 1 gives 44. Foreground 15 gives the bright
    // 97, and background 0xC gives 41 as 4 would, so the top bit is dropped. In monochrome, 0x0F
    // gives bold, 0x70 gives reverse, 0x01 gives underline, and 0x1F gives bold with reverse.
    const Case cases[] = {
        {0x13, true, "\x1b[0;36;44m"}, {0x70, true, "\x1b[0;30;47m"}, {0x4F, true, "\x1b[0;97;41m"},
        {0xCE, true, "\x1b[0;93;41m"}, {0x07, false, "\x1b[0m"},      {0x0F, false, "\x1b[0;1m"},
        {0x70, false, "\x1b[0;7m"},    {0x01, false, "\x1b[0;4m"},    {0x1F, false, "\x1b[0;1;7m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sgr_for_attr(c.attr, c.colour), c.sgr)
            << "attr " << int(c.attr) << (c.colour ? " colour" : " mono");
}

TEST_F(RendererTest, ASmallTerminalIsNeverWrittenPastItsEdges) {
    renderer.set_terminal_size(10, 40);
    for (int r = 0; r < 25; ++r) video.vid_write_text(r, 0, std::string(80, 'x'), 0x1F);
    video.set_cursor_position(20, 60);
    video.cursor_show();
    renderer.render(video);
    const std::string& out = sink.bytes();
    const std::regex cup("\x1b\\[(\\d+);(\\d+)H");
    int moves = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), cup); it != std::sregex_iterator();
         ++it) {
        ++moves;
        EXPECT_LE(std::stoi((*it)[1]), 10);
        EXPECT_LE(std::stoi((*it)[2]), 40);
    }
    // The 40 visible cells of each row lie side by side, so one move starts each of the 10 rows,
    // and 10 times 40 gives 400 characters.
    EXPECT_EQ(moves, 10);  // one per row
    EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 400);
    EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);  // the cursor is off the terminal
    // Grown back: everything is drawn again.
    sink.clear();
    renderer.set_terminal_size(25, 80);
    renderer.render(video);
    // After the resize, all 2000 cells are sent again, including the 400 already on screen.
    EXPECT_EQ(std::count(sink.bytes().begin(), sink.bytes().end(), 'x'), 2000);
}

TEST(RefreshLimiterTest, LetsOneRedrawThroughPerInterval) {
    RefreshLimiter limiter(std::chrono::milliseconds(50));
    const auto t0 = RefreshLimiter::Clock::time_point{} + std::chrono::seconds(100);
    // A call is due only once 50 ms have passed since the last due call, so +49 is refused and +50
    // is accepted.
    EXPECT_TRUE(limiter.due(t0));
    EXPECT_FALSE(limiter.due(t0 + std::chrono::milliseconds(10)));
    EXPECT_FALSE(limiter.due(t0 + std::chrono::milliseconds(49)));
    EXPECT_TRUE(limiter.due(t0 + std::chrono::milliseconds(50)));
    limiter.mark(t0 + std::chrono::milliseconds(200));  // a forced redraw
    // A redraw is recorded at +200 without asking, so +220 comes only 20 ms later and is refused.
    EXPECT_FALSE(limiter.due(t0 + std::chrono::milliseconds(220)));
}

TEST(ScreenSaveTest, RestoringGivesBackCellsCursorAndTerminalOnce) {
    VideoBuffer v;
    v.vid_write_text(3, 0, "C:\\>dir", 0x07);
    v.set_cursor_position(4, 4);
    v.cursor_shape(6, 7);
    const std::vector<Cell> before = v.vid_read_rect(0, 0, 24, 79);
    std::vector<bool> taken;
    // The callback collects each bool it is passed; one save and one restore give true, then
    // false.
    Screen screen(v, test::throwing_fatal(), [&](bool take) { taken.push_back(take); });
    screen.save_screen(kSlotDosScreen);
    v.clear(0x13);
    v.cursor_hide();
    v.set_cursor_position(0, 0);
    screen.restore_screen(kSlotDosScreen);
    EXPECT_EQ(v.vid_read_rect(0, 0, 24, 79), before);
    EXPECT_EQ(v.cursor().row, 4);
    EXPECT_EQ(v.cursor().column, 4);
    EXPECT_FALSE(v.cursor().hidden());
    EXPECT_EQ(v.cursor().start, 6);
    EXPECT_EQ(taken, (std::vector<bool>{true, false}));
    // A second restore changes nothing.
    v.vid_write_text(0, 0, "after", 0x07);
    // The slot gives nothing back now: the cell written since stays, and the callback is not
    // called again.
    screen.restore_screen(kSlotDosScreen);
    EXPECT_EQ(v.cell(0, 0).ch, 'a');
    EXPECT_EQ(taken.size(), 2u);
}

TEST(ScreenSaveTest, TheCommandBoxSlotKeepsShapeAndAttributeApart) {
    VideoBuffer v;
    Screen screen(v, test::throwing_fatal());
    screen.set_text_attribute(0x1E);
    v.cursor_shape(0, 7);
    screen.save_screen(kSlotCommandBox);
    screen.set_text_attribute(0x07);
    v.cursor_shape(0x26, 7);
    // The shape and the text attribute saved in this slot come back through separate calls.
    screen.restore_cursor_shape(kSlotCommandBox);
    screen.restore_text_attribute(kSlotCommandBox);
    EXPECT_EQ(v.cursor().start, 0);
    EXPECT_EQ(screen.text_attribute(), 0x1E);
    screen.restore_cursor_shape(kSlotDosScreen);  // empty slot: nothing
    EXPECT_EQ(v.cursor().start, 0);
}

}  // namespace
}  // namespace zefra::platform
