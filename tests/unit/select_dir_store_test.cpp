/*
 * Checks a store that hands out directories of one drive in sorted order. start returns the first
 * directory, and each next call removes and returns the following one until it reports false.
 * Order follows sort_key compared as bytes, so a directory's subtree comes before its next
 * sibling. Duplicate paths are kept, and a start directory replaces the drive root for one start
 * only.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "select/dir_store.h"

namespace zefra {
namespace {

// Collects the start directory followed by every directory next yields; a lower-case drive letter
// still gives "C:\".
std::vector<std::string> walk(DirStore& store, char drive) {
    std::vector<std::string> order{store.start(drive)};
    std::string dir;
    while (store.next(dir)) order.push_back(dir);
    return order;
}

TEST(DirStore, SubtreeComesBeforeTheNextSibling) {
    DirStore store;
    for (const char* path : {"C:\\B", "C:\\AB", "C:\\A\\X", "C:\\A"}) store.add(path);
    EXPECT_EQ(walk(store, 'c'),
              (std::vector<std::string>{"C:\\", "C:\\A", "C:\\A\\X", "C:\\AB", "C:\\B"}));
    // The walk consumes the store.
    EXPECT_TRUE(store.empty());
}

TEST(DirStore, KeysCompareAsBytes) {
    // 01h sorts below every name character, and code page 437 letters above
    // ASCII: "A\Z" < "A!" < "AZ" < "A" followed by an accented letter.
    DirStore store;
    for (const char* path : {"C:\\A\x8E", "C:\\AZ", "C:\\A!", "C:\\A\\Z"}) store.add(path);
    EXPECT_EQ(walk(store, 'C'),
              (std::vector<std::string>{"C:\\", "C:\\A\\Z", "C:\\A!", "C:\\AZ", "C:\\A\x8E"}));
}

TEST(DirStore, EqualPathsKeepTheirArrivalOrder) {
    DirStore store;
    store.add("C:\\X");
    store.add("C:\\X");
    store.add("C:\\W");
    EXPECT_EQ(store.size(), 3u);
    EXPECT_EQ(walk(store, 'C'), (std::vector<std::string>{"C:\\", "C:\\W", "C:\\X", "C:\\X"}));
}

TEST(DirStore, StartDirectoryIsUsedOnce) {
    DirStore store;
    store.set_start_directory("D:\\DOCS");
    // The start directory gets one trailing backslash and is never given a second. It serves a
    // single start, so the third start falls back to the drive root.
    EXPECT_EQ(store.start('C'), "D:\\DOCS\\");
    EXPECT_EQ(store.current(), "D:\\DOCS\\");
    store.set_start_directory("D:\\DOCS\\");
    EXPECT_EQ(store.start('C'), "D:\\DOCS\\");
    EXPECT_EQ(store.start('C'), "C:\\");
}

TEST(DirStore, DiscardForgetsEverything) {
    DirStore store;
    store.add("C:\\A");
    store.add("C:\\B");
    store.discard();
    std::string dir = "unchanged";
    // After discard, next reports false and leaves its argument untouched.
    EXPECT_FALSE(store.next(dir));
    EXPECT_EQ(dir, "unchanged");
}

TEST(DirStore, HundredThousandDirectoriesStayFast) {
    // Added in reverse order, the worst case for a list walked from its head.
    constexpr int kCount = 100000;
    DirStore store;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = kCount - 1; i >= 0; --i) {
        store.add("C:\\D" + std::to_string(i / 1000) + "\\S" + std::to_string(i % 1000));
    }
    std::string previous, dir;
    int taken = 0;
    store.start('C');
    while (store.next(dir)) {
        // Keys must rise strictly. `previous` starts empty, so the first key must also exceed the
        // key of an empty string.
        EXPECT_LT(DirStore::sort_key(previous), DirStore::sort_key(dir));
        previous = dir;
        ++taken;
    }
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(taken, kCount);
    // The five-second limit covers both adding and walking all 100000 paths.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

}  // namespace
}  // namespace zefra
