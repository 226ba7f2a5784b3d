// What a Linux user meets first: --help and --version, host paths typed
// where DOS paths belong, erasing refused on host drives, honest totals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pty_terminal.h"
#include "sandbox.h"
#include "tests/support/shell.h"

namespace zefra::test {
namespace {

// Every host-path message below ends with this same hint.
const std::string kDosHint = " here; DOS paths use \\ and switches start with /\n";

// command -v succeeds only for a command found on PATH, and the && chain makes the result true
// only if all three are present.
bool have_disk_tools() {
    return std::system(
               "command -v mkfs.fat >/dev/null && command -v fsck.fat >/dev/null && "
               "command -v minfo >/dev/null") == 0;
}

// The map "C" names no directory, and help must still come out before any map is read.
TEST(FirstHour, HelpAndVersionAnswerAsLinuxCommandsDo) {
    Sandbox box;
    // A broken drive map does not keep help away.
    box.set_env("ZEFRA_DRIVES", "C");
    for (const char* ask : {"--help", "-h", "-?"}) {
        const RunResult r = box.run({ask});
        EXPECT_EQ(r.exit_code, 0) << ask;
        // rfind at position 0 tests that the output starts with the usage line.
        EXPECT_EQ(r.out.rfind("Usage: zefra from_spec [to_spec] [/switches]\n", 0), 0u) << r.out;
        EXPECT_TRUE(has(r.out, "ZEFRA_DRIVES")) << r.out;
        EXPECT_TRUE(has(r.out, "zefra /? shows the twelve help pages")) << r.out;
    }
    const RunResult v = box.run({"--version"});
    EXPECT_EQ(v.exit_code, 0);
    EXPECT_EQ(v.out, "ZEFRA  Version 9.3D  --  13 Dec 2026  --  File copy and move utility\n");
}

// Each case types a host path where a DOS path is expected. The run must print exactly the path,
// its DOS form and the hint, and end with code 1.
TEST(FirstHour, HostPathsAreExplainedWithTheirDosForm) {
    Sandbox box;
    box.write('C', "src/odd/a.txt", "a");
    const std::string c = box.drive('C').string();
    // The cases cover an absolute host source, a target not yet made, relative and ./ sources, a
    // host path given as a separate argument after /S, and a home path outside every drive.
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{c + "/src", "D:"}, c + "/src is C:\\SRC" + kDosHint},
        // A target not made yet, after a good source.
        {{"*.*", c + "/src/new"}, c + "/src/new is C:\\SRC\\NEW" + kDosHint},
        {{"src/odd", "D:"}, "src/odd is C:\\SRC\\ODD" + kDosHint},
        {{"./src", "D:"}, "./src is C:\\SRC" + kDosHint},
        {{"*.*", "D:", "/S", box.drive('D').string()},
         box.drive('D').string() + " is D:\\" + kDosHint},
        {{"~/x.txt", "D:"}, "~/x.txt lies outside every drive" + kDosHint},
    };
    for (const Case& k : cases) {
        const RunResult r = box.run(k.args);
        EXPECT_EQ(r.out, k.expected);
        EXPECT_EQ(r.exit_code, 1) << k.expected;
    }
    // Glued switches and DOS paths are still what they were.
    const RunResult good = box.run({"C:\\SRC\\ODD\\*.*", "D:/S/U"});
    EXPECT_EQ(good.exit_code, 0) << good.out;
    EXPECT_TRUE(box.exists('D', "a.txt")) << good.out;
}

TEST(FirstHour, TypedTargetNamesAreMadeAsTypedAndNeverWildcards) {
    Sandbox box;
    box.write('C', "F1.TXT", "one");
    box.write('C', "F2.TXT", "two");
    // A name made only of characters outside any DOS code page.
    const std::string nihon = "\u65e5\u672c.txt";
    // A source a code page cannot name is refused, not read as "F?.TXT".
    const RunResult source = box.run({"C:\\F\u65e5.TXT", "D:", "/BA"});
    EXPECT_TRUE(has(source.out, "has no DOS form and is never taken as a wildcard")) << source.out;
    EXPECT_EQ(source.exit_code, 1);
    EXPECT_TRUE(box.tree('D').empty());
    // On a host drive the target is made under the name as typed.
    const RunResult host = box.run({"C:\\F1.TXT", "D:\\" + nihon, "/BA"});
    EXPECT_EQ(host.exit_code, 0) << host.out;
    const RunResult long_name = box.run({"C:\\F2.TXT", "D:\\verylongname.text", "/BA"});
    EXPECT_EQ(long_name.exit_code, 0) << long_name.out;
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"verylongname.text", nihon}));
    EXPECT_EQ(box.read('D', nihon), "one");

    // The host-drive checks above have already run when the image part is skipped.
    if (!have_disk_tools()) GTEST_SKIP() << "dosfstools and mtools are needed";
    const std::filesystem::path image = box.root() / "disk.img";
    run_shell("mkfs.fat -C " + shell_quote(image.string()) + " 1440");
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() + ";A=" + image.string());
    // On an image a long name is cut to 8.3; a name it cannot hold is refused.
    const RunResult cut = box.run({"C:\\F2.TXT", "A:\\verylongname.text", "/BA"});
    EXPECT_EQ(cut.exit_code, 0) << cut.out;
    EXPECT_EQ(run_shell("MTOOLS_SKIP_CHECK=1 mtype -i " + shell_quote(image.string()) +
                        " ::VERYLONG.TEX"),
              "two");
    const RunResult refused = box.run({"C:\\F1.TXT", "A:\\" + nihon, "/BA"});
    EXPECT_TRUE(has(refused.out, "drive A: cannot hold a name with characters DOS lacks"))
        << refused.out;
    EXPECT_EQ(refused.exit_code, 1);
}

// Both erase switches, with and without /T, must be refused with code 1 before anything on D:
// changes. The Y answers rule out a "no" answer as the reason.
TEST(FirstHour, ErasingIsRefusedOnHostDrivesBeforeAnythingIsTouched) {
    Sandbox box;
    box.write('C', "SRC/A.TXT", "a");
    box.write('D', "KEEP.TXT", "keep");
    box.write('D', "SUB/OLD.TXT", "old");
    for (const char* sw : {"/D-", "/D2"}) {
        for (const char* test : {"/BA", "/T"}) {
            const RunResult r = box.run({"C:\\SRC\\*.*", "D:\\SUB\\", sw, test}, "YYYY");
            EXPECT_EQ(r.exit_code, 1) << sw << test;
            EXPECT_TRUE(has(r.out,
                            "Erasing (/D-, /D2) works on image drives only; D: is a host "
                            "directory\n"))
                << r.out;
            EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"KEEP.TXT", "SUB/", "SUB/OLD.TXT"}))
                << sw << test;
        }
    }
}

TEST(FirstHour, TestModeReportsTheErase) {
    if (std::system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") != 0)
        GTEST_SKIP() << "dosfstools and mtools are needed";
    Sandbox box;
    box.write('C', "SRC/A.TXT", "a");
    const std::filesystem::path image = box.root() / "disk.img";
    int rc = -1;
    // One && chain formats the image, writes OLD.TXT in the sandbox root and copies it in. rc is
    // nonzero if any step failed, and made holds the output for the message.
    const std::string made =
        run_shell("mkfs.fat -C " + shell_quote(image.string()) + " 1440 && echo old > " +
                      shell_quote((box.root() / "OLD.TXT").string()) +
                      " && MTOOLS_SKIP_CHECK=1 mcopy -i " + shell_quote(image.string()) + " " +
                      shell_quote((box.root() / "OLD.TXT").string()) + " ::OLD.TXT",
                  &rc);
    ASSERT_EQ(rc, 0) << made;
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() + ";A=" + image.string());
    // /T reports the erase but must leave OLD on the image.
    const RunResult r = box.run({"C:\\SRC\\*.*", "A:", "/D-", "/T"});
    EXPECT_TRUE(has(r.out, "Drive A: would be erased\n")) << r.out;
    EXPECT_TRUE(has(run_shell("MTOOLS_SKIP_CHECK=1 mdir -i " + shell_quote(image.string()) + " ::"),
                    "OLD"));
}

// BIG.BIN is 3LL << 30 = 3,221,225,472 bytes, above 2,147,483,648 = 2^31. Selecting it while the
// 5-byte SMALL.TXT is left out needs sizes wider than 32 bits.
TEST(FirstHour, SizeValuesAreSixtyFourBit) {
    Sandbox box;
    box.write('C', "SRC/SMALL.TXT", "small");
    box.write('C', "SRC/BIG.BIN", "");
    std::filesystem::resize_file(box.drive('C') / "SRC/BIG.BIN", 3LL << 30);  // sparse
    const RunResult r = box.run({"C:\\SRC\\*.*", "D:", "/SZ:)2147483648", "/T", "/NN"});
    EXPECT_TRUE(has(r.out, "BIG.BIN")) << r.out;
    EXPECT_FALSE(has(r.out, "SMALL.TXT")) << r.out;
    // The largest 64-bit unsigned value, 18,446,744,073,709,551,615, is smaller than this 20-digit
    // number, so the value cannot be held and is refused as a parameter.
    const RunResult bad = box.run({"C:\\SRC\\*.*", "D:", "/BA", "/SZ:99999999999999999999"});
    EXPECT_EQ(bad.out.rfind("(SZ:99999999999999999999) is not a valid switch parameter.\n", 0), 0u)
        << bad.out;
    EXPECT_EQ(bad.exit_code, 1);
}

// The read-only image makes the write fail, and "F" fails it. The summary still counts the file's
// 5 characters and reports 1 failed, with exit code 1.
TEST(FirstHour, FailedFilesAreCountedInTheSummary) {
    if (!have_disk_tools()) GTEST_SKIP() << "dosfstools and mtools are needed";
    Sandbox box;
    box.write('C', "A.TXT", "hello");
    const std::filesystem::path image = box.root() / "disk.img";
    run_shell("mkfs.fat -C " + shell_quote(image.string()) + " 1440");
    ::chmod(image.c_str(), 0444);
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() + ";A=" + image.string());
    const RunResult r = box.run({"C:\\A.TXT", "A:", "/NN"}, "F");
    EXPECT_TRUE(has(r.out, "Selected 1 files containing 5 characters\n1 files failed\n")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
}

// The older copy on D: makes the program ask before replacing it. With no input at all, the echoed
// <Esc> must still end its line.
TEST(FirstHour, PlainAnswersEndTheirLine) {
    Sandbox box;
    box.write('C', "SRC/A.TXT", "new");
    box.write('D', "A.TXT", "old");
    box.set_mtime('D', "A.TXT", 2020, 1, 1);
    // No answer reads as Esc, which is echoed like any other answer.
    const RunResult r = box.run({"C:\\SRC\\A.TXT", "D:", "/NN"});
    EXPECT_TRUE(has(r.out, "<Escape>?  <Esc>\n")) << r.out;
}

// Spaces around the = and ; signs are ignored, and ~ is resolved. An image not yet present is a
// not-ready drive, not a map error naming ZEFRA_DRIVES.
TEST(FirstHour, DriveMapIsForgivingAndClear) {
    Sandbox box;
    box.write('C', "A.TXT", "a");
    const std::string c = box.drive('C').string();
    // Blanks, a home-relative image that does not exist yet: an empty drive.
    box.set_env("ZEFRA_DRIVES", " C = " + c + " ; A = ~/fresh.img ");
    const RunResult empty = box.run({"C:\\A.TXT", "A:", "/NN"}, "x");
    EXPECT_TRUE(has(empty.out, "Drive was not ready")) << empty.out;
    EXPECT_FALSE(has(empty.out, "ZEFRA_DRIVES")) << empty.out;

    // 1234 is not one of the diskette kinds, so the run fails and lists the allowed ones.
    box.set_env("ZEFRA_DRIVES", "C=" + c + ";A=~/fresh.img,1234");
    const RunResult kind = box.run({"C:\\A.TXT", "A:"});
    EXPECT_TRUE(has(kind.out, "(diskette kinds: 360, 720, 1200, 1440, 2880)")) << kind.out;
    EXPECT_NE(kind.exit_code, 0);

    // The map is reset to C: alone, so the only bad switch comes from the ZEFRA variable, and the
    // message must say where it came from.
    box.set_env("ZEFRA_DRIVES", "C=" + c);
    box.set_env("ZEFRA", "/Z");
    const RunResult variable = box.run({"*.*", "D:", "/BA"});
    EXPECT_EQ(variable.out.rfind("(Z) is not a valid switch parameter.\n"
                                 "That switch comes from the ZEFRA variable.\n",
                                 0),
              0u)
        << variable.out;
}

// A 2880 kind is 80 cylinders × 2 heads × 36 sectors = 5760 sectors of 512 bytes, 2,949,120 bytes.
TEST(FirstHour, TwoPointEightyEightImagesGetTheirFullSize) {
    if (!have_disk_tools()) GTEST_SKIP() << "dosfstools and mtools are needed";
    Sandbox box;
    box.write('C', "A.TXT", "a");
    const std::filesystem::path image = box.root() / "big.img";
    // A zero-length file is taken as a blank diskette that the run formats.
    std::ofstream(image.string());  // an empty image is a blank diskette
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() + ";A=" + image.string() + ",2880");
    const RunResult r = box.run({"C:\\A.TXT", "A:", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "Disk in A: successfully formatted")) << r.out;
    // Written to a pipe: one line each ten cylinders, ending at the full count.
    EXPECT_TRUE(has(r.out, "   10 cylinders of  80 formatted\n")) << r.out;
    EXPECT_TRUE(has(r.out, "   80 cylinders of  80 formatted\n")) << r.out;
    // With output to a pipe, progress is written as whole lines and never redrawn with a carriage
    // return.
    EXPECT_FALSE(has(r.out, "\r")) << r.out;
    int rc = -1;
    const std::string fsck = run_shell("fsck.fat -n " + shell_quote(image.string()), &rc);
    EXPECT_EQ(rc, 0) << fsck;
    const std::string info =
        run_shell("MTOOLS_SKIP_CHECK=1 minfo -i " + shell_quote(image.string()) + " ::");
    EXPECT_TRUE(has(info, "sectors per track: 36")) << info;
    // minfo prints the sector count in its big or small size field depending on the boot sector,
    // so either field is accepted.
    EXPECT_TRUE(has(info, "big size: 5760 sectors") || has(info, "small size: 5760 sectors"))
        << info;
}

TEST(FirstHour, AFileLargerThanAWholeDiskIsNotRetriedForEver) {
    if (!have_disk_tools()) GTEST_SKIP() << "dosfstools and mtools are needed";
    Sandbox box;
    // 400 KiB is 409,600 bytes, more than the 368,640 bytes a whole 360 diskette holds, so no
    // fresh disk could ever take it.
    box.write('C', "BIG.BIN", std::string(400 * 1024, 'b'));
    const std::filesystem::path floppies = box.root() / "floppies";
    std::filesystem::create_directories(floppies);
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() +
                                    ";A=" + (floppies / "disk%02d.img").string() + ",360");
    // The "N" answer skips the file. Offering no other-disk choice means no second image is ever
    // made.
    const RunResult r = box.run({"C:\\BIG.BIN", "A:", "/NN"}, "N");
    EXPECT_TRUE(has(r.out, "BIG.BIN can never fit on one disk of drive A:\n")) << r.out;
    EXPECT_TRUE(has(r.out, "   <T>=terminate  <N>=Try next file  <S>plit:  N\n")) << r.out;
    EXPECT_FALSE(has(r.out, "<D>=Use another Disk")) << r.out;
    EXPECT_FALSE(std::filesystem::exists(floppies / "disk02.img"));
}

// The README's first-copy block, run as written by a shell in the sandbox.
TEST(FirstHour, ReadmeFirstCopyExamplesRun) {
    if (!have_disk_tools()) GTEST_SKIP() << "dosfstools and mtools are needed";
    std::ifstream in(std::string(ZEFRA_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    // The block is the text between the first ```sh fence after the First copy heading and the
    // next fence. The +6 skips the opening "```sh\n".
    const std::size_t section = readme.find("## First copy");
    ASSERT_NE(section, std::string::npos);
    const std::size_t open = readme.find("```sh\n", section);
    const std::size_t close = readme.find("```", open + 6);
    ASSERT_NE(close, std::string::npos);
    const std::string block = readme.substr(open + 6, close - open - 6);

    Sandbox box;
    const std::filesystem::path bin = box.root() / "bin";
    std::filesystem::create_directories(bin);
    // The symlink is placed first on PATH, so the README's plain zefra commands run the binary
    // under test.
    std::filesystem::create_symlink(ZEFRA_BINARY, bin / "zefra");
    // set -e stops the script at the first failing command, so rc reflects any failing step.
    std::ofstream(box.root() / "first.sh") << "set -e\n" << block;
    int rc = -1;
    // HOME is the sandbox root, so ~ in the README stays inside the sandbox. Input from /dev/null
    // means no question can wait for a key.
    const std::string out = run_shell(
        "cd " + shell_quote(box.root().string()) + " && HOME=" + shell_quote(box.root().string()) +
            " ZEFRA_HOME=" + shell_quote(box.home().string()) + " PATH=" +
            shell_quote(bin.string()) + ":\"$PATH\" MTOOLS_SKIP_CHECK=1 sh first.sh </dev/null",
        &rc);
    EXPECT_EQ(rc, 0) << out;
    int copied = 0;
    // The README's copies may land at any depth under backup. The iterator throws if backup was
    // never made, which fails the test.
    for (const auto& e : std::filesystem::recursive_directory_iterator(box.root() / "backup"))
        copied += e.path().filename() == "a.txt" || e.path().filename() == "b.txt";
    EXPECT_EQ(copied, 2) << out;
    const std::filesystem::path disk = box.root() / "floppies/disk01.img";
    ASSERT_TRUE(std::filesystem::exists(disk)) << out;
    // mdir -/ lists recursively and -b prints bare names, and either case of the name is accepted.
    const std::string listing =
        run_shell("MTOOLS_SKIP_CHECK=1 mdir -/ -b -i " + shell_quote(disk.string()) + " ::");
    EXPECT_TRUE(has(listing, "A.TXT") || has(listing, "a.txt")) << listing;
}

// The full screen: final lines after it, Ctrl-C at a question, small terminals.
class FirstHourScreen : public ::testing::Test {
  protected:
    // Every screen test starts with SRC/A.TXT holding "hello\n" (6 characters, as the summaries
    // expect), dated 1 May 2024.
    FirstHourScreen() {
        box.write('C', "SRC/A.TXT", "hello\n");
        box.set_mtime('C', "SRC/A.TXT", 2024, 5, 1);
    }
    Sandbox box;
};

// The full screen must have used the alternate screen and left it, so the summary line remains on
// the user's normal screen.
TEST_F(FirstHourScreen, FinalLinesStayOnTheUsersScreen) {
    PtyTerminal term(box);
    term.start({"C:\\SRC\\*.*", "D:", "/EQ"});
    ASSERT_EQ(term.exit_status(), 0) << term.screen();
    EXPECT_TRUE(term.alt_screen_seen());
    EXPECT_FALSE(term.alt_screen_active());
    EXPECT_TRUE(term.screen_contains("Selected 1 files containing 6 characters")) << term.screen();
}

// The older D:\A.TXT brings up the replace question. Ctrl-C (byte 0x03) there must kill the run by
// SIGINT, restore the normal screen and line mode, and leave the old file untouched.
TEST_F(FirstHourScreen, CtrlCAtAQuestionEndsTheRun) {
    box.write('D', "A.TXT", "old");
    box.set_mtime('D', "A.TXT", 2020, 1, 1);
    PtyTerminal term(box);
    term.start({"C:\\SRC\\A.TXT", "D:"});
    ASSERT_TRUE(term.wait_for_text("<Escape>?")) << term.screen();
    term.send_keys("\x03");
    EXPECT_EQ(term.exit_status(), 128 + SIGINT) << term.screen();
    EXPECT_FALSE(term.alt_screen_active());
    EXPECT_TRUE(term.line_mode());
    EXPECT_EQ(box.read('D', "A.TXT"), "old");
}

// 24 rows by 80 columns is one row short of 80x25, so the full screen is never entered.
TEST_F(FirstHourScreen, SmallTerminalSaysWhyLinesAreShown) {
    PtyTerminal term(box, 24, 80);
    term.start({"C:\\SRC\\*.*", "D:"});
    EXPECT_EQ(term.exit_status(), 0) << term.screen();
    EXPECT_FALSE(term.alt_screen_seen());
    EXPECT_TRUE(term.screen_contains("The terminal is smaller than 80x25; plain lines are shown"))
        << term.screen();
}

// Plain lines on a terminal are gathered, not written one by one: each
// question still comes after every line before it, and the end shows all.
TEST_F(FirstHourScreen, GatheredPlainLinesComeBeforeQuestionsAndAtTheEnd) {
    // Files B through Y are 24 plain copies. With Z.TXT and the fixture's A.TXT, one question
    // comes only after many plain lines.
    for (char c = 'B'; c <= 'Y'; ++c) box.write('C', std::string("SRC/") + c + ".TXT", "data\n");
    box.write('C', "SRC/Z.TXT", "new\n");
    box.write('D', "Z.TXT", "old");
    box.set_mtime('D', "Z.TXT", 2020, 1, 1);
    PtyTerminal term(box, 24, 80);
    term.start({"C:\\SRC\\*.*", "D:"});
    ASSERT_TRUE(term.wait_for_text("<Escape>?")) << term.screen();
    EXPECT_TRUE(term.screen_contains("Y.TXT")) << term.screen();
    // The bell marks the question as fully shown, so the N is not sent before the program reads
    // keys.
    ASSERT_TRUE(term.wait_for([](const PtyTerminal& t) { return t.bells() > 0; }));
    term.send_keys("N");
    ASSERT_EQ(term.exit_status(), 0) << term.screen();
    EXPECT_TRUE(term.screen_contains("Skipped 1 files.  Selected 25 files")) << term.screen();
    EXPECT_EQ(box.read('D', "Z.TXT"), "old");
}

// 2147483648 bytes is exactly 2,097,152 KiB, too wide for the panel's size field as plain bytes.
TEST_F(FirstHourScreen, WideNumbersAreScaledOnThePanel) {
    box.write('C', "SRC/BIG.BIN", "");
    std::filesystem::resize_file(box.drive('C') / "SRC/BIG.BIN", 2147483648LL);
    PtyTerminal term(box);
    term.start({"C:\\SRC\\BIG.BIN", "D:", "/T"});
    // Size: on panel row 3 from column 9, inside the panel's border.
    ASSERT_TRUE(term.wait_for(text_at_is(2 + 3, 1 + 9, "2097152K"))) << term.screen();
    EXPECT_EQ(term.text_at(2 + 3, 1, 8), "  Size: ") << term.screen();
    // Any key ends the test run, and exit_status waits for the process to end.
    term.send_keys(" ");
    term.exit_status();
}

// The digits of a number however it is grouped ("358,400", "358 400").
std::string digits_of(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// mformat -f 360 makes a labelled 360 diskette image in place.
TEST_F(FirstHourScreen, FreespaceAfterADisketteRunIsTheDiskettes) {
    if (!have_disk_tools()) GTEST_SKIP() << "dosfstools and mtools are needed";
    const std::string image = (box.root() / "disk.img").string();
    int rc = -1;
    const std::string made = run_shell(
        "MTOOLS_SKIP_CHECK=1 mformat -C -f 360 -v BACKUP1 -i " + shell_quote(image) + " ::", &rc);
    ASSERT_EQ(rc, 0) << made;
    box.write('C', "SRC/B.TXT", std::string(3000, 'b'));
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() + ";A=" + image + ",360");
    box.set_env("MTOOLS_SKIP_CHECK", "1");

    PtyTerminal term(box);
    term.start({"C:\\SRC\\*.*", "A:\\"});
    ASSERT_TRUE(term.wait_for_text("Press any key to end")) << term.screen();
    // Panel row 15: the label, then the number right-aligned in 14 columns.
    EXPECT_EQ(term.text_at(2 + 15, 1, 12), "  Freespace:") << term.screen();
    // The diskette's label, read once for both files.
    EXPECT_TRUE(term.screen_contains("Destination --  Label:BACKUP1")) << term.screen();
    // The field is read while the final screen is still shown, before the key that ends the run.
    const std::string field = term.text_at(2 + 15, 1 + 12, 14);
    term.send_keys(" ");
    ASSERT_EQ(term.exit_status(), 0) << term.screen();

    // 354 clusters of 1,024 bytes, less one for A.TXT and three for B.TXT.
    EXPECT_EQ(field, "       358,400");
    const std::string listing =
        run_shell("MTOOLS_SKIP_CHECK=1 mdir -i " + shell_quote(image) + " ::");
    // Only the line holding " bytes free" is compared, digit by digit, so mdir's digit grouping
    // does not matter.
    const std::size_t free_at = listing.find(" bytes free");
    ASSERT_NE(free_at, std::string::npos) << listing;
    const std::size_t line = listing.rfind('\n', free_at);
    const std::size_t start = line == std::string::npos ? 0 : line + 1;
    EXPECT_EQ(digits_of(field), digits_of(listing.substr(start, free_at - start))) << listing;
}

}  // namespace
}  // namespace zefra::test
