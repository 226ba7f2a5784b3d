// Mounting further target disks on a numbered image series: the prompts,
// the format check, the volume label check, the erase and the target
// directory made again on each new disk.
#include "disk/mount.h"
#include "disk/target_dir.h"
#include "disk_fixture.h"

namespace zefra {
namespace {

using disk_test::ProgramEnded;

// Fixture that joins the formatter, eraser, target directory maker and mounter over one 1440
// image, with every prompt answered from the scripted keys and answers.
class DiskMountTest : public disk_test::DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        // 1440 matches the 1474560-byte images (1440 × 1024) that the tests below build by hand.
        mount(1440);
        formatter_ = std::make_unique<DiskFormatter>(dos(), console_, options_);
        formatter_->prompts = scripted();
        formatter_->record_target_drive('A');
        eraser_ = std::make_unique<DriveEraser>(dos(), console_, options_);
        eraser_->prompts = scripted();
        dirs_ = std::make_unique<TargetDirs>(dos(), console_, options_, totals_, exit_code_);
        // The answer 0 is Y in the letter order the target directory test uses, so every missing
        // target directory is created without stopping.
        dirs_->ask = [](const char*, const std::string&) { return 0; };  // Y
        mounter_ = std::make_unique<DiskMounter>(dos(), console_, options_, totals_, *formatter_,
                                                 *eraser_);
        mounter_->prompts = scripted();
        // The hooks give the mounter the target drive, path and directory. `target_directory`
        // reads the member each time, so a test can change it between mounts.
        mounter_->hooks.target_drive = [] { return 'A'; };
        mounter_->hooks.target_path = [] { return std::string("A:\\"); };
        mounter_->hooks.target_directory = [this] { return target_directory_; };
        mounter_->hooks.set_erase_done = [this] { erase_done_ = true; };
        // The mounter creates the directory again on each new disk through the same `TargetDirs`,
        // in non-test mode when the test passes false.
        mounter_->hooks.prepare_target_dir = [this](const std::string& path, bool test) {
            return dirs_->prepare_target_dir(path, test);
        };
        // Mounter and directory maker call each other through these lambdas. Both live in members
        // owned by the fixture, which outlives every call.
        dirs_->mount_next_disk = [this] { return mounter_->mount_next_disk(); };
        // The first disk, formatted when the target was resolved.
        std::string out;
        // The first disk is formatted before any test runs. Its output is captured here so that it
        // stays out of what the tests compare.
        captured([&] { ASSERT_TRUE(formatter_->prepare_target_disk('A')); });
    }

    // Runs `step` and returns what it wrote to standard output.
    template <class Step>
    std::string captured(Step step) {
        ::testing::internal::CaptureStdout();
        // `CaptureStdout` and `GetCapturedStdout` must be paired, and `step` runs between them, so
        // everything it prints is returned.
        step();
        return ::testing::internal::GetCapturedStdout();
    }
    // Writes a volume label into an image with mtools. A nonzero exit fails the test and shows the
    // tool's output.
    void label(const std::string& img, const std::string& text) {
        int rc = 0;
        const std::string out = run("mlabel -i " + q(img) + " ::" + text, &rc);
        ASSERT_EQ(rc, 0) << out;
    }

    RunTotals totals_;
    int exit_code_ = 0;
    bool erase_done_ = false;
    // Each newly mounted disk must end up with this directory, which is why the tests look for
    // "DATA" in the image listing.
    std::string target_directory_ = "A:\\DATA";
    std::unique_ptr<DiskFormatter> formatter_;
    std::unique_ptr<DriveEraser> eraser_;
    std::unique_ptr<TargetDirs> dirs_;
    std::unique_ptr<DiskMounter> mounter_;
};

// The two keys answer the placing prompts for disks 2 and 3. Each mount raises `disk_count` by one
// and uses the next image of the series.
TEST_F(DiskMountTest, EachNewDiskIsTheNextImageFormattedWithTheTargetDirectory) {
    keys_ = {'x', 'x'};
    for (int disk = 2; disk <= 3; ++disk) {
        bool mounted = false;
        const std::string out = captured([&] { mounted = mounter_->mount_next_disk(); });
        ASSERT_TRUE(mounted) << out;
        EXPECT_EQ(totals_.disk_count, disk);
        EXPECT_NE(out.find("Press any key after placing disk in drive A:.  <F3> for DOS command\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("Disk in A: successfully formatted \n"), std::string::npos) << out;
        const std::string tail =
            "Disk # " + std::to_string(disk) + " mounted\nDirectory A:\\DATA created.\n";
        // The output must end with exactly these two lines, the mounted line first and the
        // directory line after it.
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
        expect_clean(image(disk));
        EXPECT_NE(mdir(image(disk)).find("DATA"), std::string::npos);
    }
    // `erase_target` is never set here, so no erase takes place on either disk.
    EXPECT_FALSE(erase_done_);
}

// No key is scripted, so the placing prompt ends the mount. The count has already moved to 2, yet
// no image 2 exists.
TEST_F(DiskMountTest, EscAtThePromptGivesUpWithTheDiskCounted) {
    bool mounted = true;
    const std::string out = captured([&] { mounted = mounter_->mount_next_disk(); });
    EXPECT_FALSE(mounted);
    EXPECT_EQ(totals_.disk_count, 2);
    EXPECT_EQ(out, "Press any key after placing disk in drive A:.  <F3> for DOS command\n");
    EXPECT_FALSE(std::filesystem::exists(image(2)));
}

TEST_F(DiskMountTest, AnUnusableDiskAsksForAnotherWithoutCountingIt) {
    // Disk 2 has a bad sector inside its first FAT, which the quick format
    // cannot get past. (A boot sector beyond trust makes a disk unformatted:
    // that one is formatted in full.)
    options_.quick_format = true;
    // 1474560 zero bytes are the same size as a 1440 image. mkfs.fat then gives it a valid FAT
    // layout before the bad sector is marked.
    std::ofstream(image(2)) << std::string(1474560, '\0');
    int rc = 0;
    run("mkfs.fat " + q(image(2)), &rc);
    ASSERT_EQ(rc, 0);
    // The side file marks sector 5 bad, which the comment above places inside the first FAT.
    std::ofstream(image(2) + ".bad") << "5\n";
    keys_ = {'x', 'x'};
    bool mounted = false;
    const std::string out = captured([&] { mounted = mounter_->mount_next_disk(); });
    ASSERT_TRUE(mounted) << out;
    // The unusable disk is not counted: the second key mounts the next image, 3, while the count
    // stays at 2.
    EXPECT_EQ(totals_.disk_count, 2);
    EXPECT_NE(out.find("Diskette is unusable. Verify correct density diskette!\n"
                       "Press any key after placing disk in drive A:"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Disk # 2 mounted\n"), std::string::npos) << out;
    expect_clean(image(3));
}

// The drive is passed in as 'C' and comes back as 'A', so it is taken from the path. A disk with
// no label is shown as NONE.
TEST_F(DiskMountTest, VolumeLabelMustMatchUntilRemountedOrEsc) {
    options_.volume_label = "BACKUP1";
    char drive = 'C';
    std::string read;
    std::string out =
        captured([&] { EXPECT_FALSE(mounter_->check_volume_label("A:\\", drive, read)); });
    EXPECT_EQ(drive, 'A');
    EXPECT_EQ(out,
              "Disk in drive A does not match desired volume label\n"
              "In drive: NONE  Needed: BACKUP1\n");
    // With no answers scripted, the R prompt gets Esc and the check returns false.
    EXPECT_EQ(asked_, std::vector<std::string>{
                          "R|Press <R>emount when new disk has been mounted, or ESC to quit"});

    // R after the right disk went in: the label is read again.
    asked_.clear();
    // 0 picks R. `on_ask_` relabels image 1 while the prompt is up, so the label read again after
    // R is BACKUP1 and the prompt is asked only once.
    answers_ = {0};
    on_ask_ = [&] { label(image(1), "BACKUP1"); };
    out = captured([&] { EXPECT_TRUE(mounter_->check_volume_label("A:\\", drive, read)); });
    EXPECT_EQ(read, "BACKUP1");
    EXPECT_EQ(asked_.size(), 1u);
}

// An 11-character label fills both name parts of 8.3 and must come back as one string. An empty
// label gives false and clears `read`.
TEST_F(DiskMountTest, ElevenCharacterLabelReadsWithoutItsDot) {
    const struct {
        const char* label;
        bool found;
        const char* read;
    } cases[] = {{"BACKUPDISK1", true, "BACKUPDISK1"}, {"SHORT", true, "SHORT"}, {"", false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        int rc = 0;
        // `mlabel -c` clears any label left by the round before.
        run(std::string("mlabel -c -i ") + q(image(1)), &rc);
        if (*c.label != '\0') label(image(1), c.label);
        // The label was changed outside the program, so this reset makes the next read go back to
        // the image.
        dos().disk_reset();  // relabelled behind the program's back
        std::string read = "junk";
        EXPECT_EQ(read_volume_label(dos(), 1, read), c.found);
        EXPECT_EQ(read, c.read);
    }
    std::string read = "junk";
    // Drives count from 1 here, so 3 is C. A host folder has no label: the call returns false and
    // clears `read` from "junk".
    EXPECT_FALSE(read_volume_label(dos(), 3, read));  // C: is a host folder
    EXPECT_EQ(read, "");
}

// The one key mounts disk 2. The label check then fails, and with no answer for its R prompt the
// mount gives up.
TEST_F(DiskMountTest, WrongLabelOnTheNewDiskEscGivesUp) {
    options_.volume_label = "BACKUP1";
    keys_ = {'x'};
    bool mounted = true;
    const std::string out = captured([&] { mounted = mounter_->mount_next_disk(); });
    EXPECT_FALSE(mounted);
    EXPECT_NE(out.find("Disk # 2 mounted\nDisk in drive A does not match desired volume label\n"
                       "In drive: NONE  Needed: BACKUP1\n"),
              std::string::npos)
        << out;
}

// Runs once with the later-disks flag off and once with it on. Both settings must erase each newly
// mounted disk.
TEST_F(DiskMountTest, EraseOnEveryMountedDiskWithD2AndDMinus) {
    for (const bool later_only : {false, true}) {
        SCOPED_TRACE(later_only ? "/D2" : "/D-");
        options_.erase_target = true;
        options_.erase_later_disks = later_only;
        erase_done_ = false;
        // The next disk of the series already holds files.
        const int next = totals_.disk_count + 1;
        std::ofstream(image(next)) << std::string(1474560, '\0');
        int rc = 0;
        run("mkfs.fat " + q(image(next)), &rc);
        ASSERT_EQ(rc, 0);
        std::ofstream(top_ / "old.txt") << "old";
        run("mcopy -i " + q(image(next)) + " " + q((top_ / "old.txt").string()) + " ::OLD.TXT",
            &rc);
        ASSERT_EQ(rc, 0);
        keys_ = {'x'};
        bool mounted = false;
        const std::string out = captured([&] { mounted = mounter_->mount_next_disk(); });
        ASSERT_TRUE(mounted) << out;
        EXPECT_TRUE(erase_done_);
        EXPECT_NE(out.find("Deleting files from drive A:\n"), std::string::npos) << out;
        EXPECT_EQ(mdir(image(next)).find("OLD"), std::string::npos);
        // The erase of A: runs without any question, so nothing reaches `ask`.
        EXPECT_TRUE(asked_.empty());  // A: is never asked about
        expect_clean(image(next));
    }
}

// Mounting for a full directory shows its own insert prompt, prints no "mounted" line and still
// creates DATA on the new disk.
TEST_F(DiskMountTest, FullDirectorySequenceHasItsOwnPromptAndNoMountedLine) {
    keys_ = {'x'};
    NewDiskResult result = NewDiskResult::kNoDirectory;
    std::string out = captured([&] { result = mounter_->mount_for_full_directory(); });
    EXPECT_EQ(result, NewDiskResult::kMounted);
    EXPECT_EQ(totals_.disk_count, 2);
    EXPECT_NE(out.find("Press any key after inserting new disk in drive A:\n"), std::string::npos);
    EXPECT_EQ(out.find("mounted"), std::string::npos) << out;
    EXPECT_NE(mdir(image(2)).find("DATA"), std::string::npos);

    // No key is left for this call, so the prompt ends and the result is kEnding.
    out = captured([&] { result = mounter_->mount_for_full_directory(); });
    EXPECT_EQ(result, NewDiskResult::kEnding);

    // The key mounts the disk, but the label check has no answer for its prompt, which gives
    // kCommandError.
    options_.volume_label = "BACKUP1";
    keys_ = {'x'};
    out = captured([&] { result = mounter_->mount_for_full_directory(); });
    EXPECT_EQ(result, NewDiskResult::kCommandError);
}

}  // namespace
}  // namespace zefra
