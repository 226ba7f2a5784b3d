// A file created over an old one on an image: the old one stays whole on
// the disk until the new one is complete, and stays for good when the new
// one is thrown away.
#include "platform_fat_fixture.h"

namespace zefra::platform {
namespace {

class FatReplace : public FatImageTest {
  protected:
    std::string img_;
    const std::string old_ = pattern(20000, 1);
    const std::string new_ = pattern(30000, 2);

    Dos& start() {
        img_ = make_image("disk.img", 1440);
        mput(img_, "a.bin", old_);
        return mount(img_);
    }
};

TEST_F(FatReplace, OldFileStaysOnTheDiskUntilTheNewOneIsClosed) {
    Dos& dos = start();
    auto f = dos.create("A:\\A.BIN");
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE((*f)->write(new_.data(), new_.size()).ok());
    // Everything written so far is on the disk, yet the entry names the
    // old data (the new chain is no entry's yet).
    EXPECT_EQ(mread(img_, "A.BIN"), old_);
    ASSERT_TRUE((*f)->close().ok());
    EXPECT_EQ(mread(img_, "A.BIN"), new_);
    expect_clean(img_);
    EXPECT_EQ(get_file(dos, "A:\\A.BIN"), new_);
}

TEST_F(FatReplace, DiscardedReplacementKeepsTheOldFileAndFreesItsClusters) {
    Dos& dos = start();
    const auto before = dos.disk_space(0);
    ASSERT_TRUE(before.ok());
    auto f = dos.create("A:\\A.BIN");
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE((*f)->write(new_.data(), new_.size()).ok());
    EXPECT_TRUE((*f)->discard());
    EXPECT_EQ(get_file(dos, "A:\\A.BIN"), old_);
    EXPECT_EQ(mread(img_, "A.BIN"), old_);
    expect_clean(img_);
    const auto after = dos.disk_space(0);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->free_bytes, before->free_bytes);
    // A new file has no old one to keep: nothing to discard.
    auto fresh = dos.create("A:\\NEW.BIN");
    ASSERT_TRUE(fresh.ok());
    EXPECT_FALSE((*fresh)->discard());
}

// Cutting the new file gives the old one up at once: how a disk without
// room for both is written in place.
TEST_F(FatReplace, CutGivesTheOldFileUpAtOnce) {
    Dos& dos = start();
    auto f = dos.create("A:\\A.BIN");
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE((*f)->truncate(0).ok());
    EXPECT_EQ(mread(img_, "A.BIN"), "");
    EXPECT_FALSE((*f)->discard());
    ASSERT_TRUE((*f)->write(new_.data(), new_.size()).ok());
    ASSERT_TRUE((*f)->close().ok());
    EXPECT_EQ(mread(img_, "A.BIN"), new_);
    expect_clean(img_);
}

}  // namespace
}  // namespace zefra::platform
