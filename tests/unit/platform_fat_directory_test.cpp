#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fat_directory.h"

namespace zefra::platform {
namespace {

std::string key(const std::string& name) {
    return (name + "           ").substr(0, 11);
}

// Slots by their first name byte: "" is an end mark, "~" a deleted entry,
// "@" a long-name slot, "#" a label; anything else a file of that name.
RawEntry slot(const std::string& name) {
    RawEntry e;
    if (name.empty()) return e;
    const char kind = name[0];
    const bool marked = kind == '~' || kind == '@' || kind == '#';
    e.set_name11(key(marked ? "X" + name.substr(1) : name));
    if (kind == '~') e.bytes[0] = 0xE5;
    if (kind == '@') e.set_attr(0x0F);
    if (kind == '#') e.set_attr(0x08);
    return e;
}

DirImage image(const std::vector<std::string>& names) {
    DirImage dir;
    dir.sectors = {19};
    dir.bytes.resize(kSectorSize, 0);
    for (std::uint32_t i = 0; i < names.size(); ++i)
        slot(names[i]).store(&dir.bytes[i * kDirEntrySize]);
    return dir;
}

int found(DirImage& dir, const std::string& name) {
    const auto at = dir.find(key(name));
    return at ? static_cast<int>(*at) : -1;
}

TEST(FatDirectory, FindsWhatAWalkWouldFind) {
    DirImage dir = image({"A", "~B", "@C", "#D", "B", "A", "", "E"});
    EXPECT_EQ(found(dir, "A"), 0);   // the first of a damaged pair
    EXPECT_EQ(found(dir, "B"), 4);   // not the deleted one
    EXPECT_EQ(found(dir, "E"), -1);  // beyond the end mark
    EXPECT_EQ(found(dir, "XC"), -1);
    EXPECT_EQ(found(dir, "XD"), -1);
}

TEST(FatDirectory, StaysInStepWithWrittenSlots) {
    DirImage dir = image({"A", "B", "A", "", "E"});
    ASSERT_EQ(found(dir, "A"), 0);

    dir.store(0, slot("~A"));  // deleting the first of a pair shows the second
    EXPECT_EQ(found(dir, "A"), 2);
    dir.store(1, slot("C"));  // a rename in place
    EXPECT_EQ(found(dir, "B"), -1);
    EXPECT_EQ(found(dir, "C"), 1);
    dir.store(0, slot("A"));  // an earlier slot takes the name back
    EXPECT_EQ(found(dir, "A"), 0);

    dir.store(3, slot("F"));  // over the end mark: what follows comes into view
    EXPECT_EQ(found(dir, "F"), 3);
    EXPECT_EQ(found(dir, "E"), 4);

    dir.store(2, slot(""));  // a new end mark hides the rest
    EXPECT_EQ(found(dir, "F"), -1);
    EXPECT_EQ(found(dir, "E"), -1);
    EXPECT_EQ(found(dir, "C"), 1);
}

TEST(FatDirectory, GrownSlotsAreEnd) {
    DirImage dir = image(std::vector<std::string>(16, "A"));
    for (std::uint32_t i = 1; i < 16; ++i) dir.store(i, slot("N" + std::to_string(i)));
    EXPECT_EQ(found(dir, "N15"), 15);
    dir.grow(1, 20);
    EXPECT_EQ(dir.slots(), 32u);
    dir.store(16, slot("LAST"));
    EXPECT_EQ(found(dir, "LAST"), 16);
}

TEST(FatDirectory, FirstFreeSlotFollowsTheWrites) {
    DirImage dir = image({"A", "~B", "C"});
    EXPECT_EQ(dir.first_free(), 1u);  // a deleted slot comes first
    dir.store(1, slot("D"));
    EXPECT_EQ(dir.first_free(), 3u);  // then the end mark
    dir.store(0, slot("~A"));
    EXPECT_EQ(dir.first_free(), 0u);

    DirImage full = image(std::vector<std::string>(16, "F"));
    EXPECT_EQ(full.first_free(), std::nullopt);
    full.grow(1, 20);
    EXPECT_EQ(full.first_free(), 16u);
}

TEST(FatDirectory, LeadByteE5IsStoredAs05) {
    DirImage dir = image({});
    RawEntry e;
    e.set_name11(
        "\xE5"
        "ABC       ");
    dir.store(0, e);
    EXPECT_EQ(dir.bytes[0], 0x05);
    EXPECT_EQ(found(dir,
                    "\xE5"
                    "ABC"),
              0);
}

}  // namespace
}  // namespace zefra::platform
