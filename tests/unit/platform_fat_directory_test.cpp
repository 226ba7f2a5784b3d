#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/fat/fat_directory.h"
#include "platform/fat/fat_long_names.h"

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

DirImage image(const std::vector<std::string>& names,
               const std::vector<std::uint32_t>& sectors = {19}) {
    DirImage dir;
    dir.sectors = sectors;
    dir.bytes.resize(sectors.size() * kSectorSize, 0);
    for (std::uint32_t i = 0; i < names.size(); ++i)
        slot(names[i]).store(&dir.bytes[i * kDirEntrySize]);
    return dir;
}

RawEntry file(const std::string& dos_name) {
    RawEntry e;
    e.set_name11(fcb_name(dos_name));
    e.set_attr(0x20);
    return e;
}
RawEntry deleted() {
    RawEntry e;
    e.bytes[0] = 0xE5;
    return e;
}

// Stores the slots of `long_name` and then the entry `dos_name` from slot
// `first` on; returns the entry's slot.
std::uint32_t store_named(DirImage& dir, std::uint32_t first, const std::string& long_name,
                          const std::string& dos_name) {
    for (const RawEntry& s : long_name_slots(*long_name_units(long_name), fcb_name(dos_name)))
        dir.store(first++, s);
    dir.store(first, file(dos_name));
    return first;
}

std::vector<std::uint32_t> hosts(DirImage& dir, const std::string& name) {
    return dir.find_host(name_key(name));
}
using Slots = std::vector<std::uint32_t>;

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

TEST(FatDirectory, HostNamesStayInStepWithWrittenSlots) {
    DirImage dir = image({});
    dir.store(0, file("README.TXT"));
    ASSERT_EQ(hosts(dir, "readme.txt"), Slots{0});  // built on first use
    const std::uint32_t at = store_named(dir, 1, "Long File Name.txt", "LONGFI~1.TXT");
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(dir.host_name(at), "Long File Name.txt");
    EXPECT_EQ(dir.host_name(0), "README.TXT");
    EXPECT_EQ(hosts(dir, "LONG FILE NAME.TXT"), Slots{at});
    EXPECT_EQ(hosts(dir, "LONGFI~1.TXT"), Slots{});  // known by its long name only

    // Its first slot deleted, the entry shows under its 8.3 name.
    dir.store(1, deleted());
    EXPECT_EQ(hosts(dir, "long file name.txt"), Slots{});
    EXPECT_EQ(hosts(dir, "longfi~1.txt"), Slots{at});
    EXPECT_EQ(dir.host_name(at), "LONGFI~1.TXT");

    // Deleted, then made again further on under a new long name.
    dir.store(2, deleted());
    dir.store(at, deleted());
    EXPECT_EQ(hosts(dir, "longfi~1.txt"), Slots{});
    const std::uint32_t again = store_named(dir, 4, "Another", "ANOTHER");
    EXPECT_EQ(hosts(dir, "another"), Slots{again});

    // An exact match wins over one that is alike only case-blind.
    const std::uint32_t lower = store_named(dir, again + 1, "Abc.txt", "ABC~1.TXT");
    const std::uint32_t upper = store_named(dir, lower + 1, "ABC.txt", "ABC~2.TXT");
    EXPECT_EQ(dir.find_carried("ABC.txt"), upper);
    EXPECT_EQ(dir.find_carried("Abc.txt"), lower);
    EXPECT_EQ(dir.find_carried("abc.TXT"), lower);  // the first of those alike
    EXPECT_EQ(dir.find_carried("abd.txt"), std::nullopt);

    // A new end mark hides the names behind it.
    dir.store(lower + 1, RawEntry{});
    EXPECT_EQ(hosts(dir, "abc.txt"), Slots{lower});
}

TEST(FatDirectory, FreeRunsBeginByTheEndMarkAndFitOneWrite) {
    std::vector<std::string> names(14, "F");
    for (std::size_t i = 0; i < names.size(); ++i) names[i] += std::to_string(i);
    // Sectors apart on disk: a run across them would take two writes.
    DirImage apart = image(names, {19, 40});
    EXPECT_EQ(apart.free_run(2), 14u);
    EXPECT_EQ(apart.free_run(3), std::nullopt);  // past the end mark, nothing would see it
    EXPECT_EQ(apart.free_run(3, true), 14u);
    DirImage beside = image(names, {19, 20});
    EXPECT_EQ(beside.free_run(3), 14u);

    DirImage holes = image({"A", "~B", "~C", "D", "E"});
    EXPECT_EQ(holes.free_run(1), 1u);
    EXPECT_EQ(holes.free_run(2), 1u);
    EXPECT_EQ(holes.free_run(3), 5u);
    holes.store(1, slot("B"));
    EXPECT_EQ(holes.free_run(2), 5u);
    holes.store(3, slot("~D"));  // joins the hole at 2
    EXPECT_EQ(holes.free_run(2), 2u);
    EXPECT_EQ(holes.free_run(3), 5u);
    holes.store(4, slot("~E"));  // and the end mark behind it
    EXPECT_EQ(holes.free_run(3), 2u);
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
