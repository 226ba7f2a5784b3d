// copy_file on a host tree: chunk boundaries, appending, protection,
// attributes, date stamps, sharing, and what a failed copy leaves behind.
#include "copy/copy_engine.h"

#include <gtest/gtest.h>

#include "copy_host_tree.h"
#include "tests/support/temp_dir.h"

namespace zefra {
namespace {

using copy_test::dos_date;
using copy_test::dos_time;
using copy_test::FaultyDos;

// Tests CopyEngine::copy_file against a real directory tree that HostTree exposes as DOS drives.
// Each test writes a source under SRC with the fixed 1991 stamp below, runs one copy into C:\DST,
// then inspects the host files, DOS stamps and attributes, and the captured standard output.
// FaultyDos wraps the fixture's dos() so that a create, write or close can fail on demand. Options
// live in the fixture and are read each time an engine is built, so a test can change them between
// copies. The last test leaves the fixture and fills a real mounted disk instead.
constexpr std::uint16_t kOldDate = dos_date(1991, 3, 4);
constexpr std::uint16_t kOldTime = dos_time(10, 30, 20);

// Each byte depends on its position, so a chunk written at the wrong offset or twice shows up as a
// mismatch. The i / 251 term shifts the sequence so it does not simply repeat every 26 bytes: i =
// 0 gives 'a', i = 1 gives 'h', and i = 251 gives (1757 + 1) % 26 = 16, 'q', where 'p' would come
// without the shift.
std::string pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

// Fixture with a host tree holding SRC and an empty DST, plus helpers that build a source file
// with its listing entry and run one copy from C:\SRC to C:\DST.
class CopyEngineTest : public copy_test::HostTree {
  protected:
    // Writes the source C:\SRC\<name> with the old stamp and returns its entry.
    DirEntry source(const std::string& name, const std::string& text, std::uint8_t attr = 0) {
        write("SRC/" + name, text);
        stamp("C:\\SRC\\" + name, kOldDate, kOldTime);
        // With attr 0 no attribute call is made, so the file keeps whatever attributes writing it
        // gave.
        if (attr != 0) {
            EXPECT_TRUE(dos().set_attributes("C:\\SRC\\" + name, attr).ok());
        }
        // The entry stands in for a directory listing of the source; tests may change its size
        // before copying, and copy_file can update it.
        DirEntry entry;
        entry.name = name;
        entry.size = text.size();
        entry.date = kOldDate;
        entry.time = kOldTime;
        entry.attr = attr;
        return entry;
    }
    // A new engine is built on every call so that changes to options_ made since the last copy
    // take effect. The target name defaults to the source name, and the append mode always comes
    // from options_.
    CopyResult copy(platform::Dos& through, const std::string& name, DirEntry& entry,
                    const std::string& target_name = "") {
        CopyEngine engine(through, console_, options_);
        std::string from = "C:\\SRC\\" + name;
        return engine.copy_file(from, "C:\\DST\\" + (target_name.empty() ? name : target_name),
                                entry, options_.append_mode);
    }
    // Shortcut that copies through the fixture's own DOS with no injected faults.
    CopyResult copy(const std::string& name, DirEntry& entry) { return copy(dos(), name, entry); }
    // No temporary file is left in the target directory.
    void expect_no_temporary() {
        for (const std::string& n : names("DST")) EXPECT_EQ(n.find(".$$$"), std::string::npos) << n;
    }
    void SetUp() override {
        HostTree::SetUp();
        // The copy writes into C:\DST, so that directory must already exist on the host.
        std::filesystem::create_directories(host("DST"));
    }
};

// Sizes cover an empty file, one byte, and both sides of one and of several chunk boundaries. The
// same name is reused, so from the second size onwards each copy also replaces the previous
// target.
TEST_F(CopyEngineTest, DataAndDateArriveAtEveryChunkBoundary) {
    const std::size_t sizes[] = {
        0, 1, kChunkSize - 1, kChunkSize, kChunkSize + 1, 3 * kChunkSize + 7};
    for (std::size_t size : sizes) {
        const std::string text = pattern(size);
        DirEntry entry = source("A.DAT", text);
        ASSERT_EQ(copy("A.DAT", entry), CopyResult::kDone) << size;
        EXPECT_EQ(read("DST/A.DAT"), text) << size;
        EXPECT_EQ(stamp_of("C:\\DST\\A.DAT"), std::pair(kOldDate, kOldTime)) << size;
        // After a copy the entry's size matches the bytes actually copied.
        EXPECT_EQ(entry.size, size);
        // The source's content and stamp must be untouched by being read.
        EXPECT_EQ(read("SRC/A.DAT"), text) << "source changed at " << size;
        EXPECT_EQ(stamp_of("C:\\SRC\\A.DAT"), std::pair(kOldDate, kOldTime)) << size;
        expect_no_temporary();
    }
}

// The rest of a file goes in one request sized by the listing; a file that
// grew or shrank since it was listed still arrives whole.
TEST_F(CopyEngineTest, WholeFileArrivesWhateverSizeTheListingSaid) {
    // Pairs of (real size, size in the listing): much larger, larger than an empty listing, much
    // smaller, and off by one across a chunk boundary in both directions.
    const std::pair<std::size_t, std::uint64_t> cases[] = {{2 * kChunkSize + 5, 10},
                                                           {2 * kChunkSize + 5, 0},
                                                           {10, 3 * kChunkSize},
                                                           {kChunkSize, kChunkSize - 1},
                                                           {kChunkSize + 1, kChunkSize}};
    for (const auto& [real, listed] : cases) {
        SCOPED_TRACE(std::to_string(real) + " listed as " + std::to_string(listed));
        const std::string text = pattern(real);
        DirEntry entry = source("A.DAT", text);
        entry.size = listed;
        ASSERT_EQ(copy("A.DAT", entry), CopyResult::kDone);
        EXPECT_EQ(read("DST/A.DAT"), text);
        // The entry ends with the larger of the two sizes; for real 10 and listed 3 * kChunkSize
        // it keeps 3 * kChunkSize.
        EXPECT_EQ(entry.size, std::max<std::uint64_t>(real, listed));
        expect_no_temporary();
    }
}

TEST_F(CopyEngineTest, ReplacesAnExistingTargetWhole) {
    // A 200000-byte target replaced by 5 bytes shows the old file is not just overwritten from the
    // start, which would leave its tail in place.
    write("DST/A.DAT", pattern(200000));
    DirEntry entry = source("A.DAT", "short");
    ASSERT_EQ(copy("A.DAT", entry), CopyResult::kDone);
    EXPECT_EQ(read("DST/A.DAT"), "short");
    EXPECT_EQ(names("DST"), std::vector<std::string>{"A.DAT"});
}

// Only the date is compared: a copy made when the test runs cannot carry the 1991 date the source
// has.
TEST_F(CopyEngineTest, ResetDateGivesTheCopyItsOwnTime) {
    options_.reset_date = true;
    DirEntry entry = source("A.DAT", "text");
    ASSERT_EQ(copy("A.DAT", entry), CopyResult::kDone);
    EXPECT_NE(stamp_of("C:\\DST\\A.DAT").first, kOldDate);
}

TEST_F(CopyEngineTest, AppendModes) {
    struct Case {
        AppendMode append_mode;
        std::optional<std::string> target;  // nothing: no target yet
        std::string expected;
    };
    // Each case gives the mode, the target content before the copy (or none), and the content
    // expected after appending "new".
    const Case cases[] = {
        {AppendMode::kAppend, std::nullopt, "new"},  // /AP creates a missing target
        {AppendMode::kAppend, "old", "oldnew"},
        {AppendMode::kAppend, "old\x1A", "old\x1Anew"},       // /AP keeps a Ctrl-Z
        {AppendMode::kAppendDropCtrlZ, "old\x1A", "oldnew"},  // /AZ overwrites a final Ctrl-Z
        {AppendMode::kAppendDropCtrlZ, "old", "oldnew"},
        {AppendMode::kAppendDropCtrlZ,
         "o\x1A"
         "d",
         "o\x1A"
         "dnew"},  // only the last byte counts
        {AppendMode::kAppendDropCtrlZ, "\x1A", "new"},
        {AppendMode::kAppendDropCtrlZ, "", "new"},
        {AppendMode::kAppendDropCtrlZ, std::nullopt, "new"},
    };
    for (const Case& c : cases) {
        // The mode is shown by its numeric value, since the enum has no printable name here.
        const std::string label = std::to_string(static_cast<int>(c.append_mode)) + " onto " +
                                  (c.target ? '"' + *c.target + '"' : "none");
        // Removing first lets the nullopt cases start with no target; an earlier case may have
        // left one behind.
        std::filesystem::remove(host("DST/A.TXT"));
        if (c.target) write("DST/A.TXT", *c.target);
        options_.append_mode = c.append_mode;
        DirEntry entry = source("A.TXT", "new");
        ASSERT_EQ(copy("A.TXT", entry), CopyResult::kDone) << label;
        EXPECT_EQ(read("DST/A.TXT"), c.expected) << label;
        expect_no_temporary();
    }
}

// Each protection bit is tried alone: without /RO the copy must refuse, print the message and
// leave both content and bit alone; with /RO it replaces the file and clears the bit.
TEST_F(CopyEngineTest, ProtectedTargetNeedsReadOnlySwitch) {
    for (std::uint8_t attr :
         {platform::kAttrReadOnly, platform::kAttrHidden, platform::kAttrSystem}) {
        write("DST/A.DAT", "old");
        ASSERT_TRUE(dos().set_attributes("C:\\DST\\A.DAT", attr).ok());
        options_.read_only = false;
        DirEntry entry = source("A.DAT", "new");
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(copy("A.DAT", entry), CopyResult::kFailed) << int(attr);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Target file C:\\DST\\A.DAT protected. Need /RO or /SF parameter.\n");
        EXPECT_EQ(read("DST/A.DAT"), "old");
        EXPECT_EQ(attributes("C:\\DST\\A.DAT") & attr, attr) << "protection changed";

        options_.read_only = true;
        EXPECT_EQ(copy("A.DAT", entry), CopyResult::kDone) << int(attr);
        EXPECT_EQ(read("DST/A.DAT"), "new");
        EXPECT_EQ(attributes("C:\\DST\\A.DAT") & attr, 0) << int(attr);
        expect_no_temporary();
        // Clears the bit so the next iteration's host write over the target starts from a plain
        // file.
        ASSERT_TRUE(dos().set_attributes("C:\\DST\\A.DAT", 0).ok());
    }
}

TEST_F(CopyEngineTest, ProtectionAttributesGoWithTheCopyOnlyWhenAsked) {
    struct Case {
        std::uint8_t source_attr;
        bool read_only, sys_hidden;
        std::uint8_t expected;  // of read-only, hidden, system and archive
    };
    constexpr std::uint8_t R = platform::kAttrReadOnly, H = platform::kAttrHidden,
                           A = platform::kAttrArchive;
    // Archive is always expected on the copy. Read-only and hidden go with it only under /RO or
    // /SF: read-only plus hidden with /RO gives R | H | A, while plain read-only with neither
    // gives just A.
    const Case cases[] = {
        {R | H, true, false, R | H | A},
        {H, false, true, H | A},
        {R, false, false, A},  // not asked: the copy is writable
        {0, true, false, A},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.source_attr) + (c.read_only ? " /RO" : "") +
                                  (c.sys_hidden ? " /SF" : "");
        std::filesystem::remove(host("DST/A.DAT"));
        options_.read_only = c.read_only;
        options_.sys_hidden = c.sys_hidden;
        DirEntry entry = source("A.DAT", "data", c.source_attr);
        ASSERT_EQ(copy("A.DAT", entry), CopyResult::kDone) << label;
        EXPECT_EQ(attributes("C:\\DST\\A.DAT") & (R | H | platform::kAttrSystem | A), c.expected)
            << label;
        // Both files are made plain again so the next case can remove the target and rewrite the
        // source.
        ASSERT_TRUE(dos().set_attributes("C:\\DST\\A.DAT", 0).ok());
        ASSERT_TRUE(dos().set_attributes("C:\\SRC\\A.DAT", 0).ok());
    }
}

// Access denied while creating a new target is reported to the caller as kNoEntry, with nothing
// printed and no file created.
TEST_F(CopyEngineTest, AccessDeniedOnCreatingANewTargetIsAFullDirectory) {
    FaultyDos faulty(dos());
    faulty.create_error = platform::kAccessDenied;
    DirEntry entry = source("A.DAT", "data");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(copy(faulty, "A.DAT", entry), CopyResult::kNoEntry);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(exists("DST/A.DAT"));
}

// Any other create error fails the copy with its DOS number and text, here 19 for a
// write-protected disk.
TEST_F(CopyEngineTest, OtherCreateErrorsAreReported) {
    FaultyDos faulty(dos());
    faulty.create_error = platform::kWriteProtected;
    DirEntry entry = source("A.DAT", "data");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(copy(faulty, "A.DAT", entry), CopyResult::kFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error 19 (Disk write-protected) creating output file C:\\DST\\A.DAT\n");
}

TEST_F(CopyEngineTest, MissingSourceIsReported) {
    source("OTHER.DAT", "x");
    // Only the name is set: the listing is for a file that is not in SRC at all.
    DirEntry entry;
    entry.name = "NONE.DAT";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(copy("NONE.DAT", entry), CopyResult::kFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\nError 2 (File not found) reading input file C:\\SRC\\NONE.DAT\n");
    // A source that cannot be read must not leave an empty target in DST.
    EXPECT_TRUE(names("DST").empty());
}

TEST_F(CopyEngineTest, LockedSourceOffersRetryUnlessBatch) {
    DirEntry entry = source("A.DAT", "data");
    // Opening with kDenyAll keeps the source locked against the engine until the handle is reset.
    auto lock =
        dos().open("C:\\SRC\\A.DAT", platform::OpenMode::kReadWrite, platform::ShareMode::kDenyAll);
    ASSERT_TRUE(lock.ok());

    // In batch mode the engine does not ask and fails at once with error 5.
    options_.batch = true;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(copy("A.DAT", entry), CopyResult::kFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\nError 5 (Access denied) reading input file C:\\SRC\\A.DAT\n");

    options_.batch = false;
    CopyEngine engine(dos(), console_, options_);
    std::vector<std::string> prompts;
    // The callback records the allowed letters and the prompt, then frees the lock. The copy is
    // expected to finish after it returns 0, so that answer must lead to a retry.
    engine.ask = [&](const char* letters, const std::string& prompt) {
        prompts.push_back(std::string(letters) + "|" + prompt);
        lock.value().reset();  // the other program lets go; R retries
        return 0;
    };
    std::string from = "C:\\SRC\\A.DAT";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(engine.copy_file(from, "C:\\DST\\A.DAT", entry, AppendMode::kOff), CopyResult::kDone);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(prompts,
              std::vector<std::string>{"RN|Press <R> to retry file access, otherwise <N>? "});
    EXPECT_EQ(read("DST/A.DAT"), "data");
}

// A target disk that fills, or a close that fails, leaves the old target as
// it was, no partial target and no temporary file.
TEST_F(CopyEngineTest, FailedWritesLeaveNothingBehind) {
    // write_room and close_error are handed to FaultyDos; leaving either empty gives no fault of
    // that kind, judging by the "full at close" and "close fault" cases.
    struct Case {
        const char* label;
        std::optional<std::string> old_target;
        std::optional<std::uint64_t> write_room;
        std::optional<platform::DosError> close_error;
        CopyResult expected;
        const char* message;
    };
    // Every full-disk case, including one found only at close, expects the same message.
    const char* kFull = "Insufficient space on target volume for file C:\\DST\\A.DAT\n";
    const Case cases[] = {
        {"full, new target", std::nullopt, 100000, std::nullopt, CopyResult::kDiskFull, kFull},
        {"full, old target", "old copy", 100000, std::nullopt, CopyResult::kDiskFull, kFull},
        {"full at once", "old copy", 0, std::nullopt, CopyResult::kDiskFull, kFull},
        {"full at close", "old copy", std::nullopt, platform::kDiskFull, CopyResult::kDiskFull,
         kFull},
        {"close fault", "old copy", std::nullopt, platform::kWriteFault, CopyResult::kFailed,
         "DOS Write error 29 on output file C:\\DST\\A.DAT.\n"},
    };
    // Three chunks, so a limited room runs out partway through the data rather than at the first
    // write.
    const std::string text = pattern(3 * kChunkSize);
    for (const Case& c : cases) {
        std::filesystem::remove(host("DST/A.DAT"));
        if (c.old_target) write("DST/A.DAT", *c.old_target);
        FaultyDos faulty(dos());
        faulty.write_room = c.write_room;
        faulty.close_error = c.close_error;
        DirEntry entry = source("A.DAT", text);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(copy(faulty, "A.DAT", entry), c.expected) << c.label;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message) << c.label;
        if (c.old_target) {
            EXPECT_EQ(read("DST/A.DAT"), *c.old_target) << c.label;
        } else {
            EXPECT_FALSE(exists("DST/A.DAT")) << c.label;
        }
        expect_no_temporary();
        // Whatever the failure, the source must be left as it was.
        EXPECT_EQ(read("SRC/A.DAT"), text) << c.label;
    }
}

TEST_F(CopyEngineTest, FailedAppendRestoresTheTarget) {
    for (AppendMode mode : {AppendMode::kAppend, AppendMode::kAppendDropCtrlZ}) {
        write("DST/A.TXT", "old text\x1A");
        // The target's stamp is set apart from the source's 1991 stamp, so the check below shows
        // that the target's own stamp is restored and not replaced by the source's.
        stamp("C:\\DST\\A.TXT", dos_date(1999, 12, 31), dos_time(23, 59, 58));
        options_.append_mode = mode;
        FaultyDos faulty(dos());
        // The room limit makes the append fail partway through; the target must then come back
        // byte for byte, Ctrl-Z included, in both append modes.
        faulty.write_room = 5000;
        DirEntry entry = source("A.TXT", pattern(2 * kChunkSize));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(copy(faulty, "A.TXT", entry), CopyResult::kDiskFull) << static_cast<int>(mode);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(read("DST/A.TXT"), "old text\x1A") << static_cast<int>(mode);
        EXPECT_EQ(stamp_of("C:\\DST\\A.TXT"),
                  std::pair(dos_date(1999, 12, 31), dos_time(23, 59, 58)))
            << static_cast<int>(mode);
    }
}

// A real full disk: a small tmpfs as drive C: (needs the right to mount).
TEST(CopyEngineFullDisk, RealFullDiskKeepsTheOldTarget) {
    const std::filesystem::path top = test::make_temp_dir("full");
    ASSERT_FALSE(top.empty());
    const std::filesystem::path disk = top / "disk";
    std::filesystem::create_directories(disk);
    // The tmpfs holds 1 MiB, or 1048576 bytes. The 300000-byte old target and the 900000-byte new
    // file come to 1200000, so the new data cannot be written beside the old copy. Errors from
    // mount are hidden; a nonzero status means this host does not allow the mount.
    const std::string mount = "mount -t tmpfs -o size=1m tmpfs '" + disk.string() + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0) {
        std::filesystem::remove_all(top);
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    }
    {
        std::filesystem::create_directories(disk / "DST");
        std::filesystem::create_directories(top / "src");
        const std::string old_copy = pattern(300000);
        std::ofstream(disk / "DST" / "A.DAT", std::ios::binary) << old_copy;
        std::ofstream(top / "src" / "A.DAT", std::ios::binary) << pattern(900000);

        // Fixing the time zone keeps host file times and DOS stamps in step however the machine is
        // set up.
        setenv("TZ", "UTC0", 1);
        std::string error;
        // Drive map: C: is the small tmpfs holding DST, and D: is a directory on the normal disk
        // holding the source.
        const std::string drives = "C=" + disk.string() + ";D=" + (top / "src").string();
        auto setup =
            platform::set_up_host(drives.c_str(), (top / "home").string(), disk.string(), error);
        // A null dos means set-up failed, with the reason left in error.
        ASSERT_NE(setup.dos, nullptr) << error;
        CopyOptions options;
        // Plain display with no sound keeps the captured output to the single message line.
        options.display_mode = DisplayMode::kPlain;
        options.sound = 'N';
        Keys keys(options);
        Console console(options, keys);
        CopyEngine engine(*setup.dos, console, options);
        DirEntry entry;
        entry.name = "A.DAT";
        entry.size = 900000;
        std::string from = "D:\\A.DAT";
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(engine.copy_file(from, "C:\\DST\\A.DAT", entry, AppendMode::kOff),
                  CopyResult::kDiskFull);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Insufficient space on target volume for file C:\\DST\\A.DAT\n");
        std::ifstream in(disk / "DST" / "A.DAT", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old_copy);
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(disk / "DST"))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"A.DAT"});
    }
    // The unmount comes after the block, so the ifstream on the tmpfs is closed before it runs.
    std::system(("umount '" + disk.string() + "'").c_str());
    std::filesystem::remove_all(top);
}

}  // namespace
}  // namespace zefra
