// Start-up, switch errors and the run ending, seen from the command line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sandbox.h"

namespace zefra::test {
namespace {

// Every command error in the table below ends with this line; its "press any key" pause takes the
// first answer, so the output is compared exactly, with no prompt echo in between.
const std::string kHelpPointer =
    "Error.  Enter ZEFRA without parameters for help. (press any key to continue)\n";
// Follows the help pointer in most error cases; the two /QA cases and the no-source case end
// without it.
const std::string kEmptySummary = "Selected 0 files containing 0 characters\n";

// One row of the error table, run in a fresh Sandbox and matched exactly against the whole of
// standard output.
struct CommandCase {
    std::string name;
    std::vector<std::string> args;
    std::string zefra_variable;  // empty: unset
    std::string expected_out;
    int expected_code;
};

// Found by argument-dependent lookup in this namespace, so gtest prints a failing row by its name
// instead of dumping the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandErrors : public ::testing::TestWithParam<CommandCase> {};

// Any extra or missing line fails the row, since the full output is compared; timed_out staying
// false shows the error pause did not wait for ever on a key.
TEST_P(CommandErrors, ShowTheirTextAndExitCode) {
    const CommandCase& c = GetParam();
    Sandbox box;
    // An empty zefra_variable means the variable is left unset, not set to an empty value.
    if (!c.zefra_variable.empty()) box.set_env("ZEFRA", c.zefra_variable);
    const RunResult r = box.run(c.args);
    EXPECT_EQ(r.out, c.expected_out);
    EXPECT_EQ(r.exit_code, c.expected_code);
    EXPECT_FALSE(r.timed_out);
}

// Rows are numbered by position in the test names; PrintTo puts each row's name in the parameter
// shown on failure.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandErrors,
    ::testing::Values(
        CommandCase{"InvalidSwitchLetter",
                    {"*.*", "D:", "/SAX"},
                    "",
                    "(X) is not a valid switch parameter.\n" + kHelpPointer + kEmptySummary,
                    1},
        CommandCase{"SecondTargetArgument",
                    {"*.*", "D:", "C:"},
                    "",
                    "ZEFRA ERROR --- C: is an invalid command line parameter\n" + kHelpPointer +
                        kEmptySummary,
                    1},
        // The variable's switches come after the command's own.
        CommandCase{"VariableAfterCommand",
                    {"*.*", "D:", "/S/Z"},
                    "/u",
                    "(Z/U) is not a valid switch parameter.\n" + kHelpPointer + kEmptySummary,
                    1},
        // /QA without its colon ends at once with 255, before anything else.
        CommandCase{"QuitAfterWithoutColon",
                    {"*.*", "D:", "/QA", "/X"},
                    "",
                    "Invalid /QA parameter.  Proper usage is /QA:xx\n",
                    255},
        CommandCase{"QuitAfterInVariable",
                    {"*.*", "D:"},
                    "/QA",
                    "Invalid /QA parameter.  Proper usage is /QA:xx\n",
                    255},
        // A first argument that is a switch leaves no source: the menus
        // would open, but there is no terminal to show them on.
        CommandCase{"NoSourceSpecification",
                    {"/BA"},
                    "",
                    "ZEFRA copies and moves files:  ZEFRA from_spec [to_spec] [/switches]\n"
                    "   for example  ZEFRA C:\\DOCS\\*.TXT A: /S\n"
                    "ZEFRA /? shows the help pages.  Started without parameters, ZEFRA shows\n"
                    "its option menus, which need a terminal of at least 80 columns and 25 "
                    "rows.\n",
                    1},
        CommandCase{"HelpWithSource",
                    {"A:X", "/H"},
                    "",
                    "(H) is not a valid switch parameter.\n" + kHelpPointer + kEmptySummary,
                    1},
        CommandCase{
            "BadDate",
            {"*.*", "D:", "/D:12-25-1O"},
            "",
            "Date entered ===>D:12-25-1O<=== is not valid.\n" + kHelpPointer + kEmptySummary,
            1},
        CommandCase{"DateDiffersWithUpdate",
                    {"*.*", "D:", "/DD/U"},
                    "",
                    "Cannot use the /DD switch with /U or /DY\n" + kHelpPointer + kEmptySummary,
                    1}));

// Both help switches must end with code 0; only the program name is checked in the text, not the
// help pages themselves.
TEST(StartUp, HelpEndsWithZero) {
    Sandbox box;
    for (const char* sw : {"/?", "/H"}) {
        const RunResult r = box.run({sw});
        EXPECT_EQ(r.exit_code, 0) << sw;
        EXPECT_NE(r.out.find("ZEFRA"), std::string::npos) << sw;
    }
}

// A correct command that finds nothing to copy still exits 1, because no file was processed.
TEST(StartUp, ValidCommandEndsAsEmptyRun) {
    Sandbox box;
    const RunResult r = box.run({"*.*", "D:", "/BA"});
    EXPECT_EQ(r.exit_code, 1);  // no file processed
    EXPECT_NE(r.out.find(kEmptySummary), std::string::npos) << r.out;
}

// rfind with position 0 is a prefix test: the banner must be the very first output, and the
// summary must be followed by a blank line and then the test-mode note.
TEST(StartUp, TestModeBannerAndEnding) {
    Sandbox box;
    const RunResult r = box.run({"*.*", "D:", "/T"});
    EXPECT_EQ(r.out.rfind("TEST specified, no data or files will be changed\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(kEmptySummary + "\nTEST specified so no files were actually processed\n"),
              std::string::npos)
        << r.out;
}

// The "\r" input answers the ENTER prompt; the prefix shows the /DY notice and prompt come before
// the test banner, so the command first runs in test mode.
TEST(StartUp, SyncTestsFirstAndWaitsForAKey) {
    Sandbox box;
    const RunResult r = box.run({"*.*", "D:", "/DY"}, "\r");
    EXPECT_EQ(r.out.rfind("/DY specified, testing the command first.  Use /TO to override\n"
                          "Press <ENTER> to continue ...\n\n"
                          "TEST specified, no data or files will be changed\n",
                          0),
              0u)
        << r.out;
    // With /TO the sync runs for real, without the question.
    const RunResult real = box.run({"*.*", "D:", "/DY", "/TO"});
    // With /TO the notice must not appear anywhere in the output.
    EXPECT_EQ(real.out.find("/DY specified"), std::string::npos);
}

// Both runs check only that the program ends: the first with its pause answered, the second under
// /BA with empty input.
TEST(StartUp, CommandErrorWaitsForAKeyUnlessBatch) {
    Sandbox box;
    // The first answer is taken by the pause; no input at all reads as Esc.
    EXPECT_FALSE(box.run({"*.*", "D:", "/SAX"}).timed_out);
    EXPECT_FALSE(box.run({"*.*", "D:", "/SAX", "/BA"}, "").timed_out);
}

// The source holds the UTF-8 bytes of an accented e; the log line must show it folded to plain E,
// upper-cased, with a leading space and a trailing space before the newline.
TEST(StartUp, LogGetsTheCommandEchoFolded) {
    Sandbox box;
    const RunResult r =
        box.run({"b:\\\xC3\xA9"
                 "tat.txt",
                 "D:", "/LG", "/BA"});
    // The log is written in the sandbox's home directory, not on a mapped drive.
    std::ifstream in(box.home() / "ZEFRA.LOG");
    ASSERT_TRUE(in) << r.out;
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str().rfind(" ZEFRA B:\\ETAT.TXT D: /LG /BA \n", 0), 0u) << log.str();
    // Appended, never replaced.
    box.run({"*.*", "D:", "/LG", "/BA"});
    std::ifstream again(box.home() / "ZEFRA.LOG");
    std::stringstream log2;
    log2 << again.rdbuf();
    // The first run's text must still be the log's prefix, and the size check shows new text was
    // added after it.
    EXPECT_EQ(log2.str().rfind(log.str(), 0), 0u);
    EXPECT_GT(log2.str().size(), log.str().size());
}

// A log file that does not exist reads as empty here, so either outcome passes.
TEST(StartUp, TestModeWritesNoLogLines) {
    Sandbox box;
    box.run({"*.*", "D:", "/LG", "/T", "/BA"});
    std::ifstream in(box.home() / "ZEFRA.LOG");
    std::stringstream log;
    if (in) log << in.rdbuf();
    EXPECT_EQ(log.str(), "");
}

// Four malformed tables: no '=', an empty path, a digit as drive letter, and a directory that does
// not exist; each must fail, say something on either stream, and stop before any summary.
TEST(StartUp, BadDrivesTableIsReportedOnce) {
    for (const std::string drives : {"C", "C=", "1=/tmp", "C=/nonexistent-zefra-dir"}) {
        Sandbox box;
        box.set_env("ZEFRA_DRIVES", drives);
        const RunResult r = box.run({"*.*", "D:", "/BA"});
        EXPECT_NE(r.exit_code, 0) << drives;
        EXPECT_FALSE(r.out.empty() && r.err.empty()) << drives;
        EXPECT_EQ(r.out.find("Selected"), std::string::npos) << drives;
    }
}

// Only D is mapped while the working directory is the C drive's folder, so the current directory
// lies outside every mapped drive.
TEST(StartUp, WorkingDirectoryOutsideEveryDrive) {
    Sandbox box;
    box.set_env("ZEFRA_DRIVES", "D=" + box.drive('D').string());
    box.set_cwd(box.drive('C'));
    const RunResult r = box.run({"*.*", "D:", "/BA"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.out.find("ZEFRA ERROR"), std::string::npos) << r.out;
}

// Only survival is checked: an exit code of 128 or more is read as the process ending by a signal.
TEST(StartUp, VeryLongArgumentsAreHandled) {
    Sandbox box;
    const std::string long_spec(5000, 'A');
    const std::string long_switches = "/F:" + std::string(4000, 'X');
    const RunResult r = box.run({long_spec, "D:" + std::string(3000, 'B'), long_switches, "/BA"});
    EXPECT_FALSE(r.timed_out);
    EXPECT_LT(r.exit_code, 128) << "crashed";
    // 6000 leading spaces in the variable test the parsing of a very long environment value before
    // its switch.
    box.set_env("ZEFRA", std::string(6000, ' ') + "/S");
    const RunResult v = box.run({"*.*", "D:", "/BA"});
    EXPECT_LT(v.exit_code, 128) << "crashed";
}

}  // namespace
}  // namespace zefra::test
