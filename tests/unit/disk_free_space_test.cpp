// Free space by drive letter, number and index.
#include <gtest/gtest.h>

#include "copy_host_tree.h"
#include "disk/free_space.h"

namespace zefra {
namespace {

// Fixture with no members of its own; every test gets the host tree and the `dos()` and `console_`
// it provides.
class FreeSpaceTest : public copy_test::HostTree {};

// The drive is taken as an upper or lower case letter, as a number counted from 1 (3 is C) or as
// 0. All four forms must give the same count.
TEST_F(FreeSpaceTest, LetterNumberAndCurrentDriveAgree) {
    copy_test::FaultyDos faulty(dos());
    // Five billion is above the 32-bit range (about 4.29 billion), so any 32-bit truncation would
    // show up as a mismatch.
    faulty.free_bytes = 5'000'000'000ULL;  // past 4 GiB
    for (int drive : {int{'C'}, int{'c'}, 3, 0}) {
        EXPECT_EQ(drive_free_bytes(faulty, drive), 5'000'000'000ULL) << drive;
    }
    // 'Q' is the 17th letter, so this line and the next name the same unmounted drive in both
    // forms, and both must give 0 rather than fail.
    EXPECT_EQ(drive_free_bytes(faulty, 'Q'), 0u);
    EXPECT_EQ(drive_free_bytes(faulty, 17), 0u);
}

// `drive_space` fills total, used and free through its reference arguments, and the fixture's own
// `disk_space` query is the reference it is checked against.
TEST_F(FreeSpaceTest, DriveSpaceCounts) {
    std::uint64_t total = 0, used = 0, free = 0;
    drive_space(dos(), console_, 2, total, used, free);
    const auto space = dos().disk_space(2);
    ASSERT_TRUE(space.ok());
    EXPECT_EQ(total, space->total_bytes);
    EXPECT_EQ(used + free, total);
    EXPECT_GT(total, 0u);

    ::testing::internal::CaptureStdout();
    // For a drive that cannot be queried, the message goes to standard output and all three
    // outputs are zeroed, so their sum is 0.
    drive_space(dos(), console_, 16, total, used, free);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error in getdfree() call.  Drive = 16\n");
    EXPECT_EQ(total + used + free, 0u);
}

}  // namespace
}  // namespace zefra
