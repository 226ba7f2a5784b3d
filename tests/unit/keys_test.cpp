/*
 * Tests the Keys layer, which reads scripted key words, turns them into key values and hands each
 * one to an installed hot-key handler before returning it. It also covers the echo mode, the
 * dropping of waiting type-ahead and the sound patterns. The fixture feeds Keys from a
 * ScriptedKeys source and builds HotKeys over the help viewer, the screen saves and a command
 * processor running on a temporary host tree. The tests drive the F1 help viewer and the F3
 * command box in plain and window display modes. They check that screen cells and the cursor come
 * back unchanged, how many key waits happened, how many bells rang and what output was written.
 */
#include "console/keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "menu/help.h"
#include "menu/hot_keys.h"
#include "options/copy_options.h"
#include "platform/command/command.h"
#include "platform/setup.h"
#include "screen/run_screen.h"
#include "screen/screen_save.h"
#include "screen_fixture.h"
#include "scripted_keys.h"
#include "tests/support/temp_dir.h"

namespace zefra {
namespace {

namespace fs = std::filesystem;
using namespace test;
using platform::kBiosBackspace;
using platform::kBiosBreak;
using platform::kBiosEnter;
using platform::kBiosEsc;
using platform::kBiosF1;
using platform::kBiosPgDn;

// Keys with scripted input on an 80x25 screen and the hot keys installed as
// the program installs them, with the help viewer and a command processor
// on a fresh host tree mapped as C:.
class KeysTest : public ::testing::Test {
  protected:
    // Objects are built in dependency order: the host first, then the command processor on dos_,
    // then HotKeys on commands_. The handler is installed last, so keys reach serve only once
    // everything it uses exists.
    void SetUp() override {
        top_ = test::make_temp_dir("keys");
        // An empty path means the temporary directory could not be made, and ASSERT stops the test
        // there.
        ASSERT_FALSE(top_.empty());
        fs::create_directory(top_ / "c");
        std::string error;
        // Maps drive C to the host folder top_/c, which starts empty.
        const std::string drives = "C=" + (top_ / "c").string();
        platform::HostSetup setup = platform::set_up_host(drives.c_str(), (top_ / "home").string(),
                                                          (top_ / "c").string(), error);
        ASSERT_EQ(error, "");
        dos_ = std::move(setup.dos);
        platform::CommandProcessor::Io io;
        io.write_stdout = [this](std::string_view s) { script_.output += s; };
        // Any key read by the command processor itself always gets Esc, so a command can never
        // block waiting on the script.
        io.read_key = [] { return platform::kBiosEsc; };
        commands_ = std::make_unique<platform::CommandProcessor>(*dos_, io);
        keys_.set_io(script_.io());
        hot_keys_ = std::make_unique<HotKeys>(
            options_, keys_,
            HotKeysContext{&screen_.windows, &saves_, nullptr, &help_, commands_.get()});
        // Every key keys_ reads goes through serve; a true result means the handler consumed the
        // key and get_key reads on.
        keys_.set_hot_keys([this](int key) { return hot_keys_->serve(key); });
        // on_read runs at each key wait. Counting the waits that happen while the help window is
        // defined shows how many keys the help viewer read itself.
        script_.on_read = [this] {
            if (screen_.windows.record(kWindowHelpText).state == kWindowDefined) ++help_waits_;
        };
    }
    void TearDown() override {
        // The handler is removed before hot_keys_ is destroyed, so no later read can call into a
        // freed object. The rest is released in the reverse of SetUp order before the tree is
        // deleted.
        keys_.set_hot_keys(nullptr);
        hot_keys_.reset();
        commands_.reset();
        dos_.reset();
        fs::remove_all(top_);
    }

    void window_mode() {
        options_.display_mode = DisplayMode::kWindows;
        // Resetting the window records makes each test start with no window defined.
        screen_.windows.reset_all();
    }
    void fill_screen() {
        // Fills all 80x25 cells with letters that vary by row and column (row 1, column 0 gets
        // 'd'), so any cell a window fails to restore shows up in the comparison.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                screen_.video.put(r, c, {static_cast<std::uint8_t>('a' + (r * 3 + c) % 26), 0x1E});
    }
    // Rows 0 to 24 and columns 0 to 79 inclusive: the whole screen.
    std::vector<platform::Cell> cells() const { return screen_.video.vid_read_rect(0, 0, 24, 79); }

    fs::path top_;
    std::unique_ptr<platform::Dos> dos_;
    std::unique_ptr<platform::CommandProcessor> commands_;
    WindowsFixture screen_;
    Screen saves_{screen_.video, throwing_fatal()};
    CopyOptions options_;
    ScriptedKeys script_;
    // Members are built in declaration order, so options_ exists before keys_ takes it and keys_
    // exists before help_ takes it.
    Keys keys_{options_};
    HelpViewer help_{screen_.windows, keys_};
    std::unique_ptr<HotKeys> hot_keys_;
    int help_waits_ = 0;  // key waits while the help was up
};

TEST_F(KeysTest, KeyValues) {
    const struct {
        std::uint16_t word;
        int value;
    } cases[] = {
        {0x1E61, 'a'},          {kBiosEnter, kKeyEnter}, {kBiosEsc, kKeyEsc},
        {0x4800, kKeyUp},       {0x3C00, kKeyF2},        {0x7500, kKeyCtrlEnd},
        {0x0F00, kKeyShiftTab}, {kBiosBreak, 0},         {0x00E0, 0xE0},
    };
    // Each word is queued alone and read back at once. Per the table, the Break word reads as 0
    // and a word with only its low byte set keeps that byte.
    for (const auto& c : cases) {
        script_.add({c.word});
        EXPECT_EQ(keys_.get_key(), c.value) << std::hex << c.word;
    }
}

// The handler sees every key value; what it serves is never returned, and
// without a handler F1 and F3 are keys like the others.
TEST_F(KeysTest, HotKeyHandlerServesItsKeysOnly) {
    std::vector<int> seen;
    keys_.set_hot_keys([&](int key) {
        seen.push_back(key);
        // Only 'x' is claimed, so get_key reads past it and returns F2. F2 and 'a' are still seen
        // by the handler first.
        return key == 'x';
    });
    script_.add({'x', 0x3C00, 'a'});
    EXPECT_EQ(keys_.get_key(), kKeyF2);
    EXPECT_EQ(keys_.get_key(), 'a');
    EXPECT_EQ(seen, (std::vector<int>{'x', kKeyF2, 'a'}));

    // With no handler, F1 and F3 open nothing, so both are returned and no output is written.
    keys_.set_hot_keys(nullptr);
    script_.add({kBiosF1, test::kWordF3});
    EXPECT_EQ(keys_.get_key(), kKeyF1);
    EXPECT_EQ(keys_.get_key(), kKeyF3);
    EXPECT_EQ(script_.output, "");
}

TEST_F(KeysTest, EchoWithKeyDisplay) {
    options_.key_mode = KeyMode::kEcho;
    const struct {
        std::uint16_t word;
        std::string echo;
    } cases[] = {
        {0x1E61, "Got keypress:  \x1E 30\n"},
        {kBiosBreak, std::string("Got keypress:  \0 0\n", 19)},
        {0x4800, "Got keypress:  H 72\n"},
    };
    for (const auto& c : cases) {
        script_.output.clear();
        script_.add({c.word});
        keys_.get_key();
        EXPECT_EQ(script_.output, c.echo) << std::hex << c.word;
    }
}

TEST_F(KeysTest, F1ShowsHelpAndGivesTheScreenBack) {
    window_mode();
    fill_screen();
    screen_.video.set_cursor({4, 9, 0, 7});  // a visible block cursor
    const auto before = cells();
    const platform::CursorState cursor = screen_.video.cursor();
    // F1 opens help, PgDn and Esc are read by the viewer (the two counted waits), and only 'a'
    // reaches the caller.
    script_.add({kBiosF1, kBiosPgDn, kBiosEsc, 'a'});
    EXPECT_EQ(keys_.get_key(), 'a');
    EXPECT_EQ(help_waits_, 2);
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(screen_.video.cursor(), cursor);
    EXPECT_FALSE(hot_keys_->help_guard());
    EXPECT_FALSE(help_.called_from_prompt());
}

TEST_F(KeysTest, HiddenCursorStaysHiddenAfterHelp) {
    window_mode();
    screen_.video.cursor_hide();
    script_.add({kBiosF1, kBiosEsc, 'a'});
    keys_.get_key();
    EXPECT_TRUE(screen_.video.cursor().hidden());
}

TEST_F(KeysTest, F1InsideHelpIsAnOrdinaryKeyThenServedAgainLater) {
    window_mode();
    // F1 in the help: beep, the next key dropped; Esc leaves.
    script_.add({kBiosF1, kBiosF1, 'z', kBiosEsc, 'a', kBiosF1, kBiosEsc, 'b'});
    EXPECT_EQ(keys_.get_key(), 'a');
    EXPECT_EQ(script_.bells, 1);
    EXPECT_EQ(help_waits_, 3);
    EXPECT_EQ(keys_.get_key(), 'b');
    EXPECT_EQ(help_waits_, 4);
}

TEST_F(KeysTest, F1IsNotServedInHelpShownFromStartUp) {
    window_mode();
    script_.add({kBiosF1, 'z', kBiosEsc});
    // help_ is called directly here rather than from a prompt, so F1 inside it is an ordinary key
    // that rings the bell, and 'z' and Esc end the viewer with result 0.
    EXPECT_EQ(help_.show_help(), 0);
    EXPECT_EQ(script_.bells, 1);
}

TEST_F(KeysTest, F3InsideHelpComesBackToTheViewer) {
    window_mode();
    script_.add({kBiosF1, test::kWordF3, 'z', kBiosEsc, 'a'});
    EXPECT_EQ(keys_.get_key(), 'a');
    EXPECT_EQ(script_.bells, 1);  // F3 was an "other key" there
    // No "DOS" in the output shows that F3 in the help opened no command box.
    EXPECT_EQ(script_.output.find("DOS"), std::string::npos);
    // Back outside, an ordinary key turned the escape on again.
    EXPECT_TRUE(keys_.dos_escape());
}

TEST_F(KeysTest, F3IsAKeyWhileTheEscapeIsOff) {
    // While the escape is off, F3 is returned as a key. The next ordinary key read turns the
    // escape back on.
    keys_.set_dos_escape(false);
    script_.add({test::kWordF3});
    EXPECT_EQ(keys_.get_key(), kKeyF3);
    EXPECT_FALSE(keys_.dos_escape());
    script_.add({kBiosEnter});
    keys_.get_key();
    EXPECT_TRUE(keys_.dos_escape());
}

TEST_F(KeysTest, F1WithoutAScreenIsDropped) {
    // Without window mode F1 shows no help: the help window is never defined and no waits are
    // counted.
    script_.add({kBiosF1, 'a'});
    EXPECT_EQ(keys_.get_key(), 'a');
    EXPECT_EQ(help_waits_, 0);
}

// The plain-output box: "Enter DOS command: " and a line of at most 69
// characters; the key after it goes to the caller.
TEST_F(KeysTest, PlainCommandBox) {
    // "ECHO " plus 75 X's is 80 keystrokes. The 69-character limit keeps "ECHO " and 64 X's, and
    // each of the other 11 keystrokes rings a bell, which is the 11 in that row.
    const std::string long_line(75, 'X');
    const struct {
        const char* name;
        std::string typed;  // then Enter
        std::string output;
        int bells;
    } cases[] = {
        {"runs a command", "ECHO HELLO",
         "\nEnter DOS command: ECHO HELLO\nHELLO\n\npress any key to continue...\n", 0},
        {"one character is not run", "X", "\nEnter DOS command: X\n", 0},
        {"empty line", "", "\nEnter DOS command: \n", 0},
        {"Backspace takes a character back", "ECHO AB\bC",
         "\nEnter DOS command: ECHO AB\b \bC\nAC\n\npress any key to continue...\n", 0},
        {"at most 69 characters", "ECHO " + long_line,
         "\nEnter DOS command: ECHO " + long_line.substr(0, 64) + "\n" + long_line.substr(0, 64) +
             "\n\npress any key to continue...\n",
         11},
    };
    for (const auto& c : cases) {
        script_.output.clear();
        script_.bells = 0;
        script_.add({test::kWordF3});
        for (char ch : c.typed)
            script_.add({static_cast<std::uint16_t>(ch == '\b' ? static_cast<int>(kBiosBackspace)
                                                               : static_cast<std::uint8_t>(ch))});
        // Enter ends the line, and 'k' is the key that follows: it answers the continue prompt
        // when a command ran, and it must reach the caller in every case.
        script_.add({kBiosEnter, 'k'});
        EXPECT_EQ(keys_.get_key(), 'k') << c.name;
        EXPECT_EQ(script_.output, c.output) << c.name;
        EXPECT_EQ(script_.bells, c.bells) << c.name;
        EXPECT_FALSE(hot_keys_->command_box_open());
    }
}

// Piped answers that end inside the line: the end reads as Esc, which gives
// an empty line; nothing runs and nothing waits.
TEST_F(KeysTest, PlainCommandBoxAtTheEndOfInput) {
    script_.add({test::kWordF3, 'D', 'I'});
    // Only 'D' and 'I' follow F3, so the script runs dry inside the line, and that end reaches the
    // caller as Esc.
    EXPECT_EQ(keys_.get_key(), kKeyEsc);
    EXPECT_EQ(script_.output, "\nEnter DOS command: DI\n");
}

TEST_F(KeysTest, WindowCommandBoxEscRestoresTheScreen) {
    window_mode();
    fill_screen();
    const auto before = cells();
    std::string prompt;
    // Samples row 19 at each wait while the command box window is defined, so the prompt is read
    // while the box is on screen.
    script_.on_read = [&] {
        if (screen_.windows.record(kWindowCommandBox).state == kWindowDefined)
            prompt = row_text(screen_.video, 19, 1, 64);
    };
    script_.add({test::kWordF3, kBiosEsc, 'a'});
    EXPECT_EQ(keys_.get_key(), 'a');
    EXPECT_EQ(prompt, "Enter any valid DOS command or <ESC> to continue processing --  ");
    EXPECT_EQ(cells(), before);
    EXPECT_FALSE(hot_keys_->command_box_open());
    EXPECT_EQ(script_.output, "");
}

TEST_F(KeysTest, WindowCommandBoxRunsAndKeepsTheCommand) {
    window_mode();
    fill_screen();
    const auto before = cells();
    std::string field;
    // Samples columns 1 to 12 of row 20 while the box is up; the second box's field is checked
    // with it.
    script_.on_read = [&] {
        if (screen_.windows.record(kWindowCommandBox).state == kWindowDefined)
            field = row_text(screen_.video, 20, 1, 12);
    };
    script_.add({test::kWordF3});
    script_.type("ECHO HI");
    // Enter runs it; one key continues; Esc closes the box.
    script_.add({kBiosEnter, 'k', kBiosEsc, 'a'});
    EXPECT_EQ(keys_.get_key(), 'a');
    EXPECT_EQ(script_.output, "DOS COMMAND: ECHO HI\nHI\n\npress any key to continue...\n");
    EXPECT_EQ(cells(), before);
    // The command that ran is kept, and the next box offers it; Enter on the offered text runs it
    // again.
    EXPECT_EQ(hot_keys_->last_command(), "ECHO HI");

    // The next box offers the last command again.
    script_.output.clear();
    script_.add({test::kWordF3, kBiosEnter, 'k', kBiosEsc, 'b'});
    EXPECT_EQ(keys_.get_key(), 'b');
    EXPECT_EQ(field, "> ECHO HI   ");
    EXPECT_EQ(script_.output, "DOS COMMAND: ECHO HI\nHI\n\npress any key to continue...\n");
    EXPECT_EQ(cells(), before);
}

TEST_F(KeysTest, WindowCommandBoxIsNeverOpenedTwice) {
    window_mode();
    fill_screen();
    const auto before = cells();
    // The second F3 opens no nested box: the output starts with exactly one "DOS COMMAND: D", and
    // one Esc is enough to restore the screen.
    script_.add({test::kWordF3, test::kWordF3, 'D', kBiosEnter, 'k', kBiosEsc, 'a'});
    EXPECT_EQ(keys_.get_key(), 'a');
    EXPECT_EQ(script_.output.find("DOS COMMAND: D\n"), 0u);
    EXPECT_EQ(cells(), before);
}

TEST_F(KeysTest, WindowCommandBoxEmptyEnterCloses) {
    window_mode();
    // Enter on an empty field closes the box without running anything or writing output.
    script_.add({test::kWordF3, kBiosEnter, 'a'});
    EXPECT_EQ(keys_.get_key(), 'a');
    EXPECT_EQ(script_.output, "");
}

TEST_F(KeysTest, WaitKeyDropsTypeAheadAndBeeps) {
    const struct {
        const char* name;
        std::vector<std::uint16_t> keys;
        int waiting;
        char sound;
        int result;
        int bells;
    } cases[] = {
        {"nothing waiting", {'a'}, 0, ' ', 'a', 1},
        {"two keys of type-ahead", {'x', 'y', 'a'}, 2, ' ', 'a', 1},
        {"silent with /NS", {'x', 'a'}, 1, 'N', 'a', 0},
    };
    for (const auto& c : cases) {
        options_.sound = c.sound;
        script_.bells = 0;
        // waiting is how many queued keys count as type-ahead. wait_key drops that many, returns
        // the next key and rings once unless sound is 'N'.
        script_.add(c.keys);
        script_.waiting = c.waiting;
        EXPECT_EQ(keys_.wait_key(), c.result) << c.name;
        EXPECT_EQ(script_.bells, c.bells) << c.name;
    }
}

TEST_F(KeysTest, F1AmongDiscardedTypeAheadStillShowsHelp) {
    window_mode();
    // The read that served F1 goes on to the next key, which is dropped too.
    script_.add({kBiosF1, kBiosEsc, 'x', 'a'});
    // Only F1 counts as waiting. The read that serves it moves on to 'x' after the help's Esc and
    // drops it too, so 'a' is returned.
    script_.waiting = 1;
    EXPECT_EQ(keys_.wait_key(), 'a');
    EXPECT_EQ(help_waits_, 1);
}

TEST_F(KeysTest, FlushGetKeyDropsWaitingKeys) {
    script_.add({'x', 'y', 'a'});
    script_.waiting = 2;
    // The two waiting keys are dropped with no bell, unlike wait_key.
    EXPECT_EQ(keys_.flush_get_key(), 'a');
    EXPECT_EQ(script_.bells, 0);
}

TEST_F(KeysTest, SoundPatterns) {
    const struct {
        int pattern;
        char sound;
        int bells;
    } cases[] = {
        {1, ' ', 1}, {3, ' ', 3}, {7, ' ', 1}, {2, ' ', 0}, {0, ' ', 0}, {1, 'N', 0}, {3, 'N', 0},
    };
    for (const auto& c : cases) {
        options_.sound = c.sound;
        script_.bells = 0;
        keys_.play_sound(c.pattern);
        EXPECT_EQ(script_.bells, c.bells) << c.pattern << " " << c.sound;
    }
}

}  // namespace
}  // namespace zefra
