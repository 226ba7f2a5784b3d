// Diskette images end to end: formatting a blank disk, filling a series of
// disks, labels, erasing, write-protected and missing disks; every image
// checked with fsck.fat and read back with mtools.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sstream>

#include "sandbox.h"
#include "tests/support/random_bytes.h"
#include "tests/support/shell.h"

namespace zefra::test {
namespace {

// Gives the shared run_shell helper a shorter local name and returns whatever it returns for the
// command.
std::string shell(const std::string& command) {
    return run_shell(command);
}

// The -n flag makes fsck.fat check without changing anything, and its output is thrown away. The
// result is true only when it exits 0, so any repair it would want counts as unclean.
bool fsck_clean(const std::filesystem::path& image) {
    return ::system(("fsck.fat -n '" + image.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

// Reads one file out of the image through mtools and returns the captured output.
// MTOOLS_SKIP_CHECK=1 keeps mtools from refusing an image over its geometry sanity checks. For a
// file that is not on the disk, the result is not the file's data, which the callers rely on.
std::string mtype(const std::filesystem::path& image, const std::string& name) {
    return shell("MTOOLS_SKIP_CHECK=1 mtype -i '" + image.string() + "' ::" + name);
}

// Each test gets its own Sandbox, an empty floppies directory and a drive map in which A: is a
// numbered series of 1440 images.
class Diskettes : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without both tools no image could be checked or read back, so the whole test is skipped
        // instead of failing.
        if (!fat_tools_present()) {
            GTEST_SKIP() << "fsck.fat and mtools are needed";
        }
        floppies_ = box_.root() / "floppies";
        std::filesystem::create_directories(floppies_);
        // C: is the sandbox's host directory. A: is the printf-style pattern DISK%02d.IMG with
        // kind 1440, so the first disk is DISK01.IMG, the second DISK02.IMG, and so on.
        box_.set_env("ZEFRA_DRIVES", "C=" + box_.drive('C').string() +
                                         ";A=" + (floppies_ / "DISK%02d.IMG").string() + ",1440");
        box_.set_env("MTOOLS_SKIP_CHECK", "1");
    }
    // Builds the same name the drive map's pattern gives, e.g. disk(3) is floppies/DISK03.IMG. The
    // 16-byte buffer holds the 12 characters plus the terminator for any two-digit n.
    std::filesystem::path disk(int n) const {
        char name[16];
        std::snprintf(name, sizeof name, "DISK%02d.IMG", n);
        return floppies_ / name;
    }
    Sandbox box_;
    std::filesystem::path floppies_;
};

TEST_F(Diskettes, BlankDiskIsFormattedAndFilled) {
    box_.write('C', "A.TXT", "hello diskette\r\n");
    const RunResult r = box_.run({"C:\\A.TXT", "A:", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "Disk in A: successfully formatted")) << r.out;
    // 16 is the length of "hello diskette\r\n": 14 characters plus CR and LF.
    EXPECT_TRUE(has(r.out, "A.TXT             16  Copied-New\n")) << r.out;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(fsck_clean(disk(1)));
    EXPECT_EQ(mtype(disk(1), "A.TXT"), "hello diskette\r\n");
    // 1474560 is 1440 × 1024 bytes, the whole 1.44M kind and not only the used part.
    EXPECT_EQ(std::filesystem::file_size(disk(1)), 1474560u);
}

// Ten files of 300000 bytes make 3,000,000 bytes. Five whole files (1,500,000) exceed a
// 1,474,560-byte image, so at most four fit per disk, giving disks of 4, 4 and 2 files.
TEST_F(Diskettes, ThreeMegabytesSpanThreeDisks) {
    for (int i = 0; i < 10; ++i) {
        box_.write('C', "DATA/F" + std::to_string(i) + ".BIN", random_bytes(300000, i));
    }
    // The ten spaces are the input answers for the questions asked as new disks are needed.
    const RunResult r = box_.run({"C:\\DATA\\*.*", "A:", "/MO", "/NN"}, std::string(10, ' '));
    EXPECT_TRUE(has(r.out, "Disk # 2 mounted\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Disk # 3 mounted\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Selected 10 files containing 3000000 characters\n")) << r.out;
    EXPECT_EQ(r.exit_code, 0);
    int found = 0;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(std::filesystem::exists(disk(n)));
        EXPECT_TRUE(fsck_clean(disk(n))) << n;
        for (int i = 0; i < 10; ++i) {
            const std::string name = "F" + std::to_string(i) + ".BIN";
            const std::string data = mtype(disk(n), name);
            // Only a read-back of exactly 300000 bytes counts. A name absent from a disk gives
            // other output, so found reaches 10 only if each file is whole on exactly one disk.
            if (data.size() == 300000) {
                EXPECT_EQ(data, random_bytes(300000, i)) << name;
                ++found;
            }
        }
    }
    EXPECT_EQ(found, 10);
}

// While the program waits for an answer, the disk already holds every file
// it reported copied, so another program (or the user) sees them.
TEST_F(Diskettes, DiskHoldsWhatWasCopiedWhileTheProgramWaits) {
    // Two 600000-byte files fit on one disk, but a third would need 1,800,000 bytes, so the
    // program stops at the <S>plit question after copying two.
    for (int i = 0; i < 3; ++i)
        box_.write('C', "DATA/F" + std::to_string(i) + ".BIN", random_bytes(600000, i));
    bool seen = false;
    // When "<S>plit:" appears, the lambda runs while the program still waits, and only then is "T"
    // sent as the answer.
    const RunResult r = box_.run_steps(
        {"C:\\DATA\\*.*", "A:", "/NN"},
        {{"<S>plit:",
          [&] {
              // Both files must already read back intact and the image must pass fsck at the
              // moment of the question, before any answer lets the program finish.
              seen = fsck_clean(disk(1)) && mtype(disk(1), "F0.BIN") == random_bytes(600000, 0) &&
                     mtype(disk(1), "F1.BIN") == random_bytes(600000, 1);
          },
          "T"}});
    EXPECT_TRUE(has(r.out, "F1.BIN        600000  Copied-New\n")) << r.out;
    EXPECT_TRUE(seen) << r.out;
    EXPECT_TRUE(fsck_clean(disk(1)));
}

// A run killed at any moment leaves the disk as fsck.fat accepts it: at
// worst clusters no entry uses, never a damaged directory or chain.
TEST_F(Diskettes, KilledRunLeavesTheDiskSound) {
    // The 200 files grow from 1000 to 10950 bytes, 1,195,000 bytes in all, so a single 1440 disk
    // holds them and a kill lands during the copy, not at a disk change.
    for (int i = 0; i < 200; ++i)
        box_.write('C', "KILLED/F" + std::to_string(i) + ".BIN", random_bytes(1000 + i * 50, i));
    // One fixed image name, with no pattern or kind, replaces the numbered series for this test.
    box_.set_env("ZEFRA_DRIVES",
                 "C=" + box_.drive('C').string() + ";A=" + (floppies_ / "ONE.IMG").string());
    std::mt19937 rng(6);
    int killed = 0;
    for (int round = 0; round < 8; ++round) {
        // Each round starts from a freshly made image. mkfs.fat -C creates the file with 1440
        // one-KiB blocks.
        std::filesystem::remove(floppies_ / "ONE.IMG");
        shell("mkfs.fat -C '" + (floppies_ / "ONE.IMG").string() + "' 1440");
        // The fixed seed 6 gives the same eight delays, each 0 to 12000 µs, on every run of the
        // test.
        const int delay_us = std::uniform_int_distribution<int>(0, 12000)(rng);
        box_.kill_next_run_after(std::chrono::microseconds(delay_us));
        // Every other run verifies, which writes each change at once.
        std::vector<std::string> args = {"C:\\KILLED\\*.*", "A:", "/BA"};
        if (round % 2 == 1) args.push_back("/V");
        // An exit code of 128 + SIGKILL means the run was stopped by the kill rather than
        // finishing. The bool adds 1 for each such round.
        killed += box_.run(args).exit_code == 128 + SIGKILL;
        std::istringstream report(shell("fsck.fat -n '" + (floppies_ / "ONE.IMG").string() + "'"));
        for (std::string line; std::getline(report, line);) {
            // Starts-with via rfind at 0 accepts the fsck.fat banner. Lines about reclaimed or
            // unused clusters, the image's own name or leaving the file system unchanged are also
            // accepted. Any other line, such as a directory or cluster chain complaint, fails the
            // round.
            const bool harmless = line.rfind("fsck.fat", 0) == 0 ||
                                  line.find("Reclaimed") != std::string::npos ||
                                  line.find("unused clusters") != std::string::npos ||
                                  line.find("Leaving filesystem unchanged") != std::string::npos ||
                                  line.find("ONE.IMG:") != std::string::npos;
            EXPECT_TRUE(harmless) << "round " << round << " after " << delay_us << " us: " << line;
        }
    }
    // If every round finished before its delay ran out, the checks above proved nothing about
    // interrupted writes.
    EXPECT_GT(killed, 0) << "no run was stopped part-way";
}

// A disk fresh from mkfs.fat has no label, shown as NONE. The lambda writes BACKUP1 with mlabel
// while the question waits, and "R" then makes the program look at the disk again.
TEST_F(Diskettes, WrongLabelAnsweredRemountAfterRelabelling) {
    box_.write('C', "A.TXT", "x");
    shell("mkfs.fat -C '" + disk(1).string() + "' 1440");
    const RunResult r = box_.run_steps(
        {"C:\\A.TXT", "A:", "/VL:BACKUP1", "/NN"},
        {{"or ESC to quit",
          [&] { shell("MTOOLS_SKIP_CHECK=1 mlabel -i '" + disk(1).string() + "' ::BACKUP1"); },
          "R"}});
    EXPECT_TRUE(has(r.out,
                    "Disk in drive A does not match desired volume label\n"
                    "In drive: NONE  Needed: BACKUP1\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "Copied-New\n")) << r.out;
    EXPECT_EQ(mtype(disk(1), "A.TXT"), "x");
    // Esc at the question is a command error.
    const RunResult esc = box_.run({"C:\\A.TXT", "A:", "/VL:OTHER", "/NN"}, "\x1b");
    EXPECT_EQ(esc.exit_code, 1);
}

// Six 400000-byte files go three to a disk, since four would need 1,600,000 bytes, so the run
// writes exactly disks 1 and 2.
TEST_F(Diskettes, EraseEveryDiskOrAllButTheFirst) {
    for (int i = 0; i < 6; ++i)
        box_.write('C', "DATA/F" + std::to_string(i) + ".BIN", random_bytes(400000, i));
    // Rebuilds both disks with an OLD.TXT on each. OLD.TXT is written to C:'s root, outside DATA,
    // so it is never among the files copied.
    const auto prepare = [&] {
        for (int n = 1; n <= 2; ++n) {
            std::filesystem::remove(disk(n));
            shell("mkfs.fat -C '" + disk(n).string() + "' 1440");
            box_.write('C', "OLD.TXT", "old");
            shell("MTOOLS_SKIP_CHECK=1 mcopy -i '" + disk(n).string() + "' '" +
                  (box_.drive('C') / "OLD.TXT").string() + "' ::OLD.TXT");
        }
    };
    prepare();
    // With /D- both disks lose OLD.TXT. The Y answers cover every confirmation the erase or disk
    // change may ask for.
    const RunResult all = box_.run({"C:\\DATA\\*.*", "A:", "/D-", "/MO", "/NN"}, "YYYYYYYYYY");
    EXPECT_FALSE(has(mtype(disk(1), "OLD.TXT"), "old")) << all.out;
    EXPECT_FALSE(has(mtype(disk(2), "OLD.TXT"), "old")) << all.out;
    EXPECT_TRUE(fsck_clean(disk(1)));
    EXPECT_TRUE(fsck_clean(disk(2)));
    prepare();
    // With /D2 the first disk keeps OLD.TXT and only the second is erased.
    const RunResult later = box_.run({"C:\\DATA\\*.*", "A:", "/D2", "/MO", "/NN"}, "YYYYYYYYYY");
    EXPECT_EQ(mtype(disk(1), "OLD.TXT"), "old") << later.out;
    EXPECT_FALSE(has(mtype(disk(2), "OLD.TXT"), "old")) << later.out;
}

TEST_F(Diskettes, WriteProtectedDiskRetriedAfterItIsFixed) {
    box_.write('C', "A.TXT", "x");
    shell("mkfs.fat -C '" + disk(1).string() + "' 1440");
    ::chmod(disk(1).c_str(), 0444);
    // While the question waits, the image is made writable again, so "R" must succeed where the
    // first try failed.
    const RunResult r =
        box_.run_steps({"C:\\A.TXT", "A:", "/NN"},
                       {{"Abort, Retry, Fail?", [&] { ::chmod(disk(1).c_str(), 0644); }, "R"}});
    // The echoed answer stays on the question's line, and the question follows the line that names
    // drive A.
    EXPECT_TRUE(has(r.out, "drive A\nAbort, Retry, Fail?R\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Copied-New\n")) << r.out;
    EXPECT_EQ(mtype(disk(1), "A.TXT"), "x");
    EXPECT_TRUE(fsck_clean(disk(1)));
}

// "A" to DOS's question while the disk in A: still holds back what was
// copied onto it: the run ends there with its exit code, and the disk keeps
// every file copied before, sound.
TEST_F(Diskettes, AbortWhileWritesAreHeldLeavesTheDiskSound) {
    // Two small files go onto DISK01.IMG first. The second source, on B:, is then read from an
    // image that does not exist.
    for (int i = 0; i < 2; ++i)
        box_.write('C', "DATA/F" + std::to_string(i) + ".BIN", random_bytes(10000, i));
    shell("mkfs.fat -C '" + disk(1).string() + "' 1440");
    // The second specification is on an empty drive: DOS asks about it.
    box_.set_env("ZEFRA_DRIVES", "C=" + box_.drive('C').string() +
                                     ";A=" + (floppies_ / "DISK%02d.IMG").string() +
                                     ",1440;B=" + (floppies_ / "NONE.IMG").string() + ",1440");
    // The comma joins two source specifications, and the lone input "A" answers DOS's Abort,
    // Retry, Fail question.
    const RunResult r = box_.run({"C:\\DATA\\*.*,B:\\*.*", "A:", "/NN"}, "A");
    // Comparing the whole output proves nothing is printed after the abort, not even a summary.
    EXPECT_EQ(r.out,
              "From: C:\\DATA\\*.*\n"
              "To:   A:\\\n"
              "F0.BIN         10000  Copied-New\n"
              "F1.BIN         10000  Copied-New\n"
              "From: B:\\*.*\n"
              "To:   A:\\\n"
              "\nDrive not ready reading drive B\n"
              "Abort, Retry, Fail?A\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(fsck_clean(disk(1)));
    EXPECT_TRUE(mtype(disk(1), "F0.BIN") == random_bytes(10000, 0));
    EXPECT_TRUE(mtype(disk(1), "F1.BIN") == random_bytes(10000, 1));
}

// A drive whose image file does not exist behaves as an empty drive.
TEST_F(Diskettes, MissingDiskIsNotReady) {
    box_.write('C', "A.TXT", "x");
    const std::string missing = (floppies_ / "NONE.IMG").string();
    box_.set_env("ZEFRA_DRIVES", "C=" + box_.drive('C').string() + ";B=" + missing + ",1440");
    // The target check meets the empty drive first; Esc there ends with 255.
    const RunResult r = box_.run({"C:\\A.TXT", "B:", "/NN"}, "x");
    EXPECT_TRUE(has(r.out, "Drive was not ready. Press any key to try again or (Esc) to end"))
        << r.out;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 255);
    // A source on an empty drive asks DOS's question; F fails the call.
    box_.set_env("ZEFRA_DRIVES", "C=" + box_.drive('C').string() + ";B=" + missing + ",1440");
    const RunResult source = box_.run({"B:\\*.*", "C:\\", "/NN"}, "F");
    EXPECT_TRUE(has(source.out, "drive B\nAbort, Retry, Fail?F\n")) << source.out;
    EXPECT_EQ(source.exit_code, 1);
}

}  // namespace
}  // namespace zefra::test
