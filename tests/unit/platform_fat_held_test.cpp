// Write-behind on image drives: what only adds to a disk waits in memory
// until something could undo it, show it to another program or outlast
// it; the drive's own reads see it at once.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/dos/dos_machine.h"
#include "platform_fat_fixture.h"

namespace zefra::platform {
namespace {

class FatHeld : public FatImageTest {
  protected:
    // The image as another program sees it now, without flushing first.
    std::string outside_type(const std::string& img, const std::string& name, int* rc) {
        return test::run_shell("mtype -i " + q(img) + " " + q("::" + name) + " 2>/dev/null", rc);
    }
    bool outside_clean(const std::string& img) {
        int rc = 0;
        test::run_shell("fsck.fat -n " + q(img), &rc);
        return rc == 0;
    }
};

TEST_F(FatHeld, WritesGoOutBeforeAnythingCouldUndoThem) {
    struct Trigger {
        const char* name;
        std::function<void(Dos&)> act;
    };
    const std::vector<Trigger> triggers = {
        {"flush", [](Dos& d) { EXPECT_TRUE(d.flush_buffers().ok()); }},
        {"disk reset", [](Dos& d) { d.disk_reset(); }},
        {"source deleted", [](Dos& d) { EXPECT_TRUE(d.remove("C:\\SRC.TXT").ok()); }},
        {"source attributes", [](Dos& d) { EXPECT_TRUE(d.set_attributes("C:\\SRC.TXT", 0).ok()); }},
        {"source renamed",
         [](Dos& d) { EXPECT_TRUE(d.rename("C:\\SRC.TXT", "C:\\OLD.TXT").ok()); }},
        {"host file written", [](Dos& d) { EXPECT_EQ(put_file(d, "C:\\LOG.TXT", "x"), kOk); }},
        {"file on the disk rewritten",
         [](Dos& d) { EXPECT_EQ(put_file(d, "A:\\KEEP.TXT", "new"), kOk); }},
        {"file on the disk deleted", [](Dos& d) { EXPECT_TRUE(d.remove("A:\\KEEP.TXT").ok()); }},
    };
    const std::string copy = pattern(3000, 1);
    for (const Trigger& t : triggers) {
        SCOPED_TRACE(t.name);
        dos_.reset();
        std::filesystem::remove(path("disk.img"));
        const std::string img = make_image("disk.img", 1440);
        mput(img, "keep.txt", "old");
        spit(path("c/SRC.TXT"), "source");
        Dos& dos = mount(img);
        ASSERT_EQ(put_file(dos, "A:\\COPY.TXT", copy), kOk);
        EXPECT_EQ(get_file(dos, "A:\\COPY.TXT"), copy);
        int rc = 0;
        outside_type(img, "COPY.TXT", &rc);
        EXPECT_NE(rc, 0) << "written before anything asked for it";
        t.act(dos);
        EXPECT_EQ(outside_type(img, "COPY.TXT", &rc), copy);
        EXPECT_TRUE(outside_clean(img));
    }
}

TEST_F(FatHeld, VerifiedWritesAndOldChangesGoOutAtOnce) {
    const std::string img = make_image("disk.img", 1440);
    Dos& dos = mount(img);
    int rc = 0;
    dos.set_verify(true);
    ASSERT_EQ(put_file(dos, "A:\\CHECKED.TXT", pattern(1500, 2)), kOk);
    EXPECT_EQ(outside_type(img, "CHECKED.TXT", &rc), pattern(1500, 2));
    dos.set_verify(false);
    // A change held longer than a tenth of a second goes out with the next.
    ASSERT_EQ(put_file(dos, "A:\\FIRST.TXT", "1"), kOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(put_file(dos, "A:\\SECOND.TXT", "2"), kOk);
    EXPECT_EQ(outside_type(img, "FIRST.TXT", &rc), "1");
    EXPECT_EQ(outside_type(img, "SECOND.TXT", &rc), "2");
    EXPECT_TRUE(outside_clean(img));
}

// A disk swapped while changes are held: they belong to the old disk and
// never reach the new one.
TEST_F(FatHeld, SwappedDiskNeverGetsTheOldDisksChanges) {
    const std::string img = make_image("disk.img", 720);
    const std::string other = make_image("other.img", 720);
    mput(other, "second.txt", "2");
    const std::string before = slurp(other);
    Dos& dos = mount(img);
    ASSERT_EQ(put_file(dos, "A:\\FIRST.TXT", pattern(5000, 3)), kOk);
    std::filesystem::rename(other, img);
    dos.disk_reset();
    EXPECT_EQ(names(dos, "A:\\*.*", 0), "SECOND.TXT");
    dos_.reset();
    EXPECT_EQ(slurp(img), before);
}

// A drive whose held writes cannot go out.
class StuckDrive final : public Drive {
  public:
    int commits = 0;
    DriveKind kind() const override { return DriveKind::kImage; }
    Status commit() override {
        ++commits;
        return kWriteFault;
    }
    bool holds_changes() const override { return true; }
    Result<std::unique_ptr<DirSearch>> find_first(const DosPath&, const std::string&, std::uint8_t,
                                                  SearchKind) override {
        return kNotReady;
    }
    Result<DosPath> resolve_directory(const DosPath&) override { return kNotReady; }
    Status make_directory(const DosPath&, std::string_view) override { return kNotReady; }
    Status remove_directory(const DosPath&) override { return kNotReady; }
    Result<std::unique_ptr<File>> open(const DosPath&, OpenMode, ShareMode) override {
        return kNotReady;
    }
    Result<std::unique_ptr<File>> create(const DosPath&, std::uint8_t, std::string_view) override {
        return kNotReady;
    }
    Result<std::uint8_t> get_attributes(const DosPath&) override { return kNotReady; }
    Status set_attributes(const DosPath&, std::uint8_t) override { return kNotReady; }
    Status rename(const DosPath&, const DosPath&, std::string_view) override { return kNotReady; }
    Result<std::string> carried_name(const DosPath&, std::string_view,
                                     const std::string&) override {
        return kNotReady;
    }
    Result<std::string> host_name(const DosPath&) override { return kNotReady; }
    Status remove(const DosPath&) override { return kNotReady; }
    Result<TrueName> true_name(const DosPath&) override { return kNotReady; }
    Result<DiskSpace> disk_space() override { return kNotReady; }
};

// The critical-error handler's question reads a key, and the program
// flushes before every key it reads: that must not start the failing
// flush again inside itself.
TEST(FatHeldFlush, FailingFlushAsksOnceAndIsNotReentered) {
    DosMachine::DriveArray drives;
    auto stuck = std::make_unique<StuckDrive>();
    StuckDrive& drive = *stuck;
    drives[0] = std::move(stuck);
    DosMachine dos(std::move(drives), std::make_shared<MachineFlags>());
    int asked = 0;
    dos.set_critical_handler([&](DosError error, int letter, bool writing) {
        ++asked;
        EXPECT_EQ(error, kWriteFault);
        EXPECT_EQ(letter, 0);
        EXPECT_TRUE(writing);
        EXPECT_TRUE(dos.flush_buffers().ok());  // the key read's own flush
        return CriticalAnswer::kFail;
    });
    EXPECT_EQ(dos.flush_buffers().error(), kWriteFault);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(drive.commits, 1);
    // Nothing that could undo the held writes goes ahead while they fail.
    EXPECT_EQ(dos.remove("A:\\X.TXT").error(), kWriteFault);
    EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace zefra::platform
