// A host tree deeper than the host's path limit comes through whole: every
// file copied, updated, moved, however long its host path.
#include "tests/support/deep_tree.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <cstdio>

#include "sandbox.h"

namespace zefra::test {
namespace {

constexpr int kDepth = 62;  // 62 names of 80 bytes: past 5,000 bytes

std::string dir_name(int level) {
    char head[16];
    std::snprintf(head, sizeof head, "level%02d ", level);
    return head + std::string(72, 'd');
}

std::string file_name(int level) {
    char name[16];
    std::snprintf(name, sizeof name, "file%02d.txt", level);
    return name;
}

// Sizes differ from level to level; the deepest file spans several buffers.
std::string content(int level) {
    const std::size_t size = level + 1 == kDepth ? 300000 : 1 + level * 97 % 1000;
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('A' + (i + level) % 26);
    return text;
}

class DeepTree : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(box_.drive('C') / "SRC");
        const std::size_t deepest = make_deep_tree((box_.drive('C') / "SRC").string(), kDepth,
                                                   dir_name, file_name, content);
        ASSERT_GT(deepest, 5000u);
        ASSERT_GT(deepest, static_cast<std::size_t>(PATH_MAX));
        source_ = read_tree((box_.drive('C') / "SRC").string());
        ASSERT_EQ(source_.size(), static_cast<std::size_t>(kDepth));
    }
    // std::filesystem cannot take the deep paths apart.
    void TearDown() override {
        for (char letter : {'C', 'D'}) remove_deep_tree(box_.drive(letter).string());
    }
    std::map<std::string, std::string> tree(char letter, const std::string& dir) {
        return read_tree((box_.drive(letter) / dir).string());
    }

    Sandbox box_;
    std::map<std::string, std::string> source_;
};

TEST_F(DeepTree, CopiedWholeWithItsDirectoriesThenUpdatedWithNothingToDo) {
    const RunResult r = box_.run({"C:\\SRC\\*.*", "D:\\BK", "/S", "/DS", "/BA"}, "", 120);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_FALSE(has(r.out, "Cannot")) << r.out;
    EXPECT_EQ(tree('D', "BK"), source_);

    const RunResult again = box_.run({"C:\\SRC\\*.*", "D:\\BK", "/S", "/DS", "/U", "/BA"}, "", 120);
    ASSERT_FALSE(again.timed_out);
    EXPECT_TRUE(has(again.out, "Selected 0 files")) << again.out;
    EXPECT_FALSE(has(again.out, "Copied")) << again.out;
    EXPECT_EQ(tree('D', "BK"), source_);
}

TEST_F(DeepTree, CopiedOntoAFlatTarget) {
    const RunResult r = box_.run({"C:\\SRC\\*.*", "D:\\", "/S", "/BA"}, "", 120);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    std::map<std::string, std::string> flat;
    for (const auto& [path, text] : source_) flat[path.substr(path.rfind('/') + 1)] = text;
    EXPECT_EQ(tree('D', ""), flat);
}

// A move removes each source only once its copy is whole: every file is
// at the target, none is left behind.
TEST_F(DeepTree, MovedWhole) {
    const RunResult r = box_.run({"C:\\SRC\\*.*", "D:\\MV", "/S", "/DS", "/X", "/BA"}, "", 120);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_EQ(tree('D', "MV"), source_);
    for (const auto& [path, text] : tree('C', "SRC")) ADD_FAILURE() << "left behind: " << path;
}

}  // namespace
}  // namespace zefra::test
