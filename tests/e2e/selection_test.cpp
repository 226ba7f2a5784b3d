// Choosing files: every reason word under /WH, dates and day counts, times,
// sizes, first and last file, other-directory tests, omit lists, the exclude
// file, input lists and descriptions carried along.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstring>
#include <ctime>

#include "sandbox.h"

namespace zefra::test {
namespace {

// Stores the hex text as the user.DOSATTRIB extended attribute. Its result is not checked; callers
// read the value back with dos_attributes and skip the test when it is empty.
void set_dos_attributes(Sandbox& box, char drive, const std::string& name, const char* hex) {
    const std::string path = (box.drive(drive) / name).string();
    ::setxattr(path.c_str(), "user.DOSATTRIB", hex, std::strlen(hex), 0);
}

std::string dos_attributes(Sandbox& box, char drive, const std::string& name) {
    // Reading at most 255 bytes into a zeroed buffer leaves a terminating zero after any value.
    char value[256] = {};  // the text, then Samba's binary form
    const ssize_t n =
        ::getxattr((box.drive(drive) / name).c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    // Going through c_str() cuts the value at its first zero byte, which keeps only the text
    // before the binary part. A failed read, such as no attribute or no support, gives "".
    return n < 0 ? "" : std::string(value, static_cast<std::size_t>(n)).c_str();
}

// Sets a file's date to `days` days before today, at noon.
void days_ago(Sandbox& box, const std::string& name, int days) {
    // The date is counted back in whole days of 86400 seconds and broken down in UTC. set_mtime
    // then applies that date at 12:00 in the sandbox's TZ.
    const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm tm{};
    gmtime_r(&t, &tm);
    box.set_mtime('C', name, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 12);
}

// The name becomes the test's suffix, and the switches are appended to the fixed arguments. The
// reason is the text expected after "skipped-".
struct ReasonCase {
    std::string name;
    std::vector<std::string> switches;
    std::string reason;  // empty: selected
};
// Prints just the case name in gtest messages instead of the raw bytes of the struct.
void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << c.name;
}

class ReasonWords : public ::testing::TestWithParam<ReasonCase> {};

// One file, REPORT.TXT of 1000 bytes from 15 June 1994 at 14:30:10, archive
// bit set; each case names why it is passed over.
TEST_P(ReasonWords, ShownUnderWhy) {
    const ReasonCase& c = GetParam();
    Sandbox box;
    box.write('C', "REPORT.TXT", std::string(1000, 'r'));
    box.set_mtime('C', "REPORT.TXT", 1994, 6, 15, 14, 30, 10);
    // The copy in OTHER is dated 1 Jan 1995, newer than the source. EMPTY holds no REPORT.TXT.
    // This gives /IFA a match and /IFP no match.
    box.write('C', "OTHER/REPORT.TXT", "x");
    std::filesystem::create_directories(box.drive('C') / "EMPTY");
    box.set_mtime('C', "OTHER/REPORT.TXT", 1995, 1, 1);
    std::vector<std::string> args{"REPORT.TXT", "D:", "/WH", "/BA"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const RunResult r = box.run(args);
    if (c.reason.empty()) {
        EXPECT_TRUE(has(r.out, "Copied-New\n")) << r.out;
    } else {
        // The size is 1000, and 14:30:10 is shown as "2:30p" with its seconds dropped. The file
        // must also not reach D:.
        EXPECT_TRUE(
            has(r.out, "     REPORT.TXT      1000  15JUN94  2:30p  skipped-" + c.reason + "\n"))
            << r.out;
        EXPECT_FALSE(box.exists('D', "REPORT.TXT"));
    }
}

// Some boundaries from the cases: /SZ:999 rejects the 1000-byte file, but /SZ:1000 takes it. Both
// ")1000" and "=1000" call it too small. "(15JUN94" rejects a file from that day. /T:=2:30p
// matches 14:30:10 because seconds are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, ReasonWords,
    ::testing::Values(ReasonCase{"BeforeFirstFile", {"/F:ZZZ.TXT"}, "Before BEGFILE"},
                      ReasonCase{"Omitted", {"/O:*.TXT"}, "Omitted"},
                      ReasonCase{"OmittedBySourcePattern", {"/O"}, "Omitted"},
                      ReasonCase{"AbsentIfPresent", {"/IFP:C:\\EMPTY"}, "Absent /IFP"},
                      ReasonCase{"FoundIfAbsent", {"/IFA:C:\\OTHER"}, "Found/IFA"},
                      ReasonCase{"OlderIfAbsentUpdate", {"/IFA:C:\\OTHER", "/U"}, "Older /IFA"},
                      ReasonCase{"NotUpdated", {"/A", "/NA"}, "Was updated"},
                      ReasonCase{"TooLarge", {"/SZ:999"}, "Too Large"},
                      ReasonCase{"SizeBoundary", {"/SZ:1000"}, ""},
                      ReasonCase{"TooSmall", {"/SZ:)1000"}, "Too Small"},
                      ReasonCase{"TooSmallEqual", {"/SZ:=1000"}, "Too Small"},
                      ReasonCase{"TooNew", {"/D:(15JUN94"}, "Too New"},
                      ReasonCase{"TooOld", {"/D:)15JUN94"}, "Too Old"},
                      ReasonCase{"WrongDate", {"/D:=14JUN94"}, "Wrong Date"},
                      ReasonCase{"OnTheDate", {"/D:=6-15-94"}, ""},
                      ReasonCase{"InTheYear", {"/D:)1JAN94", "/D:(1JAN95"}, ""},
                      ReasonCase{"OutsideTheYear", {"/D:)1JAN95", "/D:(1JAN96"}, "Too Old"},
                      ReasonCase{"EitherDate", {"/D:)1JAN94", "/D:(1JAN95", "/DO"}, ""},
                      ReasonCase{"NeitherDate", {"/D:)1JAN95", "/D:(1JAN94", "/DO"}, "Too Old"},
                      ReasonCase{"RecentAccess", {"/LD:(1JAN94"}, "Recent Access"},
                      ReasonCase{"OldAccess", {"/LD:)1JAN95"}, "Old Access"},
                      ReasonCase{"AccessInRange", {"/LD:)1JAN94", "/LD:(1JAN95"}, ""},
                      ReasonCase{"LastProgram", {"/LP:WP"}, "Last program"},
                      ReasonCase{"NotLastProgram", {"/LP:-WP"}, ""},
                      ReasonCase{"TimeTooNew", {"/T:(2:30p"}, "Too New"},
                      ReasonCase{"TimeIgnoresSeconds", {"/T:=2:30p"}, ""},
                      ReasonCase{"TimeTooOld", {"/T:)2:30p"}, "Too Old"},
                      ReasonCase{"WrongTime", {"/T:=2:31p"}, "Wrong Time"}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

TEST(Selection, HiddenSystemAndArchiveBits) {
    Sandbox box;
    box.write('C', "H.TXT", "h");
    // H.TXT gets attributes the run reports as Hid/Sys. N.TXT gets 0x0, which leaves it without an
    // archive bit.
    set_dos_attributes(box, 'C', "H.TXT", "0x22");
    box.write('C', "N.TXT", "n");
    set_dos_attributes(box, 'C', "N.TXT", "0x0");
    // Skips the test where the filesystem did not keep the attribute.
    if (dos_attributes(box, 'C', "H.TXT").empty()) GTEST_SKIP() << "no extended attributes here";
    // The expected line shows H.TXT listed and then skipped as Hid/Sys. Under /A, N.TXT is passed
    // over as not updated.
    const RunResult r = box.run({"*.TXT", "D:", "/WH", "/BA", "/A", "/NN"});
    EXPECT_TRUE(has(r.out, "H.TXT              1  ")) << r.out;
    EXPECT_TRUE(has(r.out, "skipped-Hid/Sys\n")) << r.out;      // before any other test
    EXPECT_TRUE(has(r.out, "skipped-Not updated\n")) << r.out;  // N.TXT has no archive bit
    // With /SF the same hidden file is selected and copied.
    const RunResult sf = box.run({"H.TXT", "D:", "/SF", "/BA", "/NN"});
    EXPECT_TRUE(has(sf.out, "Copied-New\n")) << sf.out;
}

TEST(Selection, DayCountsFromToday) {
    Sandbox box;
    box.write('C', "TODAY.TXT", "t");
    box.write('C', "TENDAYS.TXT", "x");
    // TODAY.TXT keeps its write time of now; TENDAYS.TXT is set ten days back.
    days_ago(box, "TENDAYS.TXT", 10);
    // "(5" rejects files from the last five days, so only TENDAYS.TXT reaches D:.
    const RunResult before = box.run({"*.TXT", "D:", "/D:(5", "/WH", "/BA", "/NN"});
    EXPECT_TRUE(has(before.out, "TODAY.TXT")) << before.out;
    EXPECT_TRUE(has(before.out, "skipped-Too New\n")) << before.out;
    EXPECT_EQ(box.tree('D'), std::vector<std::string>{"TENDAYS.TXT"});
    // "5" without a sign selects the files from the last five days, which is TODAY.TXT alone, into
    // the new directory D:\NEW. The run's question is answered "Y".
    const RunResult since = box.run({"*.TXT", "D:\\NEW", "/AD", "/D:5", "/BA", "/NN"}, "Y");
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"NEW/", "NEW/TODAY.TXT", "TENDAYS.TXT"}))
        << since.out;
    // "=0" means today, so only TODAY.TXT reaches D:\ZERO.
    const RunResult today = box.run({"*.TXT", "D:\\ZERO", "/AD", "/D:=0", "/BA", "/NN"}, "Y");
    EXPECT_TRUE(box.exists('D', "ZERO/TODAY.TXT")) << today.out;
    EXPECT_FALSE(box.exists('D', "ZERO/TENDAYS.TXT")) << today.out;
}

TEST(Selection, FirstAndLastFileTogether) {
    Sandbox box;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"})
        box.write('C', name, "x");
    // The first and last files are both inclusive: B, C and D are copied, and A.TXT is listed but
    // not copied.
    const RunResult r = box.run({"*.TXT", "D:", "/F:B.TXT", "/L:D.TXT", "/WH", "/BA", "/NN"});
    EXPECT_TRUE(has(r.out, "Beginning with file B.TXT\nEnding with file D.TXT\n")) << r.out;
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"B.TXT", "C.TXT", "D.TXT"})) << r.out;
    EXPECT_TRUE(has(r.out, "A.TXT              1  ")) << r.out;
}

TEST(Selection, OtherDirectoryWithUpdate) {
    Sandbox box;
    box.write('C', "SRC/NEWER.TXT", "n");
    box.set_mtime('C', "SRC/NEWER.TXT", 2020, 1, 2);
    box.write('C', "SRC/SAME.TXT", "s");
    box.set_mtime('C', "SRC/SAME.TXT", 2020, 1, 1);
    box.write('C', "SRC/ONLY.TXT", "o");
    for (const char* name : {"NEWER.TXT", "SAME.TXT"}) {
        box.write('C', std::string("OLD/") + name, "old");
        box.set_mtime('C', std::string("OLD/") + name, 2020, 1, 1);
    }
    // NEWER.TXT is newer than its copy in OLD, and SAME.TXT has the same date as its copy, which
    // is reported as "Dupe /IFA". ONLY.TXT is absent from OLD. With /U, NEWER.TXT and ONLY.TXT are
    // copied.
    const RunResult r = box.run({"\\SRC\\*.TXT", "D:", "/IFA:C:\\OLD", "/U", "/WH", "/BA", "/NN"});
    EXPECT_TRUE(has(r.out, "skipped-Dupe /IFA\n")) << r.out;
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"NEWER.TXT", "ONLY.TXT"})) << r.out;
    // /IFP takes only files that also exist in OLD: SAME.TXT is copied and ONLY.TXT is not.
    const RunResult present = box.run({"\\SRC\\*.TXT", "D:\\P", "/AD", "/IFP:C:\\OLD", "/BA"}, "Y");
    EXPECT_TRUE(box.exists('D', "P/SAME.TXT")) << present.out;
    EXPECT_FALSE(box.exists('D', "P/ONLY.TXT")) << present.out;
}

TEST(Selection, OmitListAndBareOmit) {
    Sandbox box;
    for (const char* name : {"A.BAK", "B.EXE", "C.TXT", "TEST1.DOC"}) box.write('C', name, "x");
    // A comma list of omit patterns leaves only C.TXT out of the four files.
    box.run({"*.*", "D:\\LIST", "/AD", "/O:*.BAK,*.EXE,TEST*.*", "/BA"}, "Y");
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"LIST/", "LIST/C.TXT"}));
    // A bare /O with source *.BAK copies every file except those that match *.BAK.
    box.run({"*.BAK", "D:\\BARE", "/AD", "/O", "/BA"}, "Y");
    EXPECT_TRUE(box.exists('D', "BARE/C.TXT"));
    EXPECT_TRUE(box.exists('D', "BARE/B.EXE"));
    EXPECT_FALSE(box.exists('D', "BARE/A.BAK"));
    // Two source specifications with a bare /O are refused with exit code 1.
    const RunResult two = box.run({"*.BAK,*.EXE", "D:\\TWO", "/AD", "/O", "/BA"}, "Y");
    EXPECT_TRUE(has(two.out, "/O parm not valid with multiple input file specifications\n"))
        << two.out;
    EXPECT_EQ(two.exit_code, 1);
}

// lines is the text of ZEFRA.EXC. copied lists the files expected under D:\DST, sorted, without
// the DST/ prefix.
struct ExcludeCase {
    std::string name;
    std::string lines;
    std::vector<std::string> copied;
};
void PrintTo(const ExcludeCase& c, std::ostream* os) {
    *os << c.name;
}

class ExcludeFileCases : public ::testing::TestWithParam<ExcludeCase> {};

TEST_P(ExcludeFileCases, TreeCopy) {
    const ExcludeCase& c = GetParam();
    Sandbox box;
    for (const char* name :
         {"A.DOC", "A.BAK", "TEMP/T.DOC", "TEMP/SUB/S.DOC", "OLD/O.DOC", "OLD/O.TXT", "X.TMP"}) {
        box.write('C', std::string("SRC/") + name, "x");
    }
    box.write('C', "HOME/ZEFRA.EXC", c.lines);
    // Points ZEFRA_HOME at C:\HOME, where the exclude file was written.
    box.set_env("ZEFRA_HOME", (box.drive('C') / "HOME").string());
    std::filesystem::create_directories(box.drive('D') / "DST");
    const RunResult r = box.run({"\\SRC\\*.*", "D:\\DST", "/S", "/DS", "/EX", "/BA", "/NN"});
    std::vector<std::string> files;
    for (const std::string& path : box.tree('D')) {
        // Drops directory entries, which end in '/', and strips "DST/" from each path.
        if (path.back() != '/') files.push_back(path.substr(4));
    }
    EXPECT_EQ(files, c.copied) << r.out;
}

// In these cases a directory line excludes TEMP's own files but not TEMP/SUB, while "**" excludes
// the whole subtree. SEL narrows the selection to *.DOC, and EXC then removes OLD's .DOC files.
// Comment lines and blank lines are ignored. "C:*.TMP" excludes X.TMP, but "D:*.DOC" excludes
// nothing from the C: source.
INSTANTIATE_TEST_SUITE_P(
    Table, ExcludeFileCases,
    ::testing::Values(
        ExcludeCase{"Extension",
                    "*.BAK\r\n",
                    {"A.DOC", "OLD/O.DOC", "OLD/O.TXT", "TEMP/SUB/S.DOC", "TEMP/T.DOC", "X.TMP"}},
        ExcludeCase{"DirectoryOnly",
                    "\\SRC\\TEMP\\\n",
                    {"A.BAK", "A.DOC", "OLD/O.DOC", "OLD/O.TXT", "TEMP/SUB/S.DOC", "X.TMP"}},
        ExcludeCase{"Subtree",
                    "\\SRC\\TEMP\\**\\*.*\n",
                    {"A.BAK", "A.DOC", "OLD/O.DOC", "OLD/O.TXT", "X.TMP"}},
        ExcludeCase{"SelectWithException",
                    "SEL *.DOC\nEXC \\SRC\\OLD\\*.DOC\n",
                    {"A.DOC", "TEMP/SUB/S.DOC", "TEMP/T.DOC"}},
        ExcludeCase{"CommentsAndDrive",
                    ";COMMENT\n*COMMENT\n\nC:*.TMP\nD:*.DOC",
                    {"A.BAK", "A.DOC", "OLD/O.DOC", "OLD/O.TXT", "TEMP/SUB/S.DOC", "TEMP/T.DOC"}}),
    [](const ::testing::TestParamInfo<ExcludeCase>& info) { return info.param.name; });

TEST(ExcludeFile, FatalErrorsAndTheirExitCodes) {
    Sandbox box;
    box.write('C', "A.TXT", "x");
    box.set_env("ZEFRA_HOME", (box.drive('C') / "HOME").string());
    // With no ZEFRA.EXC in ZEFRA_HOME, the run stops with exit code 8.
    const RunResult missing = box.run({"*.TXT", "D:", "/EX", "/BA"});
    EXPECT_TRUE(has(missing.out,
                    "Exclude file C:\\HOME\\ZEFRA.EXC not found on disk.  "
                    "Processing terminated\n"))
        << missing.out;
    EXPECT_EQ(missing.exit_code, 8);
    box.write('C', "HOME/ZEFRA.EXC", "");
    const RunResult empty = box.run({"*.TXT", "D:", "/EX", "/BA"});
    // An empty exclude file gives exit code 16.
    EXPECT_TRUE(has(empty.out, "QEXCL - exclude file empty or insufficient memory\n")) << empty.out;
    EXPECT_EQ(empty.exit_code, 16);
    box.write('C', "HOME/ZEFRA.EXC", "*.BAK\n\n;note\n   \n");
    const RunResult bad = box.run({"*.TXT", "D:", "/EX", "/BA"});
    EXPECT_TRUE(
        has(bad.out, "QEXCL -- Exclude file C:\\HOME\\ZEFRA.EXC specification error on line 3\n"))
        << bad.out;
    EXPECT_EQ(bad.exit_code, 17);
    // None of the three failed runs copied anything.
    EXPECT_TRUE(box.tree('D').empty());
}

TEST(ListFile, SavedDirListingYieldsItsFiles) {
    Sandbox box;
    for (const char* name : {"REPORT.TXT", "README", "NOTES.DOC", "EXTRA.TXT"}) {
        box.write('C', std::string("DOCS/") + name, "x");
    }
    // A saved DIR listing. Its header, "." and "..", and the totals lines must not yield files.
    // EXTRA.TXT is not in the listing, so it must not be copied.
    box.write('C', "DOCS/LIST.DIR",
              "\r\n Volume in drive C is DOCS\r\n Volume Serial Number is 1A2B-3C4D\r\n"
              " Directory of C:\\DOCS\r\n\r\n"
              ".            <DIR>     01-15-94  10:00a\r\n"
              "..           <DIR>     01-15-94  10:00a\r\n"
              "REPORT   TXT      1234 01-15-94  10:00a\r\n"
              "README              99 02-01-94   9:30p\r\n"
              "NOTES    DOC       500 03-03-94  11:11a\r\n"
              "        3 file(s)       1833 bytes\r\n"
              "                   123456 bytes free\r\n");
    // The working directory is C:\DOCS, so "@LIST.DIR" is found there.
    box.set_cwd(box.drive('C') / "DOCS");
    const RunResult r = box.run({"@LIST.DIR", "D:", "/BA", "/NN"});
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"NOTES.DOC", "README", "REPORT.TXT"}))
        << r.out;
    // A list file that does not exist ends the run with exit code 1.
    const RunResult missing = box.run({"@NOLIST.TXT", "D:", "/BA"});
    EXPECT_TRUE(has(missing.out, "From file or path does not exist (NOLIST.TXT)\n")) << missing.out;
    EXPECT_EQ(missing.exit_code, 1);
}

TEST(ListFile, PatternsUnderSubdirectories) {
    Sandbox box;
    box.write('C', "SRC/A.DOC", "x");
    box.write('C', "SRC/SUB/B.DOC", "x");
    box.write('C', "SRC/SUB/C.TXT", "x");
    box.write('C', "PATS.LST", "*.DOC\n");
    // With /S the pattern from the list is applied in SRC and SRC\SUB. The matching .DOC files
    // land directly in D:'s root, and C.TXT is left out.
    const RunResult r = box.run({"@\\PATS.LST", "D:", "/S", "/BA", "/NN"});
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"A.DOC", "B.DOC"})) << r.out;
}

TEST(Descriptions, CarriedOnCopyAndMove) {
    Sandbox box;
    box.write('C', "SRC/REPORT.TXT", "r");
    box.write('C', "SRC/DESCRIPT.ION", "report.txt The yearly report\r\nother.txt x\r\n");
    set_dos_attributes(box, 'C', "SRC/DESCRIPT.ION", "0x22");
    // The source line has a lower-case name; the line written to the target uses the upper-case
    // name. The source directory is not recreated on D:.
    const RunResult copy = box.run({"\\SRC\\REPORT.TXT", "D:", "/4", "/BA"});
    EXPECT_EQ(box.read('D', "DESCRIPT.ION"), "REPORT.TXT The yearly report\r\n") << copy.out;
    EXPECT_FALSE(box.exists('D', "SRC"));
    // A second copy finds the description already there.
    const RunResult again = box.run({"\\SRC\\REPORT.TXT", "D:", "/4", "/R", "/BA"});
    EXPECT_TRUE(has(again.out, "Error adding The yearly report to DESCRIPT.ION.  Press any key\n"))
        << again.out;
    EXPECT_EQ(box.read('D', "DESCRIPT.ION"), "REPORT.TXT The yearly report\r\n");
    // A move also drops the source line; DESCRIPT.ION stays hidden.
    std::filesystem::create_directories(box.drive('D') / "M");
    // A move with /X carries the description into D:\M and removes REPORT.TXT's line from the
    // source. DESCRIPT.ION itself is not listed as a moved file.
    const RunResult move = box.run({"\\SRC\\*.*", "D:\\M", "/4", "/X", "/BA", "/NN"});
    EXPECT_FALSE(has(move.out, "DESCRIPT.ION ")) << move.out;
    // Under /WH, DESCRIPT.ION is shown as skipped rather than processed.
    const RunResult why = box.run({"\\SRC\\*.*", "D:\\W", "/AD", "/4", "/WH", "/BA"}, "Y");
    EXPECT_TRUE(has(why.out, "skipped-DESCRIPT.ION/4DOS skipped\n")) << why.out;
    EXPECT_EQ(box.read('D', "M/DESCRIPT.ION"), "REPORT.TXT The yearly report\r\n");
    EXPECT_EQ(box.read('C', "SRC/DESCRIPT.ION"), "other.txt x\r\n");
    // Where extended attributes work, the rewritten source DESCRIPT.ION keeps the attributes set
    // at the start.
    if (!dos_attributes(box, 'C', "SRC/DESCRIPT.ION").empty()) {
        EXPECT_EQ(dos_attributes(box, 'C', "SRC/DESCRIPT.ION"), "0x22");
    }
}

TEST(Descriptions, ResetTargetAttributes) {
    Sandbox box;
    box.write('C', "A.TXT", "a");
    set_dos_attributes(box, 'C', "A.TXT", "0x23");
    ::chmod((box.drive('C') / "A.TXT").c_str(), 0444);
    if (dos_attributes(box, 'C', "A.TXT").empty()) GTEST_SKIP() << "no extended attributes here";
    // /SF lets the file be selected despite its attributes. /RO and /RT set the target's
    // attributes, which are checked below.
    const RunResult r = box.run({"A.TXT", "D:", "/SF", "/RO", "/RT", "/BA"});
    EXPECT_TRUE(has(r.out, "Copied-New\n")) << r.out;
    // Read-only and visible: no hidden, no archive.
    EXPECT_EQ(dos_attributes(box, 'D', "A.TXT"), "0x1");
    // The target must keep some permissions, yet the owner must not be able to write it.
    EXPECT_FALSE(std::filesystem::status(box.drive('D') / "A.TXT").permissions() ==
                 std::filesystem::perms::none);
    EXPECT_EQ(std::filesystem::status(box.drive('D') / "A.TXT").permissions() &
                  std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

}  // namespace
}  // namespace zefra::test
