// Erasing target drives and removing trees: every level deleted, the drive
// question asked once, test mode, Esc, links never followed, and the end of
// the program when an emptied directory stays.
#include <algorithm>
#include <sstream>

#include "disk/erase.h"
#include "disk/format.h"
#include "disk_fixture.h"

namespace zefra {
namespace {

using disk_test::ProgramEnded;

// Mounts a 1440 KB diskette series on A: and makes an eraser before every test; tests that need a
// fresh eraser, with no remembered answer, call make_eraser again.
class DiskEraseTest : public disk_test::DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        mount(1440);
        eraser_ = make_eraser();
    }
    // The eraser's prompts come from the fixture scripts, so every question lands in asked_ and
    // every answer comes from answers_.
    std::unique_ptr<DriveEraser> make_eraser() {
        auto eraser = std::make_unique<DriveEraser>(dos(), console_, options_);
        eraser->prompts = scripted();
        return eraser;
    }
    // Formats the blank first image in A: and discards the progress output, so erase tests start
    // from a valid FAT diskette.
    void format_a() {
        DiskFormatter formatter(dos(), console_, options_);
        formatter.prompts = scripted();
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(formatter.prepare_target_disk('A'));
        ::testing::internal::GetCapturedStdout();
    }
    // Creates parent folders first, so `rel` may name a file several levels down under the C: host
    // folder.
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories(host(rel).parent_path());
        std::ofstream(host(rel), std::ios::binary) << text;
    }
    // The tree C:\OLD: a file, a read-only file one level down, a file two
    // levels down.
    void old_tree() {
        write("OLD/A.TXT", std::string(10, 'a'));
        write("OLD/SUB/B.TXT", std::string(20, 'b'));
        write("OLD/SUB/DEEP/C.TXT", std::string(300, 'c'));
        // The read-only attribute checks that tree removal still deletes such a file; the listings
        // expect B.TXT deleted.
        ASSERT_TRUE(dos().set_attributes("C:\\OLD\\SUB\\B.TXT", platform::kAttrReadOnly).ok());
    }
    // Runs `step` with stdout captured. A scripted end of the program is caught and its code kept
    // in ended_, so a test can see that the step did not end the program, because ended_ stays -1.
    template <class Step>
    std::string captured(Step step) {
        ::testing::internal::CaptureStdout();
        try {
            step();
        } catch (const ProgramEnded& e) {
            ended_ = e.code;
        }
        return ::testing::internal::GetCapturedStdout();
    }
    // Sorting the lines lets a listing be compared whatever order entries are found in; tests that
    // care about order check it separately with find.
    static std::vector<std::string> sorted_lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::unique_ptr<DriveEraser> eraser_;
    int ended_ = -1;
};

// A: is a diskette drive, so erase_drive asks nothing and clears read-only and hidden files,
// nested and hidden directories alike. It leaves the current drive as it was. mdir with -a lists
// hidden entries too, so "No files" means nothing is left, and fsck confirms the image is
// consistent.
TEST_F(DiskEraseTest, EraseDriveEmptiesADisketteWithoutAsking) {
    format_a();
    put_file("A:\\X.TXT", "x");
    put_file("A:\\RO.TXT", "r");
    put_file("A:\\HID.TXT", "h");
    ASSERT_TRUE(dos().make_directory("A:\\D1").ok());
    ASSERT_TRUE(dos().make_directory("A:\\D1\\D2").ok());
    ASSERT_TRUE(dos().make_directory("A:\\D1\\D2\\D3").ok());
    put_file("A:\\D1\\D2\\D3\\F.TXT", std::string(5000, 'f'));
    put_file("A:\\D1\\G.TXT", "g");
    ASSERT_TRUE(dos().make_directory("A:\\HDIR").ok());
    put_file("A:\\HDIR\\IN.TXT", "i");
    ASSERT_TRUE(dos().set_attributes("A:\\RO.TXT", platform::kAttrReadOnly).ok());
    ASSERT_TRUE(dos().set_attributes("A:\\HID.TXT", platform::kAttrHidden).ok());
    ASSERT_TRUE(
        dos().set_attributes("A:\\HDIR", platform::kAttrDirectory | platform::kAttrHidden).ok());
    const int current = dos().current_drive();

    bool erased = false;
    const std::string out = captured([&] { erased = eraser_->erase_drive('A'); });
    EXPECT_TRUE(erased);
    EXPECT_EQ(out, "Deleting files from drive A:\n");
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(dos().current_drive(), current);
    int rc = 0;
    const std::string listing = run("mdir -a -i " + q(image(1)) + " ::", &rc);
    EXPECT_NE(listing.find("No files"), std::string::npos) << listing;
    expect_clean(image(1));
}

// Each case scripts one answer to the caution question: 0 erases, while 1 and Esc keep the files.
// In every case erase_drive still returns true. Two rounds run on the same eraser, yet asked_ ends
// with a single question, so the first answer is reused for the rest of the run.
TEST_F(DiskEraseTest, DrivesBeyondBAreAskedAboutOnceForTheRun) {
    // E: is a formatted image beyond B:; C: stays the host folder.
    const std::string e_image = (top_ / "e.img").string();
    int rc = 0;
    run("mkfs.fat -C " + q(e_image) + " 1440", &rc);
    ASSERT_EQ(rc, 0);
    std::string error;
    const std::string drives = "C=" + host("").string() + ";E=" + e_image;
    setup_ =
        platform::set_up_host(drives.c_str(), (top_ / "home").string(), host("").string(), error);
    ASSERT_NE(setup_.dos, nullptr) << error;
    // Existence is checked through DOS attributes, so it works on image drives as well as host
    // folders.
    const auto there = [&](const char* path) { return dos().get_attributes(path).ok(); };

    const struct {
        int answer;
        bool erased;
    } cases[] = {{0, true}, {1, false}, {kChoiceEsc, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        eraser_ = make_eraser();
        asked_.clear();
        answers_ = {c.answer};
        for (int round = 0; round < 2; ++round) {
            // After an erase KEEP is gone and is made again; after a refusal it still exists, and
            // making it again would fail.
            if (!there("E:\\KEEP")) {
                ASSERT_TRUE(dos().make_directory("E:\\KEEP").ok());
            }
            put_file("E:\\KEEP\\F.TXT", "f");
            put_file("E:\\TOP.TXT", "t");
            const std::string out = captured([&] { EXPECT_TRUE(eraser_->erase_drive('E')); });
            EXPECT_EQ(there("E:\\TOP.TXT"), !c.erased);
            EXPECT_EQ(there("E:\\KEEP"), !c.erased);
            EXPECT_EQ(out, c.erased ? "Deleting files from drive E:\n" : "");
        }
        EXPECT_EQ(asked_, std::vector<std::string>{"YN|Caution - are you SURE you want to delete "
                                                   "all files on drive E\n"});
    }
    expect_clean(e_image);

    // A host-directory drive is never erased, nor asked about.
    eraser_ = make_eraser();
    asked_.clear();
    answers_ = {0};
    write("TOP.TXT", "t");
    EXPECT_EQ(captured([&] { EXPECT_TRUE(eraser_->erase_drive('C')); }), "");
    EXPECT_TRUE(std::filesystem::exists(host("TOP.TXT")));
    EXPECT_TRUE(asked_.empty());

    // A drive that cannot be made current.
    eraser_ = make_eraser();
    answers_ = {0};
    bool erased = true;
    // Q: is not among the mapped drives; erase_drive returns false and prints its message with no
    // newline.
    const std::string out = captured([&] { erased = eraser_->erase_drive('Q'); });
    EXPECT_FALSE(erased);
    EXPECT_EQ(out, "Set drive default failed.");
}

// The path is given with a trailing backslash. Each file line pads the name, then shows "--", the
// size and "deleted". Directories are removed deepest first, and C:\OLD comes last: the final 19
// characters are exactly "Dir C:\OLD removed" plus its newline. The current drive A: and the
// current directory of C:, drive 2, stay as they were.
TEST_F(DiskEraseTest, RemoveTreeDeletesEveryLevelAndPutsTheDirectoriesBack) {
    old_tree();
    write("KEEP/K.TXT", "k");
    ASSERT_TRUE(dos().change_directory("C:\\KEEP").ok());
    ASSERT_TRUE(dos().set_current_drive(0).ok());  // A:

    RemoveTreeResult result = RemoveTreeResult::kNotEntered;
    const std::string out = captured([&] { result = eraser_->remove_tree_at("C:\\OLD\\"); });
    EXPECT_EQ(result, RemoveTreeResult::kRemoved);
    EXPECT_FALSE(std::filesystem::exists(host("OLD")));
    EXPECT_TRUE(std::filesystem::exists(host("KEEP/K.TXT")));
    EXPECT_EQ(sorted_lines(out), (std::vector<std::string>{
                                     "A.TXT         --     10  deleted",
                                     "B.TXT         --     20  deleted",
                                     "C.TXT         --    300  deleted",
                                     "Dir C:\\OLD removed",
                                     "Dir C:\\OLD\\SUB removed",
                                     "Dir C:\\OLD\\SUB\\DEEP removed",
                                 }));
    EXPECT_LT(out.find("Dir C:\\OLD\\SUB\\DEEP removed"), out.find("Dir C:\\OLD\\SUB removed"));
    EXPECT_EQ(out.substr(out.size() - 19), "Dir C:\\OLD removed\n");
    EXPECT_EQ(dos().current_drive(), 0);
    EXPECT_EQ(*dos().current_directory(2), "KEEP");
}

// Test mode returns the same result and the same lines, worded "to be deleted" and "will be
// removed", while every file stays on disk.
TEST_F(DiskEraseTest, TestModeOnlyReports) {
    old_tree();
    options_.test = true;
    RemoveTreeResult result = RemoveTreeResult::kNotEntered;
    const std::string out = captured([&] { result = eraser_->remove_tree_at("C:\\OLD"); });
    EXPECT_EQ(result, RemoveTreeResult::kRemoved);
    EXPECT_TRUE(std::filesystem::exists(host("OLD/SUB/DEEP/C.TXT")));
    EXPECT_TRUE(std::filesystem::exists(host("OLD/A.TXT")));
    EXPECT_EQ(sorted_lines(out), (std::vector<std::string>{
                                     "A.TXT         --     10 to be deleted",
                                     "B.TXT         --     20 to be deleted",
                                     "C.TXT         --    300 to be deleted",
                                     "Dir C:\\OLD will be removed",
                                     "Dir C:\\OLD\\SUB will be removed",
                                     "Dir C:\\OLD\\SUB\\DEEP will be removed",
                                 }));
}

// Removing from the root empties it but keeps the root itself, and still returns kRemoved. In
// window mode display.path receives each directory entered, starting and ending with the root, and
// display.file receives each file, so nothing goes to the plain listing.
TEST_F(DiskEraseTest, RootKeepsItselfAndWindowModeFillsThePanelFields) {
    old_tree();
    write("TOP.TXT", "top");
    options_.display_mode = DisplayMode::kWindows;
    std::vector<std::string> paths, files;
    eraser_->display.path = [&](const std::string& dir) { paths.push_back(dir); };
    eraser_->display.file = [&](const platform::FoundEntry& f) { files.push_back(f.name); };
    EXPECT_EQ(eraser_->remove_tree_at("C:\\"), RemoveTreeResult::kRemoved);
    EXPECT_TRUE(std::filesystem::is_empty(host("")));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "TOP.TXT"}));
    EXPECT_EQ(paths.front(), "C:\\");
    EXPECT_NE(std::find(paths.begin(), paths.end(), "C:\\OLD\\SUB\\DEEP"), paths.end());
    EXPECT_EQ(paths.back(), "C:\\");
}

// waiting_ = 1 makes key_waiting report one key. The key read is Esc, so the eraser prints its
// prompt once, returns kStopped, reports aborted() and leaves the deepest file in place.
TEST_F(DiskEraseTest, EscStopsEveryLevel) {
    old_tree();
    waiting_ = 1;
    keys_ = {kKeyEsc};
    RemoveTreeResult result = RemoveTreeResult::kNotEntered;
    const std::string out = captured([&] { result = eraser_->remove_tree_at("C:\\OLD"); });
    EXPECT_EQ(result, RemoveTreeResult::kStopped);
    EXPECT_TRUE(eraser_->aborted());
    EXPECT_EQ(out, "  Press <ESC> to exit, <F3> to enter DOS cmd. any other key to continue.\n");
    EXPECT_TRUE(std::filesystem::exists(host("OLD/SUB/DEEP/C.TXT")));

    // With /BA a waiting key is left alone; the next call starts afresh.
    options_.batch = true;
    waiting_ = 1;
    captured([&] { EXPECT_EQ(eraser_->remove_tree_at("C:\\OLD"), RemoveTreeResult::kRemoved); });
    EXPECT_FALSE(eraser_->aborted());
    EXPECT_FALSE(std::filesystem::exists(host("OLD")));
    // The tree is already gone, so remove_tree cannot enter it and returns kNotEntered.
    EXPECT_EQ(eraser_->remove_tree("C:\\OLD"), RemoveTreeResult::kNotEntered);
}

// A directory symlink inside the tree is deleted as an entry of size 0 and not entered, so its
// target keeps its file; ended_ staying -1 shows the program did not end.
TEST_F(DiskEraseTest, LinkedDirectoryIsNotFollowedOnlyTheLinkGoes) {
    write("OLD/A.TXT", "a");
    write("ELSE/PRECIOUS.TXT", "keep me");
    std::filesystem::create_directory_symlink(host("ELSE"), host("OLD/LINK"));
    const std::string out = captured([&] { eraser_->remove_tree_at("C:\\OLD"); });
    EXPECT_EQ(ended_, -1);
    EXPECT_TRUE(std::filesystem::exists(host("ELSE/PRECIOUS.TXT")));
    EXPECT_NE(out.find("A.TXT         --      1  deleted\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LINK          --      0  deleted\n"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(host("OLD")));
}

TEST_F(DiskEraseTest, LinkLeadingOutsideEveryDriveIsNotFollowed) {
    write("OLD/A.TXT", "a");
    // Two levels above the C: host folder lies outside every mapped drive; the link there is not
    // followed, while the rest of the tree still goes.
    const std::filesystem::path outside = host("").parent_path().parent_path() / "OUTSIDE";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "PRECIOUS.TXT") << "keep me";
    std::filesystem::create_directory_symlink(outside, host("OLD/LINK"));
    captured([&] { eraser_->remove_tree_at("C:\\OLD"); });
    EXPECT_TRUE(std::filesystem::exists(outside / "PRECIOUS.TXT"));
    EXPECT_FALSE(std::filesystem::exists(host("OLD/A.TXT")));
}

}  // namespace
}  // namespace zefra
