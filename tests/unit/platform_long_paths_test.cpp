// Host paths beyond the host's limit reach their files through the held
// parent, with links on the way treated as a whole path's would be; the
// work files of deep copies are removed at a signal like any other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/long_paths.h"
#include "platform/host/work_files.h"
#include "tests/support/deep_tree.h"
#include "tests/support/temp_dir.h"

namespace zefra::platform {
namespace {

// A fresh directory with a chain of directories below it whose whole path
// passes the limit; `deep_` is that path.
class LongPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        top_ = test::make_temp_dir("long");
        ASSERT_FALSE(top_.empty());
        ASSERT_GT(test::make_deep_tree(
                      top_, kDepth, [](int) { return std::string(200, 'd'); },
                      [](int level) { return "f" + std::to_string(level); },
                      [](int level) { return std::to_string(level); }),
                  0u);
        deep_ = top_;
        for (int i = 0; i < kDepth; ++i) deep_ += "/" + std::string(200, 'd');
        ASSERT_GT(deep_.size(), static_cast<std::size_t>(PATH_MAX));
    }
    void TearDown() override { test::remove_deep_tree(top_); }

    static constexpr int kDepth = 25;  // 25 x 201 bytes
    std::string top_;
    std::string deep_;
};

TEST_F(LongPaths, PathsWithinTheLimitPassAsTheyAre) {
    const std::string path = top_ + "/f";
    const HostAt at(path);
    ASSERT_TRUE(at.ok());
    EXPECT_FALSE(at.held());
    EXPECT_EQ(at.dir(), AT_FDCWD);
    EXPECT_EQ(std::string(at.name()), path);
    EXPECT_EQ(std::string(at.path()), path);
}

TEST_F(LongPaths, DeepFilesAreMadeLookedAtAndRenamed) {
    const std::string file = deep_ + "/new.txt";
    const int fd = open_host_path(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::write(fd, "hello", 5), 5);
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(stat_host_path(file, st), 0);
    EXPECT_EQ(st.st_size, 5);
    // Across the held parents of two deep paths, one of them within the limit.
    ASSERT_EQ(rename_host_path(file, top_ + "/up.txt"), 0) << std::strerror(errno);
    ASSERT_EQ(rename_host_path(top_ + "/up.txt", deep_ + "/back.txt", RENAME_NOREPLACE), 0);
    EXPECT_EQ(stat_host_path(file, st), -1);
    EXPECT_EQ(errno, ENOENT);
    const std::string back = deep_ + "/back.txt";
    const HostAt at(back);
    ASSERT_TRUE(at.held());
    EXPECT_EQ(std::string(at.name()), "back.txt");
    // The calls without an *at form go through the held parent.
    EXPECT_EQ(::stat(at.path(), &st), 0) << at.path();
    EXPECT_EQ(st.st_size, 5);
}

// Links on the way are followed as the kernel follows them in any path;
// the last component is left to the call.
TEST_F(LongPaths, LinksOnTheWayAreFollowedAndTheLastIsTheCallers) {
    const std::string dir = deep_.substr(0, deep_.rfind('/'));
    const std::string via = dir + "/via";
    const HostAt link(via);
    ASSERT_TRUE(link.held());
    ASSERT_EQ(::symlinkat(deep_.substr(deep_.rfind('/') + 1).c_str(), link.dir(), link.name()), 0);
    struct stat st {};
    EXPECT_EQ(stat_host_path(dir + "/via/f" + std::to_string(kDepth - 1), st), 0);
    ASSERT_EQ(stat_host_path(dir + "/via", st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat_host_path(dir + "/via", st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(LongPaths, UnreachablePathsFailWithTheirReason) {
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {deep_ + "/missing/x", ENOENT},
        {deep_ + "/f" + std::to_string(kDepth - 1) + "/x", ENOTDIR},
        {top_ + "/" + std::string(PATH_MAX + 10, 'n') + "/x", ENAMETOOLONG},
        {std::string(PATH_MAX + 10, 'n'), ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(c.path.size() - 20));
        errno = 0;
        const HostAt at(c.path);
        EXPECT_FALSE(at.ok());
        EXPECT_EQ(errno, c.error);
        struct stat st {};
        EXPECT_EQ(stat_host_path(c.path, st), -1);
        EXPECT_EQ(errno, c.error);
    }
}

// Removal at a signal ends the process's use of the slots, so it runs in a
// child of its own.
TEST_F(LongPaths, DeepWorkFilesAreRemovedAtASignal) {
    const std::string work = deep_ + "/ZFR00000.$$$";
    EXPECT_EXIT(
        {
            const int fd = open_host_path(work, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            struct stat st {};
            if (fd < 0 || ::fstat(fd, &st) != 0) std::_Exit(2);
            auto hold = WorkFileHold::take(fd, work, st);
            if (hold == nullptr) std::_Exit(3);
            remove_work_files();
            std::_Exit(stat_host_path(work, st) == 0 ? 4 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat st {};
    EXPECT_EQ(stat_host_path(work, st), -1);
}

TEST(WorkFileNames, NumberedNamesAreKnownForWhatTheyAre) {
    EXPECT_EQ(work_file_name("C:\\DIR\\", 7), "C:\\DIR\\ZFR00007.$$$");
    EXPECT_EQ(work_file_name("A:", kWorkFileNames + 3), "A:ZFR00003.$$$");
    const struct {
        const char* name;
        bool work;
    } cases[] = {
        {"ZFR00000.$$$", true},  {"ZFR99999.$$$", true},   {"ZFR0000.$$$", false},
        {"ZFR0000A.$$$", false}, {"zfr00000.$$$", false},  {"ZFR00000.$$", false},
        {"ZFR00000.TXT", false}, {"ZFR000000.$$$", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_work_file_name(c.name), c.work) << c.name;
}

}  // namespace
}  // namespace zefra::platform
