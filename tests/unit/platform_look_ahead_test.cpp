// Looks taken ahead of a walk: they stand in for the walk's own only while
// nothing the program did since can have made them wrong and while fresh.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_file.h"
#include "platform/host/look_ahead.h"
#include "tests/support/temp_dir.h"

namespace zefra::platform {
namespace {

using namespace std::chrono_literals;

class PlatformLookAhead : public ::testing::Test {
  protected:
    void SetUp() override {
        top_ = test::make_temp_dir("ahead");
        ASSERT_FALSE(top_.empty());
        for (int i = 0; i < 8; ++i) std::ofstream(path(i)) << std::string(i, 'x');
        dir_ = std::make_shared<const DirHandle>(top_);
    }
    void TearDown() override { std::filesystem::remove_all(top_); }

    std::string name(int i) const { return "f" + std::to_string(i); }
    std::string path(int i) const { return top_ + "/" + name(i); }
    // Asks for entries 0..7 and waits until the thread has looked at all.
    void ask_all(LookAhead& ahead) const {
        std::vector<std::pair<std::size_t, std::string>> entries;
        for (int i = 0; i < 8; ++i) entries.emplace_back(i, name(i));
        ahead.ask(std::move(entries));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (ahead.looked() < 8 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(ahead.looked(), 8u);
    }

    std::string top_;
    std::shared_ptr<const DirHandle> dir_;
    std::shared_ptr<ChangeCount> changes_ = std::make_shared<ChangeCount>(0);
};

TEST_F(PlatformLookAhead, LooksStandInOrderAndPassedOnesGo) {
    LookAhead ahead(dir_, changes_, 10s);
    ask_all(ahead);
    // Its own size, and the attribute value's absence as the host said it.
    auto first = ahead.take(0, name(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stat_error, 0);
    EXPECT_EQ(first->st.st_size, 0);
    // Where the kernel reads attribute values by name.
    if (first->has_value) {
        EXPECT_LT(first->value.got, 0);
    }
    // Entries passed over are dropped; one never asked for has no look.
    auto fifth = ahead.take(5, name(5));
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth->st.st_size, 5);
    EXPECT_FALSE(ahead.take(4, name(4)));
    EXPECT_EQ(ahead.waiting(), 2u);
    // A place asked for under another name (the listing changed since).
    EXPECT_FALSE(ahead.take(6, "another name"));
    EXPECT_FALSE(ahead.take(20, "none"));
    EXPECT_EQ(ahead.waiting(), 0u);
}

// Any change the program makes, a file's writes among them, and age each
// keep the looks taken before from standing.
TEST_F(PlatformLookAhead, AChangeOrAgeKeepsEarlierLooksFromStanding) {
    {
        LookAhead ahead(dir_, changes_, 10s);
        ask_all(ahead);
        ASSERT_TRUE(ahead.take(0, name(0)));
        auto file = open_host_file(path(3), OpenMode::kWrite, ShareMode::kCompat, HostCreate::kNo,
                                   0, std::make_shared<MachineFlags>(), nullptr, changes_);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE((*file)->write("more", 4).ok());
        EXPECT_FALSE(ahead.take(1, name(1)));
        ASSERT_TRUE((*file)->close().ok());
        EXPECT_FALSE(ahead.take(3, name(3)));
    }
    {
        // Looks begun after the change stand again.
        LookAhead ahead(dir_, changes_, 10s);
        ask_all(ahead);
        auto third = ahead.take(3, name(3));
        ASSERT_TRUE(third);
        EXPECT_EQ(third->st.st_size, 4);
    }
    {
        LookAhead ahead(dir_, changes_, 1ms);
        ask_all(ahead);
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(ahead.take(0, name(0)));
    }
}

TEST_F(PlatformLookAhead, AnEntryGoneSinceListedIsSeenGone) {
    std::filesystem::remove(path(2));
    LookAhead ahead(dir_, changes_, 10s);
    ask_all(ahead);
    auto gone = ahead.take(2, name(2));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->stat_error, ENOENT);
    EXPECT_FALSE(gone->has_value);
}

}  // namespace
}  // namespace zefra::platform
