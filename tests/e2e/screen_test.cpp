// The full-screen mode as the user sees it on a terminal: the run screen,
// questions in the message box, the final key, help and the DOS-command box
// over the run screen, and the user's own screen given back on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <regex>

#include "pty_terminal.h"

namespace zefra::test {
namespace {

// Inner areas of the run screen's windows, in screen rows and columns.
constexpr int kPanelTop = 2, kPanelLeft = 1;         // window 9
// Window 7's text runs from column 37; activity_line reads 42 cells from there, so each line
// covers columns 37 to 78.
constexpr int kActivityTop = 2, kActivityLeft = 37;  // window 7
// Window 6's text starts on row 20, and message_line reads 78 cells from column 1. Its third line,
// row 22, holds the final key prompt that at_final_key looks for.
constexpr int kMessageTop = 20, kMessageLeft = 1;    // window 6
// The command is echoed on this row. The first test reads it from column 0, border included. The
// pause test reads from column 4, the cell after "╔═══".
constexpr int kMessageBorder = 19;                   // its top border

// The leading spaces are part of the text: at_final_key matches it cell for cell from column 1,
// and the summary checks pad it to 78.
const std::string kPressAnyKey = "                *******   Press any key to end   *******";

// xterm's keys.
constexpr std::string_view kF1 = "\x1bOP";
// F3 opens the DOS-command box over the run screen.
constexpr std::string_view kF3 = "\x1bOR";
// On help's first page, PgUp goes to the last page (1 of 12 to 12 of 12), as the help test checks.
constexpr std::string_view kPgUp = "\x1b[5~";
// Home takes help back to its first page.
constexpr std::string_view kHome = "\x1b[H";
// A lone ESC byte closes both the help viewer and the command box.
constexpr std::string_view kEsc = "\x1b";

// The cells a text takes: one per character.
int cells_of(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which is one per code
    // point. For example, "╔═══" is 12 bytes but 4 cells.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    }));
}

// An expected text, placed relative to the panel's inner top-left corner.
struct Place {
    int row, column;
    std::string text;
};

// Reads exactly as many cells as the expected text has, so anything to its right on that row is
// not compared.
std::string panel_text(const PtyTerminal& t, const Place& p) {
    return t.text_at(kPanelTop + p.row, kPanelLeft + p.column, cells_of(p.text));
}

std::string activity_line(const PtyTerminal& t, int line) {
    return t.text_at(kActivityTop + line, kActivityLeft, 42);
}

// Covers columns 1 to 78, the full inner width of the message box on an 80-column screen.
std::string message_line(const PtyTerminal& t, int line) {
    return t.text_at(kMessageTop + line, kMessageLeft, 78);
}

// Pads with spaces, or truncates, to the width read from the screen, so blank trailing cells must
// match too.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// Every cell's text and colours, to tell a restored screen from a changed one.
std::string cells(const PtyTerminal& t) {
    // Each cell adds its text plus two letters for foreground and background. The +2 shifts colour
    // values so that -2 maps to 'A'. A newline after each row keeps text that moves between rows
    // from comparing equal.
    std::string out;
    for (int r = 0; r < t.rows(); ++r) {
        for (int c = 0; c < t.columns(); ++c) {
            const CellColour colour = t.colour_at(r, c);
            out += t.text_at(r, c, 1) + char('A' + colour.fg + 2) + char('A' + colour.bg + 2);
        }
        out += '\n';
    }
    return out;
}

// True once the prompt stands on screen row 22 (kMessageTop + 2) from column 1; only then is the
// run screen complete.
PtyTerminal::Predicate at_final_key() {
    return text_at_is(kMessageTop + 2, kMessageLeft, kPressAnyKey);
}

// Two small files with known dates in C:\SRC, an empty D:.
class ScreenRun : public ::testing::Test {
  protected:
    // A.TXT has 6 bytes and B.TXT has 7, both dated 5 Aug 1994 at 13:05. These give the panel's
    // "5AUG94 /  1:05p", total 13 and free of ambiguity. The member box is built before this body
    // runs, so the files go into this test's own sandbox.
    ScreenRun() {
        box.write('C', "SRC/A.TXT", "hello\n");
        box.write('C', "SRC/B.TXT", "world!!");
        box.set_mtime('C', "SRC/A.TXT", 1994, 8, 5, 13, 5);
        box.set_mtime('C', "SRC/B.TXT", 1994, 8, 5, 13, 5);
    }

    // Starts a copy of both files to D:\ with extra switches.
    void start(PtyTerminal& term, std::vector<std::string> switches = {},
               const std::string& prelude = "") {
        // Switches go after source and target. The prelude goes to PtyTerminal::start unchanged;
        // these tests use it to print a marker that the run screen must cover and then give back.
        std::vector<std::string> args = {"C:\\SRC\\*.*", "D:\\"};
        args.insert(args.end(), switches.begin(), switches.end());
        term.start(args, prelude);
    }

    // Ends the run at its final key and checks the terminal is the user's again.
    void end_with_key(PtyTerminal& term, int expected_exit = 0) {
        // Any key ends the run at its final key. After that the exit status, the normal screen, a
        // visible cursor and line mode must all be back.
        term.send_keys("x");
        EXPECT_EQ(term.exit_status(), expected_exit) << term.screen();
        EXPECT_FALSE(term.alt_screen_active());
        EXPECT_TRUE(term.cursor_visible());
        EXPECT_TRUE(term.line_mode());
    }

    // A fresh sandbox for each test, so no test sees another's D: drive.
    Sandbox box;
};

TEST_F(ScreenRun, PanelActivityAndSummaryStandWhereTheyBelong) {
    PtyTerminal term(box);
    start(term);
    // Nothing is read before the final key, so the screen checked is the finished one.
    ASSERT_TRUE(term.wait_for(at_final_key())) << term.screen();

    EXPECT_NE(term.row(0).find("ZEFRA"), std::string::npos) << term.screen();
    EXPECT_NE(term.row(0).find("9.3D"), std::string::npos) << term.screen();
    // Labels and the fields of the last file and the totals.
    const Place panel[] = {
        {0, 0, "Source --                         "},
        {1, 0, "  Path:  C:\\SRC\\                  "},
        {2, 0, "  File:  B.TXT           "},
        {3, 0, "  Size:         7         7"},
        {4, 0, "  Date/Time:   5AUG94 /  1:05p"},
        {5, 0, "  Attributes: ---A"},
        {6, 0, "Total Fi/Ch:     2             13"},
        {7, 0, "Destination --                    "},
        {8, 0, "  Path:  D:\\                      "},
        {9, 0, "  File:  B.TXT           "},
        {11, 0, "Processed - Time==>      0:0"},
        {12, 0, "  Disks:                 1"},
        {13, 0, "  Files:                 2"},
        {14, 0, "  Characters            13        "},
        {15, 0, "  Freespace:"},
    };
    for (const Place& p : panel) {
        EXPECT_EQ(panel_text(term, p), p.text) << "panel row " << p.row << "\n" << term.screen();
    }
    // Free space of the target with separators, right-aligned in 14 columns.
    const std::string free_space = term.text_at(kPanelTop + 15, kPanelLeft + 12, 14);
    EXPECT_TRUE(std::regex_match(free_space, std::regex(" *[1-9][0-9]{0,2}(,[0-9]{3})*")))
        << "[" << free_space << "]";

    EXPECT_EQ(activity_line(term, 0), padded("A.TXT              6  Copied-New", 42));
    EXPECT_EQ(activity_line(term, 1), padded("B.TXT              7  Copied-New", 42));
    EXPECT_EQ(activity_line(term, 2), padded("", 42));
    EXPECT_EQ(activity_line(term, 3), padded("  *****  Processing Completed  *****", 42));

    EXPECT_EQ(message_line(term, 0), padded("", 78));
    // 6 + 7 = 13 characters for the two files.
    EXPECT_EQ(message_line(term, 1), padded("Selected 2 files containing 13 characters", 78));
    EXPECT_EQ(message_line(term, 2), padded(kPressAnyKey, 78));
    // The command, upper-cased, on the message box's top border.
    const std::string border = "╔═══ ZEFRA C:\\SRC\\*.* D:\\ ═";
    EXPECT_EQ(term.text_at(kMessageBorder, 0, cells_of(border)), border);

    struct Look {
        const char* what;
        int row, column;
        CellColour colour;
    };
    // Each entry samples one cell that stands for a screen area and names it for the failure
    // message.
    const Look looks[] = {
        {"title bar", 0, 0, {kBlack, kLightGrey}},
        {"panel border", 1, 0, {kWhite, kBlue}},
        {"panel heading bar", kPanelTop, kPanelLeft, {kBlack, kLightGrey}},
        {"panel label", kPanelTop + 1, kPanelLeft + 2, {kCyan, kBlue}},
        {"panel field", kPanelTop + 1, kPanelLeft + 9, {kLightCyan, kBlue}},
        {"activity line", kActivityTop, kActivityLeft, {kCyan, kBlue}},
        {"completion line", kActivityTop + 3, kActivityLeft + 2, {kLightCyan, kBlue}},
        {"message text", kMessageTop + 1, kMessageLeft, {kLightCyan, kBlue}},
        {"command echo", kMessageBorder, 5, {kLightCyan, kBlue}},
        {"message border", kMessageBorder, 0, {kWhite, kBlue}},
    };
    for (const Look& l : looks) {
        const CellColour c = term.colour_at(l.row, l.column);
        EXPECT_EQ(c, l.colour) << l.what << ": fg " << c.fg << " bg " << c.bg;
    }

    // Only once the screen has been handed back are the copied files checked.
    end_with_key(term);
    EXPECT_EQ(box.read('D', "A.TXT"), "hello\n");
    EXPECT_EQ(box.read('D', "B.TXT"), "world!!");
}

TEST_F(ScreenRun, PauseQuestionIsAskedAndAnsweredInTheMessageBox) {
    PtyTerminal term(box);
    start(term, {"/P"});
    const auto question = [](const char* file) {
        return text_at_is(kMessageTop, kMessageLeft,
                          std::string("Copy (New) C:\\SRC\\") + file + " ? (Y or N)");
    };
    // The question's key is typed once its beep says type-ahead is dropped.
    ASSERT_TRUE(term.wait_for(question("A.TXT"))) << term.screen();
    // The key is sent only after the bell for this question. Keys typed before the beep would be
    // dropped.
    ASSERT_TRUE(term.wait_for(bells_at_least(1)));
    // The echo includes /P and starts at column 4, one cell past the border's corner and three
    // bars.
    const std::string echo = " ZEFRA C:\\SRC\\*.* D:\\ /P ";
    EXPECT_EQ(term.text_at(kMessageBorder, 4, cells_of(echo)), echo);
    EXPECT_EQ(activity_line(term, 0), padded("", 42)) << "nothing copied before the answer";

    // "y" accepts A.TXT. The next question and a second bell show the program is ready for the
    // next key.
    term.send_keys("y");
    ASSERT_TRUE(term.wait_for(question("B.TXT"))) << term.screen();
    ASSERT_TRUE(term.wait_for(bells_at_least(2)));
    EXPECT_EQ(activity_line(term, 0), padded("A.TXT              6  Copied-New", 42));

    // "n" refuses B.TXT, so the summary counts 1 skipped and 1 selected with 6 characters.
    term.send_keys("n");
    ASSERT_TRUE(term.wait_for(at_final_key())) << term.screen();
    EXPECT_EQ(message_line(term, 1),
              padded("Skipped 1 files.  Selected 1 files containing 6 characters", 78));
    EXPECT_EQ(activity_line(term, 1), padded("", 42)) << "no line for the refused file";

    end_with_key(term);
    EXPECT_EQ(box.tree('D'), std::vector<std::string>{"A.TXT"});
}

TEST_F(ScreenRun, EndQuickGivesTheScreenBackWithoutAKey) {
    PtyTerminal term(box);
    // With /EQ there is no final key: exit_status can be awaited at once, and the run screen must
    // have been shown and then left.
    start(term, {"/EQ"});
    EXPECT_EQ(term.exit_status(), 0) << term.screen();
    EXPECT_TRUE(term.alt_screen_seen());
    EXPECT_FALSE(term.alt_screen_active());
    EXPECT_TRUE(term.line_mode());
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

TEST_F(ScreenRun, UsersScreenComesBackAfterTheRun) {
    PtyTerminal term(box);
    // The marker is printed before the program starts. The run screen must hide it, and ending the
    // run must bring it back at the top-left.
    start(term, {}, "printf 'MARKER of the user'");
    ASSERT_TRUE(term.wait_for(at_final_key())) << term.screen();
    EXPECT_FALSE(term.screen_contains("MARKER")) << "the run screen covers the user's";

    end_with_key(term);
    EXPECT_EQ(term.text_at(0, 0, 18), "MARKER of the user") << term.screen();
    EXPECT_FALSE(term.screen_contains("ZEFRA"));
}

TEST_F(ScreenRun, TerminationAtTheFinalKeyGivesTheScreenBack) {
    PtyTerminal term(box);
    start(term, {}, "printf 'MARKER of the user'");
    ASSERT_TRUE(term.wait_for(at_final_key())) << term.screen();

    // Ending by signal at the final key must still restore the screen. The exit status is 128 + 15
    // = 143.
    term.signal(SIGTERM);
    EXPECT_EQ(term.exit_status(), 128 + SIGTERM);
    EXPECT_FALSE(term.alt_screen_active());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_TRUE(term.line_mode());
    EXPECT_EQ(term.text_at(0, 0, 18), "MARKER of the user") << term.screen();
}

TEST_F(ScreenRun, TerminalSmallerThanTheScreenGetsPlainLines) {
    struct Size {
        int rows, columns;
    };
    // Each size is one short of 25x80 in one dimension. Each size gets its own Sandbox, so the
    // second run starts with an empty D: again.
    for (const Size size : {Size{24, 80}, Size{25, 79}}) {
        SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
        Sandbox small;
        small.write('C', "SRC/A.TXT", "hello\n");
        PtyTerminal term(small, size.rows, size.columns);
        term.start({"C:\\SRC\\*.*", "D:\\"});
        // Plain mode asks for no final key.
        EXPECT_EQ(term.exit_status(), 0) << term.screen();
        // In plain mode the alternate screen is never entered, and the output is ordinary lines.
        EXPECT_FALSE(term.alt_screen_seen());
        EXPECT_TRUE(term.screen_contains("From: C:\\SRC\\*.*")) << term.screen();
        EXPECT_TRUE(term.screen_contains("Selected 1 files containing 6 characters"))
            << term.screen();
        EXPECT_EQ(small.read('D', "A.TXT"), "hello\n");
    }
}

TEST_F(ScreenRun, HelpFromTheFinalKeyPagesAndRestoresTheScreen) {
    PtyTerminal term(box);
    start(term);
    ASSERT_TRUE(term.wait_for(at_final_key())) << term.screen();
    // A snapshot of every cell's text and colour. After help closes, the screen must match it
    // exactly.
    const std::string before = cells(term);

    term.send_keys(kF1);
    // The page indicator sits on the bottom border of the help's text window.
    const auto page = [](const char* indicator) { return text_at_is(23, 61, indicator); };
    ASSERT_TRUE(term.wait_for(page(" HELP  1 of 12 "))) << term.screen();
    EXPECT_TRUE(term.screen_contains("ZEFRA Menu Processing")) << term.screen();
    // Called from a prompt: no "leave help up".
    EXPECT_TRUE(term.screen_contains("<ESC> Exit")) << term.screen();
    EXPECT_FALSE(term.screen_contains("<X>")) << term.screen();

    // Each key only once the page it acts on is up: the viewer drops keys
    // typed ahead.
    term.send_keys(kPgUp);
    ASSERT_TRUE(term.wait_for(page(" HELP 12 of 12 "))) << term.screen();
    EXPECT_TRUE(term.screen_contains("Exclude file specifications")) << term.screen();
    term.send_keys(kHome);
    ASSERT_TRUE(term.wait_for(page(" HELP  1 of 12 "))) << term.screen();

    term.send_keys(kEsc);
    // Waits until the restored screen matches the snapshot cell for cell, colours included.
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal& t) { return cells(t) == before; }))
        << term.screen();
    // Still at the final key.
    EXPECT_TRUE(term.alt_screen_active());
    end_with_key(term);
}

TEST_F(ScreenRun, CommandBoxClosedWithEscRestoresTheScreen) {
    PtyTerminal term(box);
    start(term);
    ASSERT_TRUE(term.wait_for(at_final_key())) << term.screen();
    const std::string before = cells(term);

    term.send_keys(kF3);
    const std::string invite = "Enter any valid DOS command or <ESC> to continue processing --";
    // The invitation sits on row 19, the message box's border row, and the input line "> " is on
    // row 20.
    ASSERT_TRUE(term.wait_for(text_at_is(19, 1, invite))) << term.screen();
    EXPECT_EQ(term.text_at(20, 1, 2), "> ");

    term.send_keys(kEsc);
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal& t) { return cells(t) == before; }))
        << term.screen();
    EXPECT_TRUE(term.alt_screen_active());
    end_with_key(term);
}

TEST_F(ScreenRun, CommandFromTheBoxRunsOnTheUsersScreenThenTheRunScreenReturns) {
    PtyTerminal term(box);
    start(term, {}, "printf 'MARKER of the user\\n'");
    ASSERT_TRUE(term.wait_for(at_final_key())) << term.screen();
    const std::string before = cells(term);
    const std::string invite = "Enter any valid DOS command or <ESC> to continue processing --";

    term.send_keys(kF3);
    ASSERT_TRUE(term.wait_for(text_at_is(19, 1, invite))) << term.screen();
    // The carriage return submits the command. It runs on the user's screen, under a "DOS
    // COMMAND:" heading, and waits for a key.
    term.send_keys("ECHO hello there\r");
    ASSERT_TRUE(term.wait_for(has_text("press any key to continue..."))) << term.screen();
    EXPECT_FALSE(term.alt_screen_active()) << "a command runs on the user's screen";
    EXPECT_TRUE(term.screen_contains("DOS COMMAND: ECHO hello there")) << term.screen();
    EXPECT_TRUE(term.screen_contains("hello there")) << term.screen();

    // Any key returns to the command box on the run screen. The command just run is already filled
    // in on the input line.
    term.send_keys("q");
    ASSERT_TRUE(term.wait_for(text_at_is(19, 1, invite))) << term.screen();
    EXPECT_TRUE(term.alt_screen_active());
    // The last command is offered again.
    EXPECT_EQ(term.text_at(20, 1, 18), "> ECHO hello there");

    // ESC from the refilled box must still give back the snapshot taken before F3.
    term.send_keys(kEsc);
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal& t) { return cells(t) == before; }))
        << term.screen();
    end_with_key(term);
    // After the final key, the marker from before the run is back at the top-left.
    EXPECT_EQ(term.text_at(0, 0, 18), "MARKER of the user") << term.screen();
}

}  // namespace
}  // namespace zefra::test
