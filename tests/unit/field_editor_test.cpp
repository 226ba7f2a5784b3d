/*
 * Drives FieldEditor::edit_field with scripted key words and checks the final text, the returned
 * code, the number of bells and that every scripted key was read. FieldFixture plugs ScriptedKeys
 * into Keys, which is built on CopyOptions, and defines the window before any edit runs. The table
 * test copies each case's Settings into editor.settings before editing. The remaining tests check
 * last_key, the cell attributes and cursor seen during and after an edit, the meaning of a
 * negative row and column, and the sound option.
 */
#include "menu/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "options/copy_options.h"
#include "screen_fixture.h"
#include "scripted_keys.h"

namespace zefra {
namespace {

using platform::kBiosBackspace;
using platform::kBiosBreak;
using platform::kBiosCtrlEnd;
using platform::kBiosDelete;
using platform::kBiosDown;
using platform::kBiosEnd;
using platform::kBiosEnter;
using platform::kBiosEsc;
using platform::kBiosF10;
using platform::kBiosHome;
using platform::kBiosInsert;
using platform::kBiosLeft;
using platform::kBiosPgDn;
using platform::kBiosRight;
using platform::kBiosShiftTab;
using platform::kBiosTab;
using platform::kBiosUp;
using namespace test;

// Every field in these tests is edited in this window, which the fixture constructor defines.
constexpr int kWindow = 3;

// A field in a bordered window, its keys from a script.
struct FieldFixture {
    WindowsFixture screen;
    CopyOptions options;
    ScriptedKeys script;
    // Members are initialised in declaration order, so options must precede keys and keys must
    // precede editor, which is handed screen.windows and keys.
    Keys keys{options};
    FieldEditor editor{screen.windows, keys};

    FieldFixture() {
        // Routes key reads and bells through the script; this must happen before edit_field reads
        // its first key.
        keys.set_io(script.io());
        // The window has to exist before edit_field draws into it at a row and column inside its
        // border.
        screen.windows.qw_def(kWindow, 18, 0, 5, 79, kBorderSingle);
    }
    // length starts at -1, so the check below proves edit_field set it to the size of the text it
    // returned.
    int edit(const std::string& initial, int width, std::string& text) {
        text = initial;
        int length = -1;
        // Row 1 and column 2 are inside the window: the display test finds the field at inner_top
        // + 1 and inner_left + 2.
        const int result = editor.edit_field(kWindow, 1, 2, width, length, text, kModeCurrent);
        EXPECT_EQ(length, static_cast<int>(text.size()));
        return result;
    }
};

// Mirrors the four fields of editor.settings in the order they are copied at the start of each
// case. Per the table, up_down lets Up and Down end the edit, upper makes typed letters upper
// case, and replace makes the first typed letter empty the field unless a cursor key or Backspace
// comes first. quick lists characters that end the edit when typed at place 0.
struct Settings {
    bool up_down = false;
    bool upper = false;
    bool replace = false;
    const char* quick = "";
};

// text, result and beeps are the expected final text, return code and bell count.
struct EditCase {
    const char* name;
    const char* initial;
    int width;
    Settings settings;
    std::vector<std::uint16_t> keys;
    const char* text;
    int result;
    int beeps;
};

// Expected codes in the table are 0 for Enter, Tab and Shift-Tab, 13 when Enter or PgDn leaves
// only blanks, 14 for Up, 15 for Down, 11 for Esc, 12 for Ctrl-Break, 2 for F2 and 10 for F10.
// Trailing blanks are trimmed and leading blanks kept. For example, in a 3-wide field a, b and c
// fill it, the cursor stays on place 2, and d then e overwrite that place to give "abe".
TEST(FieldEditor, KeySequences) {
    // clang-format off
    const EditCase cases[] = {
        {"plain typing overwrites", "ABCDEF", 10, {}, {'x', 'y', kBiosEnter}, "xyCDEF", 0, 0},
        {"replace-first empties on a letter", "C:\\PATH", 20, {false, false, true}, {'A', kBiosEnter}, "A", 0, 0},
        {"replace-first disarmed by Right", "C:\\PATH", 20, {false, false, true}, {kBiosRight, 'X', kBiosEnter}, "CX\\PATH", 0, 0},
        {"replace-first disarmed by Backspace", "ABC", 10, {false, false, true}, {kBiosEnd, kBiosBackspace, 'D', kBiosEnter}, "ABD", 0, 0},
        {"insert moves the rest right", "ABC", 10, {}, {kBiosRight, kBiosInsert, 'X', kBiosEnter}, "AXBC", 0, 0},
        {"insert on a full field beeps", "ABCDE", 5, {}, {kBiosInsert, 'X', kBiosEnter}, "ABCDE", 0, 1},
        {"insert toggled off overwrites", "ABC", 10, {}, {kBiosInsert, kBiosInsert, 'X', kBiosEnter}, "XBC", 0, 0},
        {"last place keeps the cursor", "", 3, {}, {'a', 'b', 'c', 'd', 'e', kBiosEnter}, "abe", 0, 0},
        {"Right at the last place beeps", "", 2, {}, {kBiosRight, kBiosRight, 'z', kBiosEnter}, " z", 0, 1},
        {"Left at place 0 beeps", "AB", 5, {}, {kBiosLeft, 'x', kBiosEnter}, "xB", 0, 1},
        {"Alt-X undoes every change", "HELLO", 10, {}, {'X', 'Y', kBiosDelete, kBiosEnd, 'Z', kWordAltX, kBiosEnter}, "HELLO", 0, 0},
        {"Alt-X puts the cursor at 0", "HELLO", 10, {}, {kBiosEnd, kWordAltX, 'J', kBiosEnter}, "JELLO", 0, 0},
        {"Enter on blanks is empty", "   ", 5, {}, {kBiosEnter}, "", 13, 0},
        {"leading blanks stay", "  AB  ", 8, {}, {kBiosEnter}, "  AB", 0, 0},
        {"End on an empty field is place 0", "", 5, {}, {kBiosEnd, 'a', kBiosEnter}, "a", 0, 0},
        {"End goes after the text", "AB", 10, {}, {kBiosEnd, 'C', kBiosEnter}, "ABC", 0, 0},
        {"End on a full field is the last place", "ABC", 3, {}, {kBiosEnd, 'x', kBiosEnter}, "ABx", 0, 0},
        {"Home goes to place 0", "ABC", 10, {}, {kBiosEnd, kBiosHome, 'x', kBiosEnter}, "xBC", 0, 0},
        {"Backspace at place 0 beeps", "AB", 5, {}, {kBiosBackspace, kBiosEnter}, "AB", 0, 1},
        {"Backspace inside the text", "ABCD", 10, {}, {kBiosRight, kBiosRight, kBiosBackspace, 'x', kBiosEnter}, "AxD", 0, 0},
        {"Backspace after the text", "AB", 10, {}, {kBiosEnd, kBiosBackspace, kBiosEnter}, "A", 0, 0},
        {"Backspace on the last place of a full field", "ABC", 3, {}, {kBiosEnd, kBiosBackspace, kBiosEnter}, "AC", 0, 0},
        {"Del inside the text", "ABCD", 10, {}, {kBiosRight, kBiosDelete, kBiosEnter}, "ACD", 0, 0},
        {"Del after the text does nothing", "AB", 10, {}, {kBiosEnd, kBiosDelete, kBiosEnter}, "AB", 0, 0},
        {"Ctrl-End blanks to the end", "HELLO WORLD", 20, {}, {kBiosRight, kBiosRight, kBiosRight, kBiosRight, kBiosRight, kBiosCtrlEnd, kBiosEnter}, "HELLO", 0, 0},
        {"Alt-C capitalises words", "hELLO wORLD x", 20, {}, {kWordAltC, kBiosEnter}, "Hello World X", 0, 0},
        {"Alt-L lower-cases", "MiXeD 1", 10, {}, {kWordAltL, kBiosEnter}, "mixed 1", 0, 0},
        {"Alt-U upper-cases", "MiXeD 1", 10, {}, {kWordAltU, kBiosEnter}, "MIXED 1", 0, 0},
        {"Alt-R reverses the text", "ABC", 10, {}, {kWordAltR, kBiosEnter}, "CBA", 0, 0},
        {"Alt-R moves leading blanks to the end", "  AB", 10, {}, {kWordAltR, kBiosEnter}, "BA", 0, 0},
        {"upper-case setting", "", 10, {false, true}, {'a', 'z', '1', kBiosEnter}, "AZ1", 0, 0},
        {"quick key at place 0 answers", "OLD", 10, {false, false, false, "YN"}, {'N'}, "N", 0, 0},
        {"quick key elsewhere is typed", "OLD", 10, {false, false, false, "YN"}, {kBiosRight, 'N', kBiosEnter}, "OND", 0, 0},
        {"Tab ends like Enter", "A", 5, {}, {kBiosTab}, "A", 0, 0},
        {"Shift-Tab ends like Enter", "A", 5, {}, {kBiosShiftTab}, "A", 0, 0},
        {"PgDn on an empty field", "", 5, {}, {kBiosPgDn}, "", 13, 0},
        {"Up ignored unless set", "A", 5, {}, {kBiosUp, kBiosDown, kBiosEnter}, "A", 0, 0},
        {"Up ends when set", "A", 5, {true}, {kBiosUp}, "A", 14, 0},
        {"Down ends when set", "A", 5, {true}, {kBiosDown}, "A", 15, 0},
        {"Esc keeps the edited text", "AB", 5, {}, {'X', kBiosEsc}, "XB", 11, 0},
        {"Ctrl-Break", "AB", 5, {}, {kBiosBreak}, "AB", 12, 0},
        {"F2", "AB", 5, {}, {kWordF2}, "AB", 2, 0},
        {"F10", "AB", 5, {}, {kBiosF10}, "AB", 10, 0},
        {"initial text longer than the field is cut", "ABCDEFG", 4, {}, {kBiosEnter}, "ABCD", 0, 0},
    };
    // clang-format on
    for (const EditCase& c : cases) {
        // A fresh fixture per case, so no setting, bell count or unread key carries into the next
        // case.
        FieldFixture f;
        // Brace order follows Settings: up_down, upper, replace, quick.
        f.editor.settings = {c.settings.up_down, c.settings.upper, c.settings.replace,
                             c.settings.quick};
        f.script.add(c.keys);
        std::string text;
        const int result = f.edit(c.initial, c.width, text);
        // The trace covers every expectation below it, naming the case, its initial text and its
        // keys.
        SCOPED_TRACE(std::string(c.name) + ": \"" + c.initial + "\" + " + describe_keys(c.keys));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(f.script.bells, c.beeps);
        // A leftover key means the edit ended before the case expected. The quick-key case has no
        // Enter because 'N' ends the edit by itself.
        EXPECT_TRUE(f.script.keys.empty()) << "keys left unread";
    }
}

// Tab, Enter and PgDn all end a non-empty field with kFieldDone, and only last_key tells them
// apart.
TEST(FieldEditor, LastKeyTellsTabFromEnter) {
    const struct {
        std::uint16_t word;
        int last_key;
    } cases[] = {{kBiosTab, kKeyTab}, {kBiosEnter, kKeyEnter}, {kBiosPgDn, kKeyPgDn}};
    for (const auto& c : cases) {
        FieldFixture f;
        f.script.add({'a', c.word});
        std::string text;
        EXPECT_EQ(f.edit("", 5, text), kFieldDone) << c.word;
        EXPECT_EQ(f.editor.last_key, c.last_key) << c.word;
    }
}

// on_read runs at every key read, so the values kept are from the last read, which comes before
// Enter. By then 'x' has been typed and Insert pressed.
TEST(FieldEditor, ShownInModeSevenThenRecoloured) {
    FieldFixture f;
    const WindowRecord& rec = f.screen.windows.record(kWindow);
    const int screen_row = rec.inner_top + 1;
    const int screen_col = rec.inner_left + 2;
    // The attribute the window uses for mode 7, which the field must show while it is being
    // edited.
    const std::uint8_t edit_attr = f.screen.windows.win_attr_for_mode(kWindow, 7);
    std::string seen;
    std::uint8_t seen_attr = 0;
    platform::CursorState cursor;
    f.script.on_read = [&] {
        // Reads all six field cells, and takes the attribute from the last one, which is padding
        // and not text.
        seen = test::row_text(f.screen.video, screen_row, screen_col, 6);
        seen_attr = f.screen.video.cell(screen_row, screen_col + 5).attr;
        cursor = f.screen.video.cursor();
    };
    f.script.add({'x', kBiosInsert, kBiosEnter});
    std::string text;
    f.edit("AB", 6, text);
    // At the last read: "xB" padded, in mode 7, block cursor after the x.
    EXPECT_EQ(seen, "xB    ");
    EXPECT_EQ(seen_attr, edit_attr);
    // The cursor is on place 1, right after the typed x.
    EXPECT_EQ(cursor.column, screen_col + 1);
    EXPECT_EQ(cursor.row, screen_row);
    EXPECT_EQ(cursor.start, 0);
    // After: the window's current mode, and the cursor hidden.
    const std::uint8_t exit_attr = f.screen.windows.win_attr_for_mode(kWindow, kModeCurrent);
    // Once edit_field returns, every cell of the field, padding included, must be back in the
    // kModeCurrent attribute.
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(f.screen.video.cell(screen_row, screen_col + c).attr, exit_attr) << c;
    EXPECT_TRUE(f.screen.video.cursor().hidden());
}

// A row and column of -1 make edit_field use the window's current position, here set to 2,10. The
// typed Q must therefore appear at inner_top + 2, inner_left + 10.
TEST(FieldEditor, CurrentPositionWhenRowAndColumnAreNegative) {
    FieldFixture f;
    f.screen.windows.win_set_pos(kWindow, 2, 10);
    f.script.add({'Q', kBiosEnter});
    std::string text;
    int length = 0;
    text = "";
    f.editor.edit_field(kWindow, -1, -1, 5, length, text, kModeCurrent);
    const WindowRecord& rec = f.screen.windows.record(kWindow);
    EXPECT_EQ(test::row_text(f.screen.video, rec.inner_top + 2, rec.inner_left + 10, 1), "Q");
}

// sound is changed after Keys is built, so the test relies on it being read when a bell would
// ring. Left and Backspace at place 0 would otherwise beep twice, as the table shows.
TEST(FieldEditor, SoundSwitchSilencesTheErrorBeep) {
    FieldFixture f;
    f.options.sound = 'N';
    f.script.add({kBiosLeft, kBiosBackspace, kBiosEnter});
    std::string text;
    f.edit("A", 5, text);
    EXPECT_EQ(f.script.bells, 0);
}

}  // namespace
}  // namespace zefra
