// Nothing lost on images: a replace or a format killed at any moment, two
// programs on one image, a blank check bounded by the drive kind, errors
// named on the drive that failed, held data that never reached the disk.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sandbox.h"
#include "small_disk.h"
#include "tests/support/random_bytes.h"
#include "tests/support/shell.h"

namespace zefra::test {
namespace {

class ImageSafety : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fat_tools_present()) {
            GTEST_SKIP() << "fsck.fat and mtools are needed";
        }
        floppies_ = box_.root() / "floppies";
        std::filesystem::create_directories(floppies_);
        box_.set_env("ZEFRA_DRIVES",
                     "C=" + box_.drive('C').string() + ";A=" + image().string() + ",1440");
        box_.set_env("MTOOLS_SKIP_CHECK", "1");
    }
    std::filesystem::path image() const { return floppies_ / "ONE.IMG"; }
    std::string image_q() const { return shell_quote(image().string()); }

    void make_image(const std::filesystem::path& at) {
        std::filesystem::remove(at);
        run_shell("mkfs.fat -C " + shell_quote(at.string()) + " 1440");
    }
    void put(const std::filesystem::path& img, const std::string& name, const std::string& data) {
        const std::filesystem::path host = floppies_ / "put.tmp";
        std::ofstream(host, std::ios::binary) << data;
        run_shell("mcopy -o -i " + shell_quote(img.string()) + " " + shell_quote(host.string()) +
                  " ::" + name);
    }
    std::string mtype(const std::string& name) {
        return run_shell("mtype -i " + image_q() + " ::" + name);
    }
    // fsck.fat's findings, less what a kill may leave by design: clusters
    // no entry uses.
    std::vector<std::string> fsck_findings() {
        std::vector<std::string> found;
        std::istringstream report(run_shell("fsck.fat -n " + image_q()));
        for (std::string line; std::getline(report, line);) {
            const bool harmless = line.rfind("fsck.fat", 0) == 0 ||
                                  line.find("Reclaimed") != std::string::npos ||
                                  line.find("unused clusters") != std::string::npos ||
                                  line.find("Leaving filesystem unchanged") != std::string::npos ||
                                  line.find("ONE.IMG:") != std::string::npos;
            if (!harmless && !line.empty()) found.push_back(line);
        }
        return found;
    }
    // How long a whole run of `args` takes, for a sweep of kill points
    // across it.
    std::chrono::microseconds timed_run(const std::vector<std::string>& args) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = box_.run(args);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }

    Sandbox box_;
    std::filesystem::path floppies_;
};

// Every kill point of a replacing run leaves each file whole: the old copy
// or the new one, never a cut or empty one, and fsck.fat finds at most
// lost clusters.
TEST_F(ImageSafety, KilledReplaceLeavesTheOldOrTheNewFile) {
    const std::vector<std::size_t> old_sizes = {120000, 180000, 60000};
    const std::vector<std::size_t> new_sizes = {200000, 150000, 90000};
    const std::filesystem::path pristine = floppies_ / "OLD.IMG";
    make_image(pristine);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string name = "F" + std::to_string(i) + ".BIN";
        put(pristine, name, random_bytes(old_sizes[i], 10 + i));
        box_.write('C', "SRC/" + name, random_bytes(new_sizes[i], 20 + i));
    }
    const auto fresh_image = [&] {
        std::filesystem::copy_file(pristine, image(),
                                   std::filesystem::copy_options::overwrite_existing);
    };
    const std::vector<std::string> args = {"C:\\SRC\\*.*", "A:", "/R", "/BA"};
    fresh_image();
    const auto whole = timed_run(args);
    constexpr int kRounds = 40;
    int killed = 0;
    for (int round = 0; round < kRounds; ++round) {
        fresh_image();
        const auto delay = whole * round / kRounds;
        box_.kill_next_run_after(delay);
        std::vector<std::string> with = args;
        if (round % 2 == 1) with.push_back("/V");  // every change written at once
        killed += box_.run(with).exit_code == 128 + SIGKILL;
        const std::string when =
            "round " + std::to_string(round) + " after " + std::to_string(delay.count()) + " us";
        for (const std::string& line : fsck_findings()) ADD_FAILURE() << when << ": " << line;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string data = mtype("F" + std::to_string(i) + ".BIN");
            EXPECT_TRUE(data == random_bytes(old_sizes[i], 10 + i) ||
                        data == random_bytes(new_sizes[i], 20 + i))
                << when << ": F" << i << ".BIN holds " << data.size() << " bytes";
        }
    }
    EXPECT_GT(killed, 0) << "no run was stopped part-way";
}

// A disk that cannot hold the new copy beside the old one is written in
// place, as the room check promised, and the user is told.
TEST_F(ImageSafety, NoRoomForBothReplacesInPlaceAndSaysSo) {
    make_image(image());
    put(image(), "FILLER.BIN", random_bytes(700000, 1));
    put(image(), "A.BIN", random_bytes(600000, 2));
    box_.write('C', "A.BIN", random_bytes(600000, 3));
    const RunResult r = box_.run({"C:\\A.BIN", "A:", "/R", "/BA"});
    EXPECT_TRUE(has(r.out, "No room for A.BIN beside its old copy")) << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(mtype("A.BIN"), random_bytes(600000, 3));
    EXPECT_TRUE(fsck_findings().empty());
}

// While one run uses an image, a second one finds the drive not ready and
// says why; once the first has ended the image is free again.
TEST_F(ImageSafety, SecondProgramFindsTheDriveInUse) {
    make_image(image());
    box_.write('C', "BIG.BIN", random_bytes(2000000, 1));
    box_.write('C', "SMALL.TXT", "small");
    RunResult second;
    const RunResult first =
        box_.run_steps({"C:\\BIG.BIN", "A:", "/NN"},
                       {{"<S>plit:",
                         [&] {
                             second = box_.run({"C:\\SMALL.TXT", "A:", "/NN"}, "F", 30);
                         },
                         "T"}});
    EXPECT_TRUE(has(second.out, "Drive not ready")) << second.out;
    EXPECT_TRUE(has(second.out, "Drive A in use by another program\n")) << second.out;
    EXPECT_NE(second.exit_code, 0);
    EXPECT_FALSE(has(mtype("SMALL.TXT"), "small")) << first.out;
    const RunResult later = box_.run({"C:\\SMALL.TXT", "A:", "/NN"});
    EXPECT_EQ(later.exit_code, 0) << later.out;
    EXPECT_EQ(mtype("SMALL.TXT"), "small");
}

// A format killed at any point leaves a disk the next run formats again
// (or one already complete), never one taken for a full or foreign disk.
TEST_F(ImageSafety, KilledFormatIsFormattedAgain) {
    box_.write('C', "A.TXT", "formatted\r\n");
    const std::vector<std::string> args = {"C:\\A.TXT", "A:", "/R", "/NN", "/BA"};
    const auto blank = [&] {
        std::filesystem::remove(image());
        std::ofstream(image(), std::ios::binary).close();
        std::filesystem::resize_file(image(), 1474560);
    };
    blank();
    const auto whole = timed_run(args);
    constexpr int kRounds = 30;
    int killed = 0;
    for (int round = 0; round < kRounds; ++round) {
        blank();
        const auto delay = whole * round / kRounds;
        box_.kill_next_run_after(delay);
        killed += box_.run(args).exit_code == 128 + SIGKILL;
        const RunResult again = box_.run(args);
        const std::string when = "round " + std::to_string(round);
        EXPECT_EQ(again.exit_code, 0) << when << ": " << again.out;
        EXPECT_EQ(mtype("A.TXT"), "formatted\r\n") << when;
        for (const std::string& line : fsck_findings()) ADD_FAILURE() << when << ": " << line;
    }
    EXPECT_GT(killed, 0) << "no run was stopped part-way";
}

// Only what a diskette of the drive's kind can use decides whether it is
// blank: bytes past it are not the diskette's.
TEST_F(ImageSafety, BlankCheckReadsOnlyWhatTheDriveKindUses) {
    {
        std::ofstream out(image(), std::ios::binary);
        out.seekp(1900000);
        out << "not part of a diskette";
    }
    box_.write('C', "A.TXT", "x");
    const RunResult r = box_.run({"C:\\A.TXT", "A:", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "Disk in A: successfully formatted")) << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(mtype("A.TXT"), "x");
}

// A bad sector in the source image is reported on the source's drive, not
// on the drive being written.
TEST_F(ImageSafety, ReadErrorNamesTheSourceDrive) {
    make_image(image());
    put(image(), "F.BIN", random_bytes(40000, 4));
    // The first data sectors of a 1.44 MB diskette: the file's.
    std::ofstream(image().string() + ".bad") << "33\n34\n35\n36\n";
    const RunResult r = box_.run({"A:\\F.BIN", "C:\\", "/NN"}, "FFFF");
    EXPECT_TRUE(has(r.out, "reading drive A\n")) << r.out;
    EXPECT_FALSE(has(r.out, "drive C\n")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(box_.exists('C', "F.BIN"));
}

// Held data the closing flush cannot write (the image's own disk is full)
// makes every file it carried a failure, each named.
TEST_F(ImageSafety, FailedClosingFlushNamesEveryFileItCarried) {
    const std::filesystem::path small = box_.root() / "small";
    SmallDisk disk(small, "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk is not permitted here";
    const std::filesystem::path img = small / "ONE.IMG";
    make_image(img);
    {
        // Fills the image's host disk: the image's unwritten clusters have
        // no room left behind them.
        std::ofstream filler(small / "FILLER", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 1024 && filler; ++i) filler.write(block.data(), block.size());
    }
    box_.set_env("ZEFRA_DRIVES", "C=" + box_.drive('C').string() + ";A=" + img.string());
    box_.write('C', "SRC/A.TXT", random_bytes(3000, 1));
    box_.write('C', "SRC/B.TXT", random_bytes(3000, 2));
    const RunResult r = box_.run({"C:\\SRC\\*.*", "A:", "/NN"}, "FFFFFFFF");
    EXPECT_TRUE(has(r.out, "A:\\A.TXT not written: the disk did not take its data\n")) << r.out;
    EXPECT_TRUE(has(r.out, "A:\\B.TXT not written: the disk did not take its data\n")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
}  // namespace zefra::test
