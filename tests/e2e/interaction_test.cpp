// Questions answered on standard input, the /M pause, several drives and the
// activity log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "sandbox.h"

namespace zefra::test {
namespace {

// Reads the whole file in binary mode, so the log's line endings are compared exactly as they were
// written.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One table row: `switches` are appended after the fixed arguments, `answers` are fed to standard
// input in order, `tree` is the expected listing of drive D, and `asked` says whether the
// directory-or-file question must appear.
struct DirOrFileCase {
    std::string name;
    std::vector<std::string> switches;
    std::string answers;
    std::vector<std::string> tree;
    bool asked;
};
// Lets gtest print only the row's name in failure messages, instead of the raw fields with their
// control bytes.
void PrintTo(const DirOrFileCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectoryOrFile : public ::testing::TestWithParam<DirOrFileCase> {};

// The target D:\NEWDIR has no dot and does not exist, so the program cannot tell a directory from
// a file name; it asks unless /AD or /AF settles it.
TEST_P(DirectoryOrFile, Answer) {
    const DirOrFileCase& c = GetParam();
    Sandbox box;
    box.write('C', "A.TXT", "a");
    std::vector<std::string> args{"A.TXT", "D:\\NEWDIR", "/NN"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    // Any question beyond the answers supplied finds standard input exhausted, so each row gives
    // exactly the keys it needs.
    const RunResult r = box.run(args, c.answers);
    EXPECT_EQ(has(r.out,
                  "Is D:\\NEWDIR a directory or filename? (<D> <F> <S>Dir/Stop asking / "
                  "<ESC> exit)"),
              c.asked)
        << r.out;
    EXPECT_EQ(box.tree('D'), c.tree) << r.out;
}

// Each row's answers are read in order: "DY" picks Directory and then confirms, and "DN" refuses,
// which leaves D empty. "F" writes the copy as a file named NEWDIR, Esc stops with nothing
// written, and "S" keeps treating names as directories. With both /AF and /AD given, NEWDIR ends
// up a file and no key is read.
INSTANTIATE_TEST_SUITE_P(
    Table, DirectoryOrFile,
    ::testing::Values(DirOrFileCase{"Directory", {}, "DY", {"NEWDIR/", "NEWDIR/A.TXT"}, true},
                      DirOrFileCase{"DirectoryNotCreated", {}, "DN", {}, true},
                      DirOrFileCase{"File", {}, "F", {"NEWDIR"}, true},
                      DirOrFileCase{"StopAsking", {}, "SY", {"NEWDIR/", "NEWDIR/A.TXT"}, true},
                      DirOrFileCase{"Escape", {}, "\x1b", {}, true},
                      DirOrFileCase{
                          "AssumeDirectory", {"/AD"}, "Y", {"NEWDIR/", "NEWDIR/A.TXT"}, false},
                      DirOrFileCase{"AssumeFile", {"/AF", "/AD"}, "", {"NEWDIR"}, false}),
    [](const ::testing::TestParamInfo<DirOrFileCase>& info) { return info.param.name; });

// A dot in the last name makes it a file name, so no question is printed and the copy lands under
// the new name.
TEST(Interaction, NameWithDotIsAFileWithoutAsking) {
    Sandbox box;
    box.write('C', "A.TXT", "a");
    const RunResult r = box.run({"A.TXT", "D:\\NEW.TXT", "/BA"});
    EXPECT_FALSE(has(r.out, "directory or filename")) << r.out;
    EXPECT_EQ(box.read('D', "NEW.TXT"), "a");
}

// With /P the per-file question takes one key each: Y for A.TXT, then N for B.TXT, which is
// reported as a user reject and not copied. The answer is echoed after the prompt.
TEST(Interaction, PauseQuestionPerFile) {
    Sandbox box;
    box.write('C', "A.TXT", "a");
    box.write('C', "B.TXT", "b");
    const RunResult r = box.run({"*.TXT", "D:", "/P", "/WH", "/NN"}, "YN");
    EXPECT_TRUE(has(r.out, "Copy (New) C:\\A.TXT ? (Y or N)  Y\n")) << r.out;
    EXPECT_TRUE(has(r.out, "skipped-User reject\n")) << r.out;
    EXPECT_EQ(box.tree('D'), std::vector<std::string>{"A.TXT"});
    // /NP wins over /P in either order.
    const RunResult np = box.run({"*.TXT", "D:\\X", "/AD", "/NP", "/P", "/NN"}, "Y");
    EXPECT_FALSE(has(np.out, "(Y or N)")) << np.out;
}

// /MU asks for another input disk once the files are done. Answering N still prints the totals for
// the one file and exits with 0.
TEST(Interaction, AnotherInputDiskAnsweredNo) {
    Sandbox box;
    box.write('C', "A.TXT", "a");
    const RunResult r = box.run({"*.TXT", "D:", "/MU", "/NN"}, "N");
    EXPECT_TRUE(
        has(r.out, "Process another input disk?\n   <N>=terminate  <Y>=Use another Disk :  N\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "Selected 1 files containing 1 characters\n")) << r.out;
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Interaction, SeveralDrivesInTurn) {
    Sandbox box;
    box.write('C', "X/C1.TXT", "c");
    box.write('D', "Y/D1.TXT", "d");
    box.drive('E');
    const RunResult r = box.run({"*.TXT", "E:\\", "/DR:CD", "/NN", "/BA"});
    const std::size_t c = r.out.find("Dir=C:\\X\\");
    const std::size_t d = r.out.find("Dir=D:\\Y\\");
    ASSERT_NE(c, std::string::npos) << r.out;
    ASSERT_NE(d, std::string::npos) << r.out;
    EXPECT_LT(c, d);
    EXPECT_EQ(box.tree('E'), (std::vector<std::string>{"C1.TXT", "D1.TXT"}));
}

TEST(Interaction, MorePausesAfterAScreenful) {
    Sandbox box;
    // Thirty files, F10.TXT to F39.TXT. Their names contain no '-', so counting dashes before the
    // pause counts result lines only.
    for (int i = 0; i < 30; ++i) box.write('C', "F" + std::to_string(10 + i) + ".TXT", "x");
    const std::string prompt =
        "  Press <ESC> to exit, <F3> to enter DOS cmd. any other key to continue.\n";
    const RunResult r = box.run({"*.TXT", "D:", "/M", "/NN"}, "\x1b");
    const std::size_t at = r.out.find(prompt);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string before = r.out.substr(0, at);
    EXPECT_EQ(std::count(before.begin(), before.end(), '-'), 23) << before;  // 23 result lines
    // Esc lets the current file finish; the run then ends with its totals.
    EXPECT_TRUE(has(r.out, "Skipped 1 files.  Selected 23 files containing 23 characters\n"))
        << r.out;
    EXPECT_EQ(box.tree('D').size(), 23u);
}

// The archiver is loaded from the system only when first used; the built
// program must find and run it from the pause's DOS command.
TEST(Interaction, ArchiverRunsFromTheDosCommandAtThePause) {
    // `command -v` fails when zip is not on the PATH, and the test is then skipped rather than
    // failed.
    if (std::system("command -v zip >/dev/null") != 0) GTEST_SKIP() << "zip is needed";
    Sandbox box;
    for (int i = 0; i < 30; ++i) box.write('C', "F" + std::to_string(10 + i) + ".TXT", "x");
    box.write('C', "PACK/ONE.IN", "inside the archive\n");
    // OUT holds an empty file so that the directory exists before the extraction writes into it.
    box.write('C', "OUT/KEEP", "");
    const std::string pack = (box.drive('C') / "PACK").string();
    // Zipping from inside PACK stores the entry as plain ONE.IN, the name the extract command asks
    // for.
    ASSERT_EQ(std::system(("cd '" + pack + "' && zip -q ../ARC.ZIP ONE.IN").c_str()), 0);
    // The keys are: Esc at the pause, F3 as xterm sends it (ESC O R), the command ended by Enter,
    // a space to continue, then Esc.
    const RunResult r =
        box.run({"*.TXT", "D:", "/M", "/NN"}, "\x1bORPKUNZIP C:\\ARC.ZIP ONE.IN C:\\OUT\\\r \x1b");
    EXPECT_TRUE(has(r.out, " Extracting: ONE.IN\n")) << r.out;
    EXPECT_EQ(slurp(box.drive('C') / "OUT" / "ONE.IN"), "inside the archive\n");
}

TEST(Log, HeaderBlockAndActivityLines) {
    Sandbox box;
    box.write('C', "A.TXT", "aa");
    box.write('C', "B.TXT", "bbb");
    const RunResult r = box.run({"*.TXT", "D:", "/LG", "/NN", "/BA"});
    const std::string log = slurp(box.home() / "ZEFRA.LOG");
    const std::string dashes = "-------------------------------------------------------\n";
    // regex_match needs the whole log to match, so nothing else may be written to it. Literal
    // backslashes are doubled twice, once for C++ and once for the regex, and the start line only
    // checks the shape of the date and time.
    const std::regex block(
        " ZEFRA \\*\\.TXT D: /LG /NN /BA \n"
        "\n" +
        dashes +
        "ZEFRA started --  [ 1][0-9]/[0-3][0-9]/[0-9][0-9]  [ 12][0-9]:[0-5][0-9]:[0-5][0-9]\n" +
        dashes +
        "Copy from: C:\\\\\\*\\.TXT\n"
        "Copy to:   D:\\\\\n" +
        dashes +
        "A\\.TXT              2  Copied-New\n"
        "B\\.TXT              3  Copied-New\n");
    EXPECT_TRUE(std::regex_match(log, block)) << log;
    // Messages and the summary are not logged; the screen shows the same lines.
    EXPECT_TRUE(has(r.out, "A.TXT              2  Copied-New\nB.TXT              3  Copied-New\n"));
}

}  // namespace
}  // namespace zefra::test
