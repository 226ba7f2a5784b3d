// The existing-target step: the comparison, the duplicate switches against
// older, newer, equal and size-different targets, the answers, and the
// numbered names of saved old copies.
#include <gtest/gtest.h>

#include <functional>

#include "copy/existing_target.h"
#include "copy_host_tree.h"

namespace zefra {
namespace {

using copy_test::dos_date;
using copy_test::dos_time;

// The source stamp all cases compare against, 15 June 2001. It packs to (21<<9)|(6<<5)|15 = 10959.
constexpr std::uint16_t kDate = dos_date(2001, 6, 15);
// Noon packs to 12<<11 = 24576 with zero minutes and seconds.
constexpr std::uint16_t kTime = dos_time(12, 0, 0);

// Each row changes one field of the source against a target of kDate, kTime and 10 bytes. The row
// then checks both the result and the word shown for it.
TEST(CompareWithTarget, DateThenTimeThenSize) {
    struct Case {
        std::uint16_t date, time;
        std::uint64_t size;
        CompareResult result;
        const char* word;
    };
    // Time rows work on two-second steps. dos_time(12,0,2) packs to 24577 and dos_time(11,59,58)
    // to 24445, one step either side of 24576. The 2100 date packs to (120<<9)|32|1 = 61473, which
    // would go negative as a signed 16-bit value. It must still count as newer than 10959.
    const Case cases[] = {
        {dos_date(2001, 6, 16), kTime, 10, CompareResult::kSourceNewer, "Newer file"},
        {kDate, dos_time(12, 0, 2), 10, CompareResult::kSourceNewer, "Newer file"},
        {dos_date(2001, 6, 14), dos_time(23, 0, 0), 10, CompareResult::kSourceOlder,
         "Older"},  // time only counts on equal dates
        {kDate, dos_time(11, 59, 58), 10, CompareResult::kSourceOlder, "Older"},
        {kDate, kTime, 10, CompareResult::kSameStamp, "Duplicate"},
        {kDate, kTime, 11, CompareResult::kSameStampSize, "Size Diff."},
        {dos_date(2100, 1, 1), kTime, 10, CompareResult::kSourceNewer,
         "Newer file"},  // compared unsigned
    };
    for (const Case& c : cases) {
        DirEntry source;
        source.date = c.date;
        source.time = c.time;
        source.size = c.size;
        // The target side is passed as plain date, time and size, so no file is needed for this
        // test.
        const Comparison cmp = compare_with_target(source, kDate, kTime, 10);
        // The streamed fields name the failing row, since the table has no label column.
        EXPECT_EQ(cmp.result, c.result) << c.date << " " << c.time << " " << c.size;
        EXPECT_STREQ(cmp.state_word, c.word) << c.date << " " << c.time << " " << c.size;
    }
}

// The target C:\DST\A.DAT (10 bytes, kDate kTime) or none; the source's
// entry is one of these against it.
enum class Target { kNone, kOlder, kNewer, kEqual, kSizeDiff };

// Adds a C:\DST directory and a helper that sets up one source entry and its target for each case.
class ExistingTargetTest : public copy_test::HostTree {
  protected:
    void SetUp() override {
        HostTree::SetUp();
        std::filesystem::create_directories(host("DST"));
    }
    // Returns a source entry named A.DAT and leaves C:\DST\A.DAT in the state the Target value
    // asks for.
    DirEntry prepare(Target target) {
        // Clears the previous case's target, so kNone really finds nothing. Removing a missing
        // file is not an error here.
        std::filesystem::remove(host("DST/A.DAT"));
        DirEntry entry;
        entry.name = "A.DAT";
        entry.date = kDate;
        entry.time = kTime;
        entry.size = 10;
        if (target == Target::kNone) return entry;
        // The stamp is set through DOS after writing, because the write leaves the host's current
        // time on the file.
        write("DST/A.DAT", "0123456789");
        stamp("C:\\DST\\A.DAT", kDate, kTime);
        // A source one day later than the target means the target is the older copy.
        if (target == Target::kOlder) entry.date = dos_date(2001, 6, 16);  // the target is older
        // A source one day earlier means the target is newer.
        if (target == Target::kNewer) entry.date = dos_date(2001, 6, 14);
        // Same stamp but 12 bytes against 10 gives the size-different result.
        if (target == Target::kSizeDiff) entry.size = 12;
        return entry;
    }
};

// Every switch combination in the table must decide without asking the user. The asked counter
// checks this for each row.
TEST_F(ExistingTargetTest, DuplicateSwitches) {
    struct Case {
        const char* label;
        std::function<void(CopyOptions&)> set;
        Target target;
        std::int64_t files_done;
        TargetOutcome outcome;
        const char* state_word;
        const char* skip_reason;
        // Defaults let most rows leave out the last two columns.
        bool merge_delete = false;
        AppendMode append_after = AppendMode::kOff;
    };
    using O = CopyOptions&;
    // The batch switch alone, with no target, only gives the plain "New" path.
    const auto batch = [](O o) { o.batch = true; };
    // The two "/AP /R" rows differ only in files_done. With none done the first file replaces the
    // target and append is turned off. Once three are done the target is appended to instead. "/ME
    // newer" is the only row that expects merge_delete.
    const Case cases[] = {
        {"new", batch, Target::kNone, 0, TargetOutcome::kGoOn, "New", ""},
        {"/E new", [](O o) { o.dups_only = true; }, Target::kNone, 0, TargetOutcome::kSkip, "New",
         "Not dupe"},
        {"/N exists", [](O o) { o.new_only = true; }, Target::kEqual, 0, TargetOutcome::kSkip,
         "New", "Not new"},
        {"/U older", [](O o) { o.update = true; }, Target::kOlder, 0, TargetOutcome::kGoOn,
         "Newer file", ""},
        {"/U newer", [](O o) { o.update = true; }, Target::kNewer, 0, TargetOutcome::kSkip, "Older",
         "Older"},
        {"/U equal", [](O o) { o.update = true; }, Target::kEqual, 0, TargetOutcome::kSkip,
         "Duplicate", "Duplicate"},
        {"/U size", [](O o) { o.update = true; }, Target::kSizeDiff, 0, TargetOutcome::kSkip,
         "Size Diff.", "Size Diff."},
        {"/ME newer", [](O o) { o.update = o.merge = true; }, Target::kNewer, 0,
         TargetOutcome::kGoOn, "Older", "", true},
        {"/ME older", [](O o) { o.update = o.merge = true; }, Target::kOlder, 0,
         TargetOutcome::kGoOn, "Newer file", "", false},
        {"/R newer", [](O o) { o.replace = true; }, Target::kNewer, 0, TargetOutcome::kGoOn,
         "Older", ""},
        {"/DD equal", [](O o) { o.date_differs = true; }, Target::kEqual, 0, TargetOutcome::kSkip,
         "Same date/time", "Same date/time"},
        {"/DD size", [](O o) { o.date_differs = true; }, Target::kSizeDiff, 0, TargetOutcome::kSkip,
         "Same date/time", "Same date/time"},
        {"/DD newer", [](O o) { o.date_differs = true; }, Target::kNewer, 0, TargetOutcome::kGoOn,
         "Older", ""},
        {"/E exists", [](O o) { o.dups_only = true; }, Target::kNewer, 0, TargetOutcome::kGoOn,
         "Duplicate", ""},
        {"/AP", [](O o) { o.append_mode = AppendMode::kAppend; }, Target::kEqual, 0,
         TargetOutcome::kGoOn, "Appended", "", false, AppendMode::kAppend},
        {"/AP /R first", [](O o) { o.append_mode = AppendMode::kAppend, o.replace = true; },
         Target::kEqual, 0, TargetOutcome::kGoOn, "Replaced", "", false, AppendMode::kOff},
        {"/AP /R later", [](O o) { o.append_mode = AppendMode::kAppend, o.replace = true; },
         Target::kEqual, 3, TargetOutcome::kGoOn, "Appended", "", false, AppendMode::kAppend},
        {"/BA", batch, Target::kOlder, 0, TargetOutcome::kSkip, "Newer file", "Exists"},
        {"/BA /SA", [](O o) { o.batch = o.save_dups = true; }, Target::kOlder, 0,
         TargetOutcome::kGoOn, "Saved old", ""},
        {"/CD:", [](O o) { o.command_on = true, o.append_mode = AppendMode::kOff; }, Target::kNewer,
         0, TargetOutcome::kGoOn, "Replaced", ""},
    };
    for (const Case& c : cases) {
        // Starts every case from default options, so no switch carries over from the row before.
        options_ = CopyOptions{};
        options_.display_mode = DisplayMode::kPlain;
        // Applies the row's switches on top of the plain display mode.
        c.set(options_);
        RunTotals totals;
        totals.files_done = c.files_done;
        // The totals are built per case, so files_done can feed the first-file rule for /AP /R.
        ExistingTargets targets(dos(), console_, options_, totals);
        int asked = 0;
        // Any call to ask counts and answers Esc. A row that did prompt would fail the asked check
        // below.
        targets.ask = [&](const char*, const std::string&) { return ++asked, kChoiceEsc; };
        const DirEntry entry = prepare(c.target);
        FileWords words;
        // The modes are taken from the options before the check. Any switch the check makes comes
        // back in d.modes and never in the options.
        const FileModes modes{options_.append_mode, options_.replace};
        const TargetDecision d = targets.check("C:\\DST\\A.DAT", entry, words, modes);
        EXPECT_EQ(d.outcome, c.outcome) << c.label;
        EXPECT_EQ(words.state_word, c.state_word) << c.label;
        EXPECT_EQ(words.skip_reason, c.skip_reason) << c.label;
        EXPECT_EQ(d.merge_delete, c.merge_delete) << c.label;
        // The decision must report a target exactly when prepare wrote one.
        EXPECT_EQ(d.target_exists, c.target != Target::kNone) << c.label;
        EXPECT_EQ(d.modes.append_mode, c.append_after) << c.label;
        // The caller's options keep their append mode whatever the decision's modes became.
        EXPECT_EQ(options_.append_mode, modes.append_mode) << c.label;
        EXPECT_EQ(asked, 0) << c.label;
    }
}

TEST_F(ExistingTargetTest, QuestionShowsBothCopiesAndTakesTheAnswer) {
    const DirEntry entry = prepare(Target::kOlder);
    // Default options with no duplicate switch make an older existing target lead to the question.
    ExistingTargets targets(dos(), console_, options_, RunTotals{});
    std::string letters;
    // Records the letters offered and answers position 0, the first letter.
    targets.ask = [&](const char* l, const std::string&) { return letters = l, 0; };  // S
    FileWords words;
    ::testing::internal::CaptureStdout();
    const TargetDecision d = targets.check("C:\\DST\\A.DAT", entry, words, {});
    // The prompt names the target, then shows its stamp and size beside the copy's, in the same
    // layout on both sides.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Older copy of C:\\DST\\A.DAT already exists--\n"
              "     Exists: 15JUN01 12:00p (10)       Copy: 16JUN01 12:00p (10)\n");
    // Offered letters in position order. target_answer maps these positions to answers.
    EXPECT_EQ(letters, "SRNCA");
    EXPECT_TRUE(d.prompted);
    // Answering the first letter marks the old copy to be saved by answer, and the state word
    // reports it.
    EXPECT_EQ(d.save_dups, SaveOld::kByAnswer);
    EXPECT_EQ(words.state_word, "Saved old");
}

// apply_answer is checked on its own, with no files. Each answer's effect shows against one fixed
// starting decision.
TEST(ApplyAnswer, EachLetter) {
    struct Case {
        TargetAnswer answer;
        TargetOutcome outcome;
        const char* state_word;
        const char* skip_reason;
        SaveOld save_dups;
        AppendMode append_after;
        bool replace_after;
    };
    const Case cases[] = {
        {TargetAnswer::kSave, TargetOutcome::kGoOn, "Saved old", "", SaveOld::kByAnswer,
         AppendMode::kAppend, false},
        {TargetAnswer::kReplace, TargetOutcome::kGoOn, "Replaced", "", SaveOld::kNo,
         AppendMode::kOff, false},
        {TargetAnswer::kNo, TargetOutcome::kSkip, "Older", "Exists", SaveOld::kNo,
         AppendMode::kAppend, false},
        {TargetAnswer::kContinuous, TargetOutcome::kGoOn, "Replaced", "", SaveOld::kNo,
         AppendMode::kOff, true},
        {TargetAnswer::kAppend, TargetOutcome::kGoOn, "Appended", "", SaveOld::kNo,
         AppendMode::kAppend, false},
        {TargetAnswer::kEsc, TargetOutcome::kEndSpec, "Older", "", SaveOld::kNo,
         AppendMode::kAppend, false},
    };
    for (const Case& c : cases) {
        FileWords words;
        // Starting from "Older" shows which answers overwrite the state word and which leave it.
        // No and Esc leave it as it is.
        words.state_word = "Older";
        TargetDecision d;
        // Append starts on, so the test can see that Replace and Continuous turn it off while the
        // other answers keep it.
        d.modes.append_mode = AppendMode::kAppend;
        // Labels failures with the answer's integer value, since the rows carry no name.
        SCOPED_TRACE(::testing::Message() << "answer " << static_cast<int>(c.answer));
        apply_answer(c.answer, words, d);
        EXPECT_EQ(d.outcome, c.outcome);
        EXPECT_EQ(words.state_word, c.state_word);
        EXPECT_EQ(words.skip_reason, c.skip_reason);
        EXPECT_EQ(d.save_dups, c.save_dups);
        EXPECT_EQ(d.modes.append_mode, c.append_after);
        // Only Continuous sets both replace and continuous_replace. One column drives both checks.
        EXPECT_EQ(d.modes.replace, c.replace_after);
        EXPECT_EQ(d.continuous_replace, c.replace_after);
        EXPECT_TRUE(d.prompted);
    }
}

// The question's letter positions, and Esc, as answers.
TEST(ApplyAnswer, ChoicePositions) {
    // Positions 0, 2 and 4 are S, N and A in the "SRNCA" letters, and Esc has its own answer.
    EXPECT_EQ(target_answer(0), TargetAnswer::kSave);
    EXPECT_EQ(target_answer(2), TargetAnswer::kNo);
    EXPECT_EQ(target_answer(4), TargetAnswer::kAppend);
    EXPECT_EQ(target_answer(kChoiceEsc), TargetAnswer::kEsc);
}

TEST_F(ExistingTargetTest, UnreadableTargetEndsTheSpecification) {
    // A directory in the target's place makes the name exist but its file data unreadable. The
    // check prints a DOS error and ends the specification with an error outcome.
    std::filesystem::create_directories(host("DST/A.DAT"));
    DirEntry entry;
    entry.name = "A.DAT";
    ExistingTargets targets(dos(), console_, options_, RunTotals{});
    FileWords words;
    ::testing::internal::CaptureStdout();
    const TargetDecision d = targets.check("C:\\DST\\A.DAT", entry, words, {});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "DOS error getting data for file C:\\DST\\A.DAT\n");
    EXPECT_EQ(d.outcome, TargetOutcome::kEndSpecError);
}

// The old copy's new name keeps the stem and the first two extension characters, then adds the
// lowest free two-digit number. A name with no extension gets Q before the number. A gap, as in
// A.B02, is filled before a higher number is used.
TEST_F(ExistingTargetTest, SaveOldCopyTakesTheFirstFreeNumber) {
    struct Case {
        std::string name;
        std::vector<std::string> taken;
        std::string expected;
    };
    const Case cases[] = {
        {"FILE.TXT", {"FILE.T01", "FILE.T02"}, "FILE.T03"},
        {"X.C", {}, "X.C01"},
        {"README", {}, "README.Q01"},
        {"A.B", {"A.B01", "A.B03"}, "A.B02"},
    };
    for (const Case& c : cases) {
        // Wipes DST, so the numbered names taken in one case don't affect the next.
        std::filesystem::remove_all(host("DST"));
        write("DST/" + c.name, "old");
        for (const std::string& t : c.taken) write("DST/" + t, "older");
        ExistingTargets targets(dos(), console_, options_, RunTotals{});
        std::string out;
        ASSERT_TRUE(targets.save_old_copy("C:\\DST\\" + c.name, out)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
        // The old copy is moved, not copied. The original name is gone and its bytes sit under the
        // numbered name.
        EXPECT_FALSE(exists("DST/" + c.name)) << c.name;
        EXPECT_EQ(read("DST/" + c.expected), "old") << c.name;
    }
}

TEST_F(ExistingTargetTest, SaveOldCopyInTestModeOnlyNamesIt) {
    // In test mode the free name is still worked out and returned, but the tree stays as it was.
    options_.test = true;
    write("DST/FILE.TXT", "old");
    ExistingTargets targets(dos(), console_, options_, RunTotals{});
    std::string out;
    ASSERT_TRUE(targets.save_old_copy("C:\\DST\\FILE.TXT", out));
    EXPECT_EQ(out, "FILE.T01");
    EXPECT_EQ(names("DST"), std::vector<std::string>{"FILE.TXT"});
}

TEST_F(ExistingTargetTest, SaveOldCopyWithEveryNumberTakenFails) {
    write("DST/FILE.TXT", "old");
    // Takes every number from FILE.T01 to FILE.T99. %02d gives the two-digit form.
    for (int n = 1; n <= 99; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "DST/FILE.T%02d", n);
        write(name, "");
    }
    ExistingTargets targets(dos(), console_, options_, RunTotals{});
    std::string out;
    ::testing::internal::CaptureStdout();
    // With no number left, the save reports failure and prints the whole range it tried.
    EXPECT_FALSE(targets.save_old_copy("C:\\DST\\FILE.TXT", out));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "No free name to save the old copy of C:\\DST\\FILE.TXT: C:\\DST\\FILE.T01 to "
              ".T99 all exist.\n");
    // A failed save leaves the original file in place and unchanged.
    EXPECT_EQ(read("DST/FILE.TXT"), "old");
}

}  // namespace
}  // namespace zefra
