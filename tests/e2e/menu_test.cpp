// ZEFRA started without parameters on a terminal: the selection menu, the
// three option screens, profiles kept in ZEFRA.DAT, F10 running the copy
// and every way out giving the user's terminal back.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pty_terminal.h"

namespace zefra::test {
namespace {

// xterm's keys.
constexpr std::string_view kUp = "\x1b[A";
// Sequences an xterm sends for these keys. The pick list and the screens read them as one key
// each.
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kRight = "\x1b[C";
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kPgUp = "\x1b[5~";
constexpr std::string_view kPgDn = "\x1b[6~";
constexpr std::string_view kF10 = "\x1b[21~";
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kCtrlC = "\x03";

// The option screens' window starts on the screen's second row.
constexpr int kTop = 1;
// Row 23 on the screen. Help text for the field being edited appears here.
constexpr int kHelpLine = kTop + 22;
// The pick list's first item.
constexpr int kPickRow = 11, kPickColumn = 17;

const std::string kHeading = "Z E F R A   S e l e c t i o n s";
const std::string kScreen1Title =
    " ZEFRA  9.3D               Specify Parameters/Options             Screen 1 of 3";
const std::string kLegend =
    " Keys: <PgUp/PgDn>  <Enter>  <Space Bar to Toggle Options>  <F10 to Start>";

// Pads on the left by half the spare width, rounded down, then pads or cuts to 80 columns. For
// example, a 60-character text gets 10 spaces on each side. Text longer than 80 characters is not
// allowed, because the subtraction is unsigned.
std::string centred(const std::string& text) {
    std::string line((80 - text.size()) / 2, ' ');
    line += text;
    line.resize(80, ' ');
    return line;
}

// One saved profile as the file lays it out, written here byte by byte.
struct SavedProfile {
    // Each string is copied without padding into a slot that is already zeroed, so unused bytes
    // stay 0.
    std::string name, from, to;
    std::array<std::uint8_t, 5> options{};
};

// Builds a 1148-byte image: the signature at offset 0, the profile count at byte 50, then 274-byte
// slots from byte 52. Within a slot the name is at +0, From at +59, To at +126 and the five option
// bytes at +269. Four slots end exactly at byte 1148 (52 + 4 × 274). The second slot's From, for
// example, starts at 52 + 274 + 59 = 385.
std::string dat_image(const std::vector<SavedProfile>& profiles) {
    std::string image(1148, '\0');
    image.replace(0, 23, "ZEFRA save options file");
    image[50] = static_cast<char>(profiles.size());
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const std::size_t base = 52 + 274 * i;
        const SavedProfile& p = profiles[i];
        image.replace(base, p.name.size(), p.name);
        image.replace(base + 59, p.from.size(), p.from);
        image.replace(base + 126, p.to.size(), p.to);
        for (std::size_t b = 0; b < 5; ++b) image[base + 269 + b] = static_cast<char>(p.options[b]);
    }
    return image;
}

class Menus : public ::testing::Test {
  protected:
    // The sources are 6 and 7 bytes, so moved or copied content can be checked exactly.
    Menus() {
        box.write('C', "SRC/A.TXT", "hello\n");
        box.write('C', "SRC/B.TXT", "world!!");
    }

    // The profiles file lives in the sandbox's home directory, which the program writes to.
    std::filesystem::path dat() const { return box.home() / "ZEFRA.DAT"; }
    std::string read_dat() const {
        std::ifstream in(dat(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write_dat(const std::string& bytes) const {
        // The home directory may not exist yet in a fresh sandbox.
        std::filesystem::create_directories(box.home());
        std::ofstream(dat(), std::ios::binary) << bytes;
    }

    // Starts ZEFRA alone and waits for the selection menu's first key read.
    void start_menu(PtyTerminal& term) {
        // With no arguments the program opens the selection menu. Its first bell marks the first
        // key read, after which keys are no longer lost.
        term.start({});
        ASSERT_TRUE(term.wait_for_text(kHeading)) << term.screen();
        ASSERT_TRUE(term.wait_for(bells_at_least(1))) << term.screen();
    }
    // The pick list drops keys typed ahead, so each key goes once the
    // program rang for it; then waits until `bells` have rung in all.
    static void press(PtyTerminal& term, std::string_view key, int bells) {
        // `bells` is the running total since start, not the number this key adds.
        term.send_keys(key);
        ASSERT_TRUE(term.wait_for(bells_at_least(bells))) << term.screen();
    }
    // From the selection menu to screen 1, the profile name being edited.
    void open_screens(PtyTerminal& term) {
        start_menu(term);
        // Enter picks the highlighted first item, Copy/Move. The profile help line shows that the
        // cursor is in the name field.
        term.send_keys("\r");
        ASSERT_TRUE(term.wait_for(text_at_is(0, 0, kScreen1Title))) << term.screen();
        ASSERT_TRUE(term.wait_for(text_at_is(kHelpLine, 0, centred(kProfileHelp))))
            << term.screen();
    }
    // The toggle being edited stands in brackets.
    static PtyTerminal::Predicate editing(int row, int column, int width) {
        // `row` counts from the window's top, so kTop is added. The brackets sit one column before
        // the field and right after its last column.
        return [=](const PtyTerminal& t) {
            return t.text_at(kTop + row, column - 1, 1) == "[" &&
                   t.text_at(kTop + row, column + width, 1) == "]";
        };
    }
    void end_at_final_key(PtyTerminal& term, int code = 0) {
        // Ten seconds, because the copy runs before the final prompt appears.
        ASSERT_TRUE(term.wait_for_text("Press any key to end", std::chrono::seconds(10)))
            << term.screen();
        term.send_keys("x");
        EXPECT_EQ(term.exit_status(), code) << term.screen();
        gave_terminal_back(term);
    }
    // Each way out must leave the alternate screen, show the cursor again and restore
    // line-buffered input.
    static void gave_terminal_back(const PtyTerminal& term) {
        EXPECT_FALSE(term.alt_screen_active());
        EXPECT_TRUE(term.cursor_visible());
        EXPECT_TRUE(term.line_mode());
    }

    static constexpr const char* kProfileHelp =
        " Name of a new profile, <Space> for none, or 1-4 & <Enter> for existing one.  ";

    Sandbox box;
};

TEST_F(Menus, SelectionMenuItemsHotLettersAndWrapAround) {
    PtyTerminal term(box);
    start_menu(term);
    EXPECT_EQ(term.text_at(2, 20, static_cast<int>(kHeading.size())), kHeading);
    EXPECT_TRUE(term.screen_contains("Select the ZEFRA activity you want to perform..."));
    const std::string items[] = {"Copy/Move Files  --  Enter copy specifications",
                                 "Help             --  Help for commands and menus",
                                 "Exit to DOS      --  Return to DOS"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(term.text_at(kPickRow + i, kPickColumn, static_cast<int>(items[i].size())),
                  items[i])
            << term.screen();
    // The bar on the first item, 48 columns wide.
    const CellColour bar = term.colour_at(kPickRow, kPickColumn + 47);
    EXPECT_NE(bar, term.colour_at(kPickRow + 1, kPickColumn + 47));
    EXPECT_NE(bar, term.colour_at(kPickRow, kPickColumn + 48));

    // Up from the first wraps to the last; Down from the last to the first.
    // Every key read rings first, and a wrong letter rings once more.
    // The bell comes as the key is read, the bar after it: wait for both.
    const auto bar_on = [&](int item) {
        // `item` is captured by value because the predicate is polled after `bar_on` has returned.
        return [&, item](const PtyTerminal& t) {
            return t.colour_at(kPickRow + item, kPickColumn + 47) == bar;
        };
    };
    // Bell totals: 1 at start, 2 after Up, 3 after Down, and 5 after "z", which rings once as it
    // is read and once more as a wrong letter.
    press(term, kUp, 2);
    EXPECT_TRUE(term.wait_for(bar_on(2))) << term.screen();
    EXPECT_NE(term.colour_at(kPickRow, kPickColumn + 47), bar);
    press(term, kDown, 3);
    EXPECT_TRUE(term.wait_for(bar_on(0))) << term.screen();
    press(term, "z", 5);

    // h opens the help at once; back from it, the bar stands on Help.
    term.send_keys("h");
    ASSERT_TRUE(term.wait_for_text("HELP  1 of")) << term.screen();
    press(term, kEsc, 6);
    EXPECT_TRUE(term.wait_for_text(kHeading)) << term.screen();
    EXPECT_TRUE(term.wait_for(bar_on(1))) << term.screen();

    // E is Exit to DOS: nothing run, exit code 1.
    term.send_keys("e");
    EXPECT_EQ(term.exit_status(), 1) << term.screen();
    gave_terminal_back(term);
    // Leaving from the menu writes no profiles file.
    EXPECT_FALSE(std::filesystem::exists(dat()));
}

TEST_F(Menus, EachScreenShowsItsLabelsAndFieldsInPlace) {
    PtyTerminal term(box);
    open_screens(term);
    // The legend is on absolute row 24, outside the kTop offset, and is padded to 80 columns.
    EXPECT_EQ(term.row(24), kLegend + std::string(80 - kLegend.size(), ' '));
    const struct {
        int row, column;
        std::string text;
    } screen1[] = {
        {0, 24, "Press <F1> for ZEFRA HELP"},
        {2, 3, "Copy Profile ===>"},
        {2, 32, "1-          2-          3-          4-"},
        {4, 3, "From Path    ===>"},
        {5, 3, "     Drives  ===>"},
        {7, 3, "To Path      ===>"},
        {9, 1, std::string(79, '-')},
        {11, 3, "Process Options?       COPY      MOVE      TEST      VERIFY WRITES"},
        {16, 3, std::string(23, ' ') + "MERGE          SCHRONIZE"},
        {20, 3, std::string(23, ' ') + "MARKED FOR BACKUP    READONLY    HIDDEN    SYSTEM"},
    };
    for (const auto& l : screen1)
        EXPECT_EQ(term.text_at(kTop + l.row, l.column, static_cast<int>(l.text.size())), l.text)
            << term.screen();

    // Up from the profile name goes to MARKED FOR BACKUP, Down from SYSTEM
    // back to the name; Right along the row.
    term.send_keys(kUp);
    // Width 17 is MARKED FOR BACKUP. Right moves to READONLY at column 47 (8 wide), and two more
    // reach SYSTEM at column 69 (6 wide).
    ASSERT_TRUE(term.wait_for(editing(20, 26, 17))) << term.screen();
    EXPECT_EQ(term.row(kHelpLine),
              centred("  Select files DOS has marked as changed since last backup.  "));
    term.send_keys(kRight);
    ASSERT_TRUE(term.wait_for(editing(20, 47, 8))) << term.screen();
    term.send_keys(kRight);
    term.send_keys(kRight);
    ASSERT_TRUE(term.wait_for(editing(20, 69, 6))) << term.screen();
    term.send_keys(kDown);
    ASSERT_TRUE(term.wait_for(text_at_is(kHelpLine, 0, centred(kProfileHelp)))) << term.screen();
    // Down through the text fields to COPY.
    term.send_keys("\r\r\r\r");
    ASSERT_TRUE(term.wait_for(editing(11, 26, 4))) << term.screen();

    term.send_keys(kPgDn);
    ASSERT_TRUE(term.wait_for_text("Screen 2 of 3")) << term.screen();
    ASSERT_TRUE(term.wait_for(editing(1, 3, 45))) << term.screen();
    const struct {
        int row;
        std::string text;
    } screen2[] = {
        {1, "EXCLUDE FILES NAMED IN ZEFRA.EXC EXCLUDE FILE"},
        {11, "ERASE OUTPUT DISKS BEFORE USING       ERASE OUTPUT DISKS ON ALL BUT FIRST"},
        {21, "COPY FILES INSIDE .ZIPS"}};
    for (const auto& l : screen2)
        EXPECT_EQ(term.text_at(kTop + l.row, 3, static_cast<int>(l.text.size())), l.text);
    // Up from the first goes to the last.
    term.send_keys(kUp);
    ASSERT_TRUE(term.wait_for(editing(21, 3, 23))) << term.screen();

    term.send_keys(kPgDn);
    ASSERT_TRUE(term.wait_for_text("Screen 3 of 3")) << term.screen();
    EXPECT_EQ(term.text_at(kTop + 1, 3, 26), "Select files by size ===> ");
    EXPECT_EQ(term.text_at(kTop + 3, 3, 48), "Select by date     from date:          to date: ");
    EXPECT_EQ(term.row(kHelpLine),
              centred("  Process files that are larger (>) or smaller (<) than nnnn  "));
    // Tab from the from date goes to the to date beside it.
    term.send_keys("\r\t");
    ASSERT_TRUE(term.wait_for(text_at_is(
        kHelpLine, 0, centred("  Process files creater or modified before this date.  "))))
        << term.screen();
    term.send_keys("\r\r\r\r\r");
    ASSERT_TRUE(term.wait_for(editing(11, 25, 7))) << term.screen();

    // PgUp on screen 1 shows screen 3.
    term.send_keys(kPgDn);
    ASSERT_TRUE(term.wait_for(text_at_is(0, 0, kScreen1Title))) << term.screen();
    term.send_keys(kPgUp);
    ASSERT_TRUE(term.wait_for_text("Screen 3 of 3")) << term.screen();

    term.send_keys(kEsc);
    EXPECT_EQ(term.exit_status(), 1) << term.screen();
    gave_terminal_back(term);
}

TEST_F(Menus, TogglesTurnTheirExclusionsOff) {
    PtyTerminal term(box);
    open_screens(term);
    // COPY is on and MOVE off in a new profile.
    const CellColour on = term.colour_at(kTop + 11, 26);
    const CellColour off = term.colour_at(kTop + 11, 36);
    ASSERT_NE(on, off);
    auto is_on = [&](int row, int column) { return term.colour_at(kTop + row, column) == on; };
    auto is_off = [&](int row, int column) { return term.colour_at(kTop + row, column) == off; };

    // To SCAN ENTIRE DISK.
    term.send_keys("\r\r\r\r");
    term.send_keys(kDown);
    ASSERT_TRUE(term.wait_for(editing(13, 26, 16))) << term.screen();
    term.send_keys(" ");
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal&) { return is_on(13, 26); }));
    term.send_keys(kRight);
    term.send_keys(" ");
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal&) { return is_on(13, 46); }));
    // Turning on the toggle to the right turned the first one off, so the two exclude each other.
    EXPECT_TRUE(is_off(13, 26)) << "SCAN ENTIRE DISK went off";

    // The CREATE trio: one at a time.
    term.send_keys(kDown);
    term.send_keys(" ");
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal&) { return is_on(15, 26); }));
    term.send_keys(kRight);
    term.send_keys(" ");
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal&) { return is_on(15, 41); }));
    EXPECT_TRUE(is_off(15, 26));
    term.send_keys(kRight);
    term.send_keys(" ");
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal&) { return is_on(15, 56); }));
    EXPECT_TRUE(is_off(15, 26));
    EXPECT_TRUE(is_off(15, 41));

    // SCHRONIZE, then MERGE: MERGE turns SCHRONIZE off and COPY into MOVE.
    term.send_keys(kDown);
    term.send_keys(kRight);
    term.send_keys(" ");
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal&) { return is_on(16, 41); }));
    term.send_keys(kLeft);
    term.send_keys(" ");
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal&) { return is_on(16, 26); }));
    EXPECT_TRUE(is_off(16, 41));
    EXPECT_TRUE(is_on(11, 36)) << "MOVE";
    EXPECT_TRUE(is_off(11, 26)) << "COPY";

    // COPY and MOVE share one bit.
    term.send_keys(kUp);
    term.send_keys(kUp);
    term.send_keys(kUp);
    ASSERT_TRUE(term.wait_for(editing(11, 26, 4))) << term.screen();
    term.send_keys(" ");
    ASSERT_TRUE(term.wait_for([&](const PtyTerminal&) { return is_on(11, 26); }));
    EXPECT_TRUE(is_off(11, 36));

    // Left on the first toggle of a row beeps and stays.
    const int before = term.bells();
    term.send_keys(kLeft);
    ASSERT_TRUE(term.wait_for(bells_at_least(before + 1)));
    EXPECT_TRUE(term.wait_for(editing(11, 26, 4)));

    term.send_keys(kEsc);
    EXPECT_EQ(term.exit_status(), 1) << term.screen();
    EXPECT_FALSE(std::filesystem::exists(dat())) << "Esc saves nothing";
    EXPECT_TRUE(box.exists('C', "SRC/A.TXT"));
}

TEST_F(Menus, NamedProfileRunsTheCopyAndIsSavedByteForByte) {
    {
        PtyTerminal term(box);
        open_screens(term);
        term.send_keys("work\r");            // the name, upper-cased
        term.send_keys("C:\\SRC\\*.*\r\r");  // From Path; no drives
        term.send_keys("D:\\OUT\r");         // To Path
        ASSERT_TRUE(term.wait_for(editing(11, 26, 4))) << term.screen();
        term.send_keys(kRight);
        term.send_keys(" ");  // MOVE
        term.send_keys(kDown);
        term.send_keys(kDown);
        term.send_keys(" ");  // CREATE NEW
        term.send_keys(kF10);
        end_at_final_key(term);
    }
    EXPECT_EQ(box.read('D', "OUT/SRC/A.TXT"), "hello\n");
    EXPECT_EQ(box.read('D', "OUT/SRC/B.TXT"), "world!!");
    EXPECT_FALSE(box.exists('C', "SRC/A.TXT")) << "moved";
    // The option bytes hold the MOVE and CREATE NEW choices as the program encodes them. The name
    // is stored upper-cased and without padding.
    EXPECT_EQ(read_dat(), dat_image({{"WORK", "C:\\SRC\\*.*", "D:\\OUT", {0x41, 0, 0, 0, 0}}}));

    // Offered again at the next start: its name on screen 1 and its values.
    box.write('C', "SRC/C.TXT", "again");
    PtyTerminal term(box);
    open_screens(term);
    EXPECT_EQ(term.text_at(kTop + 2, 34, 4), "WORK");
    // The name field shows the name padded to 8 columns, while slot 1 at column 34 shows it bare.
    EXPECT_EQ(term.text_at(kTop + 2, 21, 8), "WORK    ");
    EXPECT_EQ(term.text_at(kTop + 4, 21, 10), "C:\\SRC\\*.*");
    term.send_keys(kF10);
    end_at_final_key(term);
    EXPECT_EQ(box.read('D', "OUT/SRC/C.TXT"), "again");
}

TEST_F(Menus, FifthProfilePushesOutTheOldestAndADigitLoadsByPlace) {
    const auto saved = [](const char* name) {
        return SavedProfile{name, "C:\\SRC\\B.TXT", "D:\\", {}};
    };
    // All four slots are full before the run.
    write_dat(dat_image({saved("P1"), saved("P2"), saved("P3"), saved("P4")}));
    {
        PtyTerminal term(box);
        open_screens(term);
        const int columns[] = {34, 46, 58, 70};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(term.text_at(kTop + 2, columns[i], 2), "P" + std::to_string(i + 1));
        // A new name clears every setting but the name.
        term.send_keys("NEW\r");
        ASSERT_TRUE(term.wait_for(text_at_is(kTop + 4, 21, "          "))) << term.screen();
        term.send_keys("C:\\SRC\\A.TXT\r\rD:\\\r");
        ASSERT_TRUE(term.wait_for(editing(11, 26, 4))) << term.screen();
        term.send_keys(kF10);
        end_at_final_key(term);
    }
    const std::string after_new = read_dat();
    // The new profile goes to the front and the others move down one slot, so the oldest, P4, is
    // dropped.
    EXPECT_EQ(
        after_new,
        dat_image({{"NEW", "C:\\SRC\\A.TXT", "D:\\", {}}, saved("P1"), saved("P2"), saved("P3")}));
    EXPECT_EQ(box.read('D', "A.TXT"), "hello\n");
    EXPECT_FALSE(box.exists('D', "B.TXT"));

    // "3" as the first key loads the third and ends the edit; F10 moves it
    // to the front and runs with its settings.
    PtyTerminal term(box);
    open_screens(term);
    // The slots are now NEW, P1, P2, P3, so "3" loads P2. With the name field ended, the next keys
    // go straight to F10.
    term.send_keys("3");
    ASSERT_TRUE(term.wait_for(text_at_is(kTop + 2, 21, "P2      "))) << term.screen();
    ASSERT_TRUE(term.wait_for(text_at_is(kTop + 4, 21, "C:\\SRC\\B.TXT"))) << term.screen();
    term.send_keys(kF10);
    end_at_final_key(term);
    // Running P2 moves it to the front, and the rest keep their order: NEW, P1, P3.
    EXPECT_EQ(
        read_dat(),
        dat_image({saved("P2"), {"NEW", "C:\\SRC\\A.TXT", "D:\\", {}}, saved("P1"), saved("P3")}));
    EXPECT_EQ(box.read('D', "B.TXT"), "world!!");
}

TEST_F(Menus, ShortOrGarbageProfilesFileIsIgnored) {
    // A copy one byte short, a file of the right size filled with 0xFF, and 3000 bytes of 'Z'.
    // None of them may show a profile, and each must still be byte-for-byte the same after Esc.
    const std::string good = dat_image({{"KEPT", "C:\\SRC\\*.*", "D:\\", {}}});
    for (const std::string& bytes :
         {good.substr(0, 1147), std::string(1148, '\xFF'), std::string(3000, 'Z')}) {
        SCOPED_TRACE(bytes.size());
        write_dat(bytes);
        PtyTerminal term(box);
        open_screens(term);
        for (int column : {34, 46, 58, 70})
            EXPECT_EQ(term.text_at(kTop + 2, column, 8), std::string(8, ' ')) << term.screen();
        EXPECT_EQ(term.text_at(kTop + 4, 21, 10), std::string(10, ' '));
        term.send_keys(kEsc);
        EXPECT_EQ(term.exit_status(), 1) << term.screen();
        gave_terminal_back(term);
        EXPECT_EQ(read_dat(), bytes) << "left as it was";
    }
}

TEST_F(Menus, RunTheParserWouldRefuseIsNotStarted) {
    PtyTerminal term(box);
    open_screens(term);
    // Enter leaves the name empty, which means no profile, then From Path, Drives, To Path, and on
    // to COPY.
    term.send_keys("\rC:\\SRC\\*.*\r\rD:\\\r");
    ASSERT_TRUE(term.wait_for(editing(11, 26, 4))) << term.screen();
    term.send_keys(kDown);
    term.send_keys(kDown);
    term.send_keys(kDown);
    term.send_keys(kRight);
    term.send_keys(" ");  // SCHRONIZE
    ASSERT_TRUE(term.wait_for(editing(16, 41, 9))) << term.screen();
    term.send_keys(kPgDn);
    ASSERT_TRUE(term.wait_for(editing(1, 3, 45))) << term.screen();
    term.send_keys(kUp);
    term.send_keys(" ");  // COPY FILES INSIDE .ZIPS
    ASSERT_TRUE(term.wait_for(editing(21, 3, 23))) << term.screen();
    term.send_keys(kF10);
    // F10 is refused with exit code 1 and the parser's own message. No copy is started, so D stays
    // empty.
    EXPECT_EQ(term.exit_status(), 1) << term.screen();
    gave_terminal_back(term);
    EXPECT_TRUE(term.screen_contains("Cannot use the /DY switch with /IZ")) << term.screen();
    EXPECT_EQ(box.tree('D'), std::vector<std::string>{});
}

TEST_F(Menus, CurrentDirectoryTooLongForThePathFieldIsNotCut) {
    const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF";
    box.write('C', deep + "/X.TXT", "x");
    box.set_cwd(box.drive('C') / deep);
    PtyTerminal term(box);
    open_screens(term);
    // Enter leaves the name, then leaves the empty From Path. Leaving it empty is what tries to
    // fill it from the current directory.
    term.send_keys("\r\r");
    ASSERT_TRUE(term.wait_for(text_at_is(
        kHelpLine, 0,
        centred("  The current directory does not fit this field: type the path instead.  "))))
        << term.screen();
    EXPECT_EQ(term.text_at(kTop + 4, 21, 55), std::string(55, ' '));
    term.send_keys(kEsc);
    EXPECT_EQ(term.exit_status(), 1) << term.screen();

    // A short one fills the empty field.
    box.set_cwd(box.drive('C') / "SRC");
    PtyTerminal again(box);
    open_screens(again);
    again.send_keys("\r\r");
    // A short current directory fills the field as C:\SRC\*.*, 10 characters.
    ASSERT_TRUE(again.wait_for(text_at_is(kTop + 4, 21, "C:\\SRC\\*.*"))) << again.screen();
    again.send_keys(kEsc);
    EXPECT_EQ(again.exit_status(), 1);
}

TEST_F(Menus, CtrlBreakInThePickListGivesTheTerminalBack) {
    PtyTerminal term(box);
    // The shell prints the marker before the program starts, so it is the user's screen that must
    // come back.
    term.start({}, "printf 'MARKER of the user'");
    ASSERT_TRUE(term.wait_for_text(kHeading)) << term.screen();
    ASSERT_TRUE(term.wait_for(bells_at_least(1)));
    term.send_keys(kCtrlC);
    // Ctrl-C in the pick list ends the program with 231, and the marker left at the top left shows
    // that the earlier screen was restored.
    EXPECT_EQ(term.exit_status(), 231) << term.screen();
    gave_terminal_back(term);
    EXPECT_EQ(term.text_at(0, 0, 18), "MARKER of the user") << term.screen();
}

TEST_F(Menus, ProfilesFileThatCannotBeWrittenEndsWithTwo) {
    // A directory named ZEFRA.DAT, with a folder inside, makes writing the profiles file fail.
    std::filesystem::create_directories(dat() / "KEEP");
    PtyTerminal term(box);
    open_screens(term);
    term.send_keys("NAMED\rC:\\SRC\\*.*\r\rD:\\\r");
    ASSERT_TRUE(term.wait_for(editing(11, 26, 4))) << term.screen();
    term.send_keys(kF10);
    // A failed save ends with exit code 2 before any copy runs, and the directory in the way is
    // left as it was.
    EXPECT_EQ(term.exit_status(), 2) << term.screen();
    gave_terminal_back(term);
    EXPECT_TRUE(term.screen_contains("ZEFRA QVWRITDT error writing ")) << term.screen();
    EXPECT_TRUE(std::filesystem::is_directory(dat() / "KEEP"));
    EXPECT_EQ(box.tree('D'), std::vector<std::string>{}) << "no run after it";
}

TEST_F(Menus, EscOnTheSelectionMenuEndsWithOne) {
    PtyTerminal term(box);
    start_menu(term);
    term.send_keys(kEsc);
    EXPECT_EQ(term.exit_status(), 1) << term.screen();
    gave_terminal_back(term);
}

TEST(MenusWithoutTerminal, UsageTextAndExitOne) {
    Sandbox box;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"/S"}}) {
        // Run through pipes with no terminal, neither no arguments nor a lone /S opens the menu.
        // Both print the usage and exit with 1, without the missing-source error.
        const RunResult r = box.run(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.out.find("ZEFRA from_spec [to_spec] [/switches]"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("ZEFRA /?"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("source file specification not entered"), std::string::npos);
    }
}

}  // namespace
}  // namespace zefra::test
