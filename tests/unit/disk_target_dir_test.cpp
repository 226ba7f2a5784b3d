// Target directory creation: asking, remembering, test mode, the room check
// and the creation of every missing level.
#include <gtest/gtest.h>

#include "copy_host_tree.h"
#include "disk/target_dir.h"
#include "platform/system.h"

namespace zefra {
namespace {

// The answers are indexes into the letter strings of the prompts: Y, N and S are 0 to 2 in "YNS",
// and T and D are 0 and 1 in "TD".
enum { kY = 0, kN = 1, kS = 2, kT = 0, kD = 1 };

class TargetDirTest : public copy_test::HostTree {
  protected:
    // A TargetDirs that answers from `answers` and records each question.
    TargetDirs make(platform::Dos& through, std::vector<int> answers) {
        // The `ask` lambda captures the fixture rather than `dirs`, so copying the returned
        // `TargetDirs` keeps it working.
        TargetDirs dirs(through, console_, options_, totals_, exit_code_);
        answers_ = std::move(answers);
        dirs.ask = [this](const char* letters, const std::string& prompt) {
            asked_.push_back(std::string(letters) + "|" + prompt);
            // Answers are taken from the front. Once they run out every question gets Esc, so a
            // test that expects no question needs no answers.
            if (answers_.empty()) return kChoiceEsc;
            const int a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        };
        return dirs;
    }
    // Shorthand that builds the directory maker over the fixture's own `dos()`.
    TargetDirs make(std::vector<int> answers = {}) { return make(dos(), std::move(answers)); }
    bool is_dir(const std::string& rel) const { return std::filesystem::is_directory(host(rel)); }

    RunTotals totals_;
    int exit_code_ = 0;
    std::vector<int> answers_;
    std::vector<std::string> asked_;
};

TEST_F(TargetDirTest, AsksCreatesAndReportsAMissingDirectory) {
    TargetDirs dirs = make({kY});
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\NEW\\SUB\\", false));
    // The trailing backslash is dropped from the reported name, and the prompt shows the same
    // trimmed path.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Directory C:\\NEW\\SUB created.\n");
    EXPECT_EQ(asked_,
              std::vector<std::string>{"YNS|Directory C:\\NEW\\SUB does not exist.  Create it? "
                                       "(<Y>es/<N>o/<S>top Asking/yes) "});
    EXPECT_TRUE(is_dir("NEW/SUB"));
    // The report asks the console to highlight the next output.
    EXPECT_TRUE(console_.highlight_next);
}

// The last prepared path is remembered per disk. On the same disk it is taken as ready without
// asking, even after the directory was removed behind its back.
TEST_F(TargetDirTest, SamePathOnTheSameDiskIsNotTestedAgain) {
    TargetDirs dirs = make({kY, kY, kY});
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\NEW", false));
    std::filesystem::remove(host("NEW"));
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\NEW", false));
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_FALSE(is_dir("NEW"));

    // A different `disk_count` clears that memory, so the path is asked about and created again.
    totals_.disk_count = 2;  // a new disk: tested again
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\NEW", false));
    EXPECT_EQ(asked_.size(), 2u);
    EXPECT_TRUE(is_dir("NEW"));

    std::filesystem::remove(host("NEW"));
    // `forget_last_prepared` clears the memory on the same disk, which brings a third question.
    dirs.forget_last_prepared();
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\NEW", false));
    EXPECT_EQ(asked_.size(), 3u);
    ::testing::internal::GetCapturedStdout();
}

// N and Esc both refuse. Nothing is remembered, so the next call asks again, and `exit_code_`
// stays 0.
TEST_F(TargetDirTest, NoOrEscLeavesItMissingAndAsksAgainNextTime) {
    for (int answer : {int{kN}, int{kChoiceEsc}}) {
        asked_.clear();
        TargetDirs dirs = make({answer, answer});
        EXPECT_FALSE(dirs.prepare_target_dir("C:\\NEW", false)) << answer;
        EXPECT_FALSE(dirs.prepare_target_dir("C:\\NEW", false)) << answer;
        EXPECT_EQ(asked_.size(), 2u) << answer;
        EXPECT_FALSE(is_dir("NEW"));
        EXPECT_EQ(exit_code_, 0) << answer;  // a refusal is no failure
    }
}

TEST_F(TargetDirTest, StopAskingAndDirectoryModesCreateWithoutAsking) {
    // S creates the directory and stops all later questions, including one for a nested path whose
    // parent does not exist yet.
    TargetDirs dirs = make({kS});
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\ONE", false));
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\TWO\\THREE", false));
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(is_dir("ONE") && is_dir("TWO/THREE"));

    // Modes 1, 2 and 3 of `dir_copy_mode` create without asking. These makers have no answers at
    // all, and the question count stays at 1.
    for (int mode : {1, 2, 3}) {
        options_.dir_copy_mode = static_cast<DirCopyMode>(mode);
        TargetDirs plain = make();
        const std::string rel = "MODE" + std::to_string(mode);
        EXPECT_TRUE(plain.prepare_target_dir("C:\\" + rel, false)) << mode;
        EXPECT_TRUE(is_dir(rel)) << mode;
    }
    EXPECT_EQ(asked_.size(), 1u);
    ::testing::internal::GetCapturedStdout();
}

// A root, even on the unmounted Q and even without a backslash, is ready at once, with no question
// and no check.
TEST_F(TargetDirTest, RootsAreNeverTested) {
    TargetDirs dirs = make();
    for (const char* root : {"C:\\", "Q:\\", "Q:"})
        EXPECT_TRUE(dirs.prepare_target_dir(root, false)) << root;
    EXPECT_TRUE(asked_.empty());
}

// In test mode the second path is neither asked about nor reported until `reset_test_report`, and
// `names()` is empty because nothing is made on disk.
TEST_F(TargetDirTest, TestModeCreatesNothingAndReportsOncePerSourceDirectory) {
    TargetDirs dirs = make({kY, kY});
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\ONE", true));
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\TWO", true));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Directory C:\\ONE created.\n");
    EXPECT_EQ(asked_.size(), 1u);

    dirs.reset_test_report();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(dirs.prepare_target_dir("C:\\THREE", true));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Directory C:\\THREE created.\n");
    EXPECT_EQ(asked_.size(), 2u);
    EXPECT_TRUE(names().empty());
}

// The room check cuts off between 2999 and 3000 free bytes. Below it, T or Esc fails with exit
// code 1. D succeeds only when a new disk mounts, and the directory is then made on it.
TEST_F(TargetDirTest, RoomForADirectory) {
    struct Case {
        std::uint64_t free;
        std::vector<int> answers;  // after the Y of the first question
        bool mounted;              // what asking for a new disk gives
        bool ready;
        bool created;
    };
    const Case cases[] = {
        {3000, {}, false, true, true},
        {2999, {kT}, true, false, false},
        {2999, {static_cast<int>(kChoiceEsc)}, true, false, false},
        {2999, {kD}, false, false, false},  // no new disk
        {2999, {kD}, true, true, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(host("NEW"));
        exit_code_ = 0;
        copy_test::FaultyDos faulty(dos());
        faulty.free_bytes = c.free;
        std::vector<int> answers = {kY};
        answers.insert(answers.end(), c.answers.begin(), c.answers.end());
        TargetDirs dirs = make(faulty, answers);
        int mounts = 0;
        // The comma operator counts each mount request and returns the case's result.
        dirs.mount_next_disk = [&] { return ++mounts, c.mounted; };
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(dirs.prepare_target_dir("C:\\NEW", false), c.ready) << c.free;
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(is_dir("NEW"), c.created) << c.free;
        // Each unready outcome sets exit code 1, unlike the plain refusals in the test above.
        EXPECT_EQ(exit_code_, c.ready ? 0 : 1) << c.free;
        if (c.free < 3000) {
            // An `rfind` at position 0 that returns 0 means the output starts with this message.
            EXPECT_EQ(out.rfind("Insufficient space on disk to hold directory C:\\NEW\n", 0), 0u)
                << out;
            EXPECT_EQ(asked_.back(), "TD|<T>=terminate  <D>=Use another Disk: ");
        }
    }
}

TEST_F(TargetDirTest, CreateDirsMakesEveryLevelAndPassesExistingNames) {
    write("A/FILE", "x");
    TargetDirs dirs = make();
    // Each missing level is made in turn, both for a drive-letter path and for a rooted path with
    // no drive.
    dirs.create_dirs("C:\\A\\B\\C");
    dirs.create_dirs("\\X\\Y\\");
    // A level already taken by a file is passed over without an error, and the file's content
    // stays "x".
    dirs.create_dirs("C:\\A\\FILE");  // taken by a file: left to the later open
    EXPECT_TRUE(is_dir("A/B/C"));
    EXPECT_TRUE(is_dir("X/Y"));
    EXPECT_EQ(read("A/FILE"), "x");
}

// Making SUB below the file FILE fails. That ends the program with code 1 through `ProgramEnd`,
// and the message names the level C:\A\FILE.
TEST_F(TargetDirTest, CreateDirsEndsTheProgramOnOtherErrors) {
    write("A/FILE", "x");
    TargetDirs dirs = make();
    std::string path = "C:\\A\\FILE\\SUB";
    ::testing::internal::CaptureStdout();
    try {
        dirs.create_dirs(path);
        ADD_FAILURE() << "the program went on";
    } catch (const platform::ProgramEnd& end) {
        EXPECT_EQ(end.code, 1);
    }
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("creating directory C:\\A\\FILE"),
              std::string::npos);
}

}  // namespace
}  // namespace zefra
