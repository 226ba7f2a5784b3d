// Never lose data: a replace that fails keeps the old target, and a copy
// killed at any moment leaves either the old target or the complete new one.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "sandbox.h"
#include "small_disk.h"

namespace zefra::test {
namespace {

TEST(Safety, FullDiskKeepsTheOldTargetAndLeavesNoTemporaryFile) {
    Sandbox box;
    SmallDisk disk(box.drive('E'), "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk is not permitted here";
    const std::string old_data(600 * 1024, 'o');
    box.write('E', "A.BIN", old_data);
    box.write('C', "A.BIN", std::string(600 * 1024, 'n'));
    // The room check credits the old copy, so the copy starts and then
    // runs out of room while the old copy still stands.
    const RunResult r = box.run({"A.BIN", "E:", "/R", "/NN"}, "T");
    EXPECT_TRUE(has(r.out, "Insufficient space on target volume for file E:\\A.BIN\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Insufficient directory space on disk or disk full. File A.BIN\n"))
        << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.read('E', "A.BIN"), old_data);
    EXPECT_EQ(box.tree('E'), std::vector<std::string>{"A.BIN"});
}

TEST(Safety, FullDiskWithoutOldTargetLeavesNothing) {
    Sandbox box;
    SmallDisk disk(box.drive('E'), "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk is not permitted here";
    box.write('E', "FILLER.BIN", std::string(900 * 1024, 'f'));
    box.write('C', "A.BIN", std::string(60 * 1024, 'n'));
    box.write('C', "B.BIN", std::string(200 * 1024, 'n'));
    // B passes no room check (answered N), A fits.
    const RunResult r = box.run({"*.BIN", "E:", "/NN"}, "N");
    EXPECT_TRUE(box.exists('E', "A.BIN")) << r.out;
    EXPECT_FALSE(box.exists('E', "B.BIN")) << r.out;
    EXPECT_EQ(box.tree('E').size(), 2u) << r.out;
}

TEST(Safety, KilledCopyNeverLeavesAPartialTarget) {
    Sandbox box;
    const std::string new_data(48 << 20, 'n');
    box.write('C', "BIG.BIN", new_data);
    const std::string old_data(1 << 20, 'o');
    std::mt19937 rng(2026);
    for (int round = 0; round < 6; ++round) {
        box.write('D', "BIG.BIN", old_data);
        box.set_mtime('D', "BIG.BIN", 2000, 1, 1);
        const int delay_us = std::uniform_int_distribution<int>(0, 60000)(rng);
        box.kill_next_run_after(std::chrono::microseconds(delay_us));
        box.run({"BIG.BIN", "D:", "/U", "/BA"});
        const std::string now = box.read('D', "BIG.BIN");
        EXPECT_TRUE(now == old_data || now == new_data)
            << "round " << round << ": " << now.size() << " bytes";
    }
    // Whatever is left, a /U run finishes the job and stray work files are
    // never taken as targets.
    const RunResult r = box.run({"BIG.BIN", "D:", "/U", "/BA"});
    EXPECT_EQ(box.read('D', "BIG.BIN"), new_data) << r.out;
}

}  // namespace
}  // namespace zefra::test
