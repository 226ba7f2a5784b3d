// Copying and moving on host drives, end to end: activity lines, state
// words, questions answered on standard input, totals and exit codes.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace zefra::test {
namespace {

TEST(CopyRun, TypicalFileLineForLine) {
    Sandbox box;
    box.write('C', "DOCS/REPORT.TXT", "new report\n");
    box.set_mtime('C', "DOCS/REPORT.TXT", 2024, 8, 5, 13, 5, 0);
    box.write('D', "BACKUP/REPORT.TXT", "old\n");
    box.set_mtime('D', "BACKUP/REPORT.TXT", 2024, 1, 2);
    // The source has no drive and is shown on C:, the current drive; the existing directory
    // D:\BACKUP is shown as "D:\BACKUP\".
    const RunResult r = box.run({"\\DOCS\\*.TXT", "D:\\BACKUP", "/U"});
    // 11 is the byte count of "new report\n", and 13:05 is printed as "1:05p".
    EXPECT_EQ(r.out,
              "From: C:\\DOCS\\*.TXT\n"
              "To:   D:\\BACKUP\\\n"
              "  1. REPORT.TXT        11   5AUG24  1:05p   5AUG24 Copied-Newer file\n"
              "Selected 1 files containing 11 characters\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(box.read('D', "BACKUP/REPORT.TXT"), "new report\n");
    // The copy carries the source's date and time: a second /U finds a duplicate.
    const RunResult again = box.run({"\\DOCS\\*.TXT", "D:\\BACKUP", "/U", "/WH"});
    EXPECT_TRUE(has(again.out, "REPORT.TXT        11   5AUG24  1:05p  skipped-Duplicate\n"))
        << again.out;
    EXPECT_TRUE(has(again.out, "Skipped 1 files.  Selected 0 files containing 0 characters\n"));
    // Exit code 1 when nothing was selected.
    EXPECT_EQ(again.exit_code, 1);
}

// States of D:A.TXT against the source dated 15 June 2020.
enum class Target { kNone, kOlder, kNewer, kSame, kSameDateOtherSize };

struct StateCase {
    std::string name;
    std::vector<std::string> switches;
    Target target;
    std::string expected;      // the end of the activity or /WH line
    std::string target_after;  // content of the target afterwards
    // False for the cases that move the source.
    bool source_kept = true;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class ExistingTargetSwitches : public ::testing::TestWithParam<StateCase> {};

TEST_P(ExistingTargetSwitches, StateWordAndOutcome) {
    const StateCase& c = GetParam();
    Sandbox box;
    box.write('C', "A.TXT", "source");
    box.set_mtime('C', "A.TXT", 2020, 6, 15);
    switch (c.target) {
        case Target::kNone:
            break;
        case Target::kOlder:
            box.write('D', "A.TXT", "target");
            box.set_mtime('D', "A.TXT", 2019, 1, 1);
            break;
        case Target::kNewer:
            box.write('D', "A.TXT", "target");
            box.set_mtime('D', "A.TXT", 2021, 1, 1);
            break;
        // "TARGET" has the same length as "source", so size and date both match.
        case Target::kSame:
            box.write('D', "A.TXT", "TARGET");
            box.set_mtime('D', "A.TXT", 2020, 6, 15);
            break;
        case Target::kSameDateOtherSize:
            box.write('D', "A.TXT", "longer target");
            box.set_mtime('D', "A.TXT", 2020, 6, 15);
            break;
    }
    // Each case copies C:A.TXT to D: with /WH and /BA, plus its own switches.
    std::vector<std::string> args{"A.TXT", "D:", "/WH", "/BA"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const RunResult r = box.run(args);
    EXPECT_TRUE(has(r.out, c.expected + "\n")) << r.out;
    EXPECT_EQ(box.read('D', "A.TXT"), c.target_after);
    EXPECT_EQ(box.exists('C', "A.TXT"), c.source_kept);
}

// /ME cases check both the deletion of the source and which content survives at the target.
INSTANTIATE_TEST_SUITE_P(
    Table, ExistingTargetSwitches,
    ::testing::Values(
        StateCase{"UpdateOlder", {"/U"}, Target::kOlder, "Copied-Newer file", "source"},
        StateCase{"UpdateNewer", {"/U"}, Target::kNewer, "skipped-Older", "target"},
        StateCase{"UpdateSame", {"/U"}, Target::kSame, "skipped-Duplicate", "TARGET"},
        StateCase{"UpdateSizeDiff",
                  {"/U"},
                  Target::kSameDateOtherSize,
                  "skipped-Size Diff.",
                  "longer target"},
        StateCase{"UpdateNew", {"/U"}, Target::kNone, "Copied-New", "source"},
        StateCase{"NewOnlyExists", {"/N"}, Target::kOlder, "skipped-Not new", "target"},
        StateCase{"NewOnlyAbsent", {"/N"}, Target::kNone, "Copied-New", "source"},
        StateCase{"DupsOnlyAbsent", {"/E"}, Target::kNone, "skipped-Not dupe", ""},
        StateCase{"DupsOnlyExists", {"/E"}, Target::kNewer, "Copied-Duplicate", "source"},
        StateCase{"ReplaceNewer", {"/R"}, Target::kNewer, "Copied-Older", "source"},
        StateCase{"DateDiffersSame", {"/DD"}, Target::kSame, "skipped-Same date/time", "TARGET"},
        StateCase{"DateDiffersNewer", {"/DD"}, Target::kNewer, "Copied-Older", "source"},
        StateCase{"MergeOlder", {"/ME"}, Target::kOlder, "Moved-Newer file", "source", false},
        StateCase{"MergeNewer", {"/ME"}, Target::kNewer, "Deleted-Older", "target", false},
        StateCase{"BatchExists", {}, Target::kOlder, "skipped-Exists", "target"},
        StateCase{"MoveNewer", {"/X", "/R"}, Target::kNewer, "Moved-Older", "source", false}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

struct AnswerCase {
    std::string name;
    std::string answers;
    std::string expected_line_end;
    std::string target_after;
    bool saved_copy;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class ExistingTargetQuestion : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ExistingTargetQuestion, AnsweredOnStandardInput) {
    const AnswerCase& c = GetParam();
    Sandbox box;
    box.write('C', "A.TXT", "new");
    box.set_mtime('C', "A.TXT", 2020, 6, 15);
    box.write('D', "A.TXT", "old");
    box.set_mtime('D', "A.TXT", 2019, 6, 15);
    // Without /BA the existing target raises the question, answered by the characters in
    // c.answers.
    const RunResult r = box.run({"A.TXT", "D:", "/WH"}, c.answers);
    EXPECT_TRUE(has(r.out, "Older copy of D:\\A.TXT already exists--\n")) << r.out;
    // The numbers in brackets are the sizes, 3 bytes each.
    EXPECT_TRUE(has(r.out, "     Exists: 15JUN19 12:00p (3)       Copy: 15JUN20 12:00p (3)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, c.expected_line_end + "\n")) << r.out;
    EXPECT_EQ(box.read('D', "A.TXT"), c.target_after);
    // The saved old copy takes the name A.T01.
    EXPECT_EQ(box.exists('D', "A.T01"), c.saved_copy);
    if (c.saved_copy) {
        EXPECT_EQ(box.read('D', "A.T01"), "old");
    }
}

// Lower-case "r" is accepted; Esc and an empty input both end the run with nothing selected and
// the target untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, ExistingTargetQuestion,
    ::testing::Values(
        AnswerCase{"Save", "S", "Copied-Saved old", "new", true},
        AnswerCase{"Replace", "r", "Copied-Replaced", "new", false},
        AnswerCase{"No", "N", "skipped-Exists", "old", false},
        AnswerCase{"Append", "A", "Copied-Appended", "oldnew", false},
        AnswerCase{"Escape", "\x1b", "Selected 0 files containing 0 characters", "old", false},
        AnswerCase{"EndOfInput", "", "Selected 0 files containing 0 characters", "old", false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(CopyRun, ContinuousReplaceAsksOnce) {
    Sandbox box;
    for (const char* name : {"A.TXT", "B.TXT"}) {
        box.write('C', name, "new");
        box.write('D', name, "old");
        box.set_mtime('D', name, 2019, 1, 1);
    }
    // A single "C" answers the first question, and the second file is replaced without asking, so
    // the output holds one '?'.
    const RunResult r = box.run({"*.TXT", "D:"}, "C");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '?'), 1) << r.out;
    EXPECT_EQ(box.read('D', "A.TXT"), "new");
    EXPECT_EQ(box.read('D', "B.TXT"), "new");
    EXPECT_EQ(r.exit_code, 0);
}

TEST(CopyRun, SavedOldCopiesAreNumbered) {
    Sandbox box;
    box.write('C', "FILE.TXT", "v3");
    box.write('D', "FILE.TXT", "v2");
    box.write('D', "FILE.T01", "v1");
    box.write('D', "FILE.T02", "v0");
    // FILE.T01 and FILE.T02 are taken, so the saved copy goes to FILE.T03.
    const RunResult r = box.run({"FILE.TXT", "D:", "/SA", "/R", "/BA"});
    EXPECT_TRUE(has(r.out, "Copied-Saved old\n")) << r.out;
    EXPECT_EQ(box.read('D', "FILE.T03"), "v2");
    EXPECT_EQ(box.read('D', "FILE.TXT"), "v3");
    box.write('C', "README", "r2");
    box.write('D', "README", "r1");
    box.run({"README", "D:", "/SA", "/R", "/BA"});
    // A name with no extension is saved as README.Q01.
    EXPECT_EQ(box.read('D', "README.Q01"), "r1");
}

}  // namespace
}  // namespace zefra::test
