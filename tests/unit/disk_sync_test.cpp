// Synchronising deletions: Esc at the key prompt stops before anything is
// deleted, and a source entry of another kind keeps a target directory.
#include "disk/sync_delete.h"
#include "disk_fixture.h"

namespace zefra {
namespace {

// Fixture with an eraser and a sync deleter over a 1440 image, both answering from the scripted
// keys and answers.
class DiskSyncTest : public disk_test::DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        mount(1440);
        eraser_ = std::make_unique<DriveEraser>(dos(), console_, options_);
        eraser_->prompts = scripted();
        sync_ = std::make_unique<SyncDeleter>(dos(), console_, options_, *eraser_, exit_code_);
        sync_->prompts = scripted();
    }
    void write(const std::string& rel) {
        std::filesystem::create_directories(host(rel).parent_path());
        // Each file holds its own relative path as content. Parent directories are made first, so
        // nested paths such as "DST/GONE/G.TXT" work.
        std::ofstream(host(rel)) << rel;
    }
    // C:\SRC's tree goes below C:\DST, keeping its shape.
    void start() {
        // The mapping cuts the "C:\SRC\" prefix and puts "C:\DST\" in its place, so "C:\SRC\A.TXT"
        // maps to "C:\DST\A.TXT".
        sync_->start("C:\\SRC\\", true, [](const std::string& source) {
            return "C:\\DST\\" + source.substr(std::string("C:\\SRC\\").size());
        });
    }
    template <class Step>
    std::string captured(Step step) {
        ::testing::internal::CaptureStdout();
        step();
        return ::testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<DriveEraser> eraser_;
    int exit_code_ = 0;
    std::unique_ptr<SyncDeleter> sync_;
};

TEST_F(DiskSyncTest, EscAtTheKeyPromptDeletesNothing) {
    write("SRC/A.TXT");
    write("DST/EXTRA.TXT");
    write("DST/GONE/G.TXT");
    start();
    // Esc is queued with `waiting_` set to 1. The result is kStopped and DST\GONE with its file
    // remains, so the stop comes before any removal.
    waiting_ = 1;
    keys_.push_back(kKeyEsc);
    std::string out =
        captured([&] { EXPECT_EQ(sync_->sync_delete_dirs("C:\\DST"), SyncResult::kStopped); });
    EXPECT_TRUE(std::filesystem::exists(host("DST/GONE/G.TXT"))) << out;
    waiting_ = 1;
    keys_.push_back(kKeyEsc);
    // The file pass takes the source root. EXTRA.TXT has no source, yet it survives because the
    // Esc stop comes first.
    out = captured([&] { EXPECT_EQ(sync_->sync_delete_files("C:\\SRC\\"), SyncResult::kStopped); });
    EXPECT_TRUE(std::filesystem::exists(host("DST/EXTRA.TXT"))) << out;
    // The key prompt text must appear, which shows that Esc was read at that prompt.
    EXPECT_NE(out.find("Press <ESC> to exit, <F3> to enter DOS cmd."), std::string::npos) << out;
}

// The source file X matches the target directory X by name alone, which keeps it. Y has no source
// entry and is removed with its contents, while DST itself stays.
TEST_F(DiskSyncTest, SourceFileOfTheSameNameKeepsTheDirectory) {
    write("SRC/X");  // a file where the target has a directory
    write("DST/X/INSIDE.TXT");
    write("DST/Y/INSIDE.TXT");
    start();
    const std::string out =
        captured([&] { EXPECT_EQ(sync_->sync_delete_dirs("C:\\DST"), SyncResult::kDone); });
    EXPECT_TRUE(std::filesystem::exists(host("DST/X/INSIDE.TXT"))) << out;
    EXPECT_FALSE(std::filesystem::exists(host("DST/Y"))) << out;
    EXPECT_TRUE(std::filesystem::exists(host("DST"))) << out;
}

}  // namespace
}  // namespace zefra
