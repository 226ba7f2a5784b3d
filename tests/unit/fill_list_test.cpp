/*
 * Tests FillList, which stores directory entries with their directory and gives back one per take
 * call that fits a room in bytes, picked by its FillOrder. The takes helper turns each outcome
 * into the taken name, "7" for kNothingFits or "9" for kEmpty. By the table, best fit takes the
 * largest entry that fits, with ties going to the one added later. Newest and oldest pick by date
 * word, skip entries too big for the room and break ties in the order added. A take that finds
 * nothing leaves the list unchanged.
 */
#include "copy/fill_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zefra {
namespace {

// Builds an entry with only name, size and date set. Date defaults to 0 for tests that order by
// size.
DirEntry file(const char* name, std::uint64_t size, std::uint16_t date = 0) {
    DirEntry entry;
    entry.name = name;
    entry.size = size;
    entry.date = date;
    return entry;
}

// Names taken for each room in turn; "7" when nothing fits, "9" when empty.
std::vector<std::string> takes(FillList& list, const std::vector<std::uint64_t>& rooms) {
    std::vector<std::string> got;
    for (const std::uint64_t room : rooms) {
        FillItem item;
        // item is only read on kTaken. The other two outcomes push their marker strings.
        switch (list.take(room, item)) {
            case FillTake::kTaken:
                got.push_back(item.entry.name);
                break;
            case FillTake::kNothingFits:
                got.push_back("7");
                break;
            case FillTake::kEmpty:
                got.push_back("9");
                break;
        }
    }
    return got;
}

struct FillCase {
    const char* what;
    FillOrder order;
    std::vector<DirEntry> files;  // in the order they are added
    std::vector<std::uint64_t> rooms;
    std::vector<std::string> expected;
};

TEST(FillList, TakesInEachOrder) {
    // A room no size can exceed, so every remaining entry fits.
    constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();
    // Added out of size order, so the results come from size, not insertion. With room 250: B
    // (200) is the largest that fits, then A (100), then "7" because C (300) is too big, then kAny
    // takes C.
    const std::vector<DirEntry> sized = {file("A", 100), file("C", 300), file("B", 200)};
    const FillCase cases[] = {
        {"best fit for 250 bytes",
         FillOrder::kBestFit,
         sized,
         {250, 250, 250, kAny},
         {"B", "A", "7", "C"}},
        {"best fit for 1000 bytes",
         FillOrder::kBestFit,
         sized,
         {1000, 1000, 1000, 1000},
         {"C", "B", "A", "9"}},
        {"equal sizes: the one added later",
         FillOrder::kBestFit,
         {file("FIRST", 50), file("SECOND", 50)},
         {kAny, kAny},
         {"SECOND", "FIRST"}},
        {"nothing fits leaves the list alone",
         FillOrder::kBestFit,
         sized,
         {50, 50, kAny},
         {"7", "7", "C"}},
        {"an empty file fits a room of 0",
         FillOrder::kBestFit,
         {file("EMPTY", 0)},
         {0, 0},
         {"EMPTY", "9"}},
        {"newest first",
         FillOrder::kNewest,
         {file("OLD", 10, 100), file("NEW", 10, 300), file("MID", 10, 200)},
         {kAny, kAny, kAny},
         {"NEW", "MID", "OLD"}},
        {"newest that fits",
         FillOrder::kNewest,
         {file("OLD", 10, 100), file("NEW", 90, 300), file("MID", 10, 200)},
         {50, 50, kAny},
         {"MID", "OLD", "NEW"}},
        {"equal dates newest first: in the order added",
         FillOrder::kNewest,
         {file("ONE", 10, 5), file("TWO", 10, 5), file("THREE", 10, 5)},
         {kAny, kAny, kAny},
         {"ONE", "TWO", "THREE"}},
        {"oldest first",
         FillOrder::kOldest,
         {file("MID", 10, 200), file("NEW", 10, 300), file("OLD", 10, 100)},
         {kAny, kAny, kAny},
         {"OLD", "MID", "NEW"}},
        {"equal dates oldest first: in the order added",
         FillOrder::kOldest,
         {file("ONE", 10, 5), file("TWO", 10, 5)},
         {kAny, kAny},
         {"ONE", "TWO"}},
        {"an empty list", FillOrder::kOldest, {}, {kAny}, {"9"}},
    };
    // Each case gets its own list, and every add must succeed.
    for (const FillCase& c : cases) {
        FillList list(c.order);
        for (const DirEntry& e : c.files) ASSERT_TRUE(list.add("C:\\", e));
        EXPECT_EQ(takes(list, c.rooms), c.expected) << c.what;
    }
}

// Two entries with the same name in different directories are both kept. Best fit hands back the
// larger one (size 2, from TWO) first, each with its own directory, and the list is empty after
// both.
TEST(FillList, KeepsEachFilesDirectory) {
    FillList list(FillOrder::kBestFit);
    list.add("C:\\ONE\\", file("X", 1));
    list.add("C:\\TWO\\", file("X", 2));
    FillItem item;
    ASSERT_EQ(list.take(100, item), FillTake::kTaken);
    EXPECT_EQ(item.dir, "C:\\TWO\\");
    ASSERT_EQ(list.take(100, item), FillTake::kTaken);
    EXPECT_EQ(item.dir, "C:\\ONE\\");
    EXPECT_TRUE(list.empty());
}

// The order letters Z, N and O select best fit, newest and oldest.
TEST(FillList, OrderLetters) {
    EXPECT_EQ(fill_order_of('Z'), FillOrder::kBestFit);
    EXPECT_EQ(fill_order_of('N'), FillOrder::kNewest);
    EXPECT_EQ(fill_order_of('O'), FillOrder::kOldest);
}

}  // namespace
}  // namespace zefra
