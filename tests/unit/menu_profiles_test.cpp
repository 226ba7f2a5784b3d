// The profiles file: the 1148-byte layout bit for bit, the most recently
// used order, damaged files read within bounds, and saving through a work
// file that never costs the saved profiles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "menu/profiles.h"
#include "platform/setup.h"
#include "tests/support/temp_dir.h"

namespace zefra {
namespace {

namespace bits = profile_bits;

// Builds a record where only the name text is set and every other text and option bit keeps the
// record's defaults. The tests match slots by this name alone.
ProfileRecord named(const std::string& name) {
    ProfileRecord r;
    r.text(ProfileText::kName) = name;
    return r;
}

// Copies the whole image, embedded zeros included, into a string for ProfileTable::decode and for
// comparing with bytes read from disk. A char* constructor would stop at the first zero.
std::string as_text(const std::array<std::uint8_t, kProfileFileSize>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Fills every text field with a distinct value and checks each one at its offset. The offsets give
// the field widths: 59 for the name, 67 for each path, 10 for the drives and the size, 9 for each
// of the four dates, and 10 for each free-space value. That leaves the option bytes starting at
// 269 in a 274-byte record.
TEST(ProfileLayout, RecordFieldsSitAtTheirOffsets) {
    ProfileRecord r = named("WORK");
    r.text(ProfileText::kFromPath) = "C:\\SRC\\*.*";
    r.text(ProfileText::kToPath) = "D:\\";
    r.text(ProfileText::kDrives) = "CDE";
    r.text(ProfileText::kSize) = ">1000";
    r.text(ProfileText::kDateFrom) = "1-1-94";
    r.text(ProfileText::kDateTo) = "12-31-94";
    r.text(ProfileText::kAccessFrom) = "2-2-95";
    r.text(ProfileText::kAccessTo) = "3-3-95";
    r.text(ProfileText::kSourceFree) = "5000";
    r.text(ProfileText::kTargetFree) = "6000";
    const auto bytes = encode_profile(r);

    const struct {
        std::size_t offset;
        std::string text;
    } texts[] = {{0, "WORK"},     {59, "C:\\SRC\\*.*"}, {126, "D:\\"},     {193, "CDE"},
                 {203, ">1000"},  {213, "1-1-94"},      {222, "12-31-94"}, {231, "2-2-95"},
                 {240, "3-3-95"}, {249, "5000"},        {259, "6000"}};
    for (const auto& t : texts) {
        // Reads exactly text.size() bytes, so this match does not rely on the terminator. The next
        // line checks the terminator separately.
        const std::string got(reinterpret_cast<const char*>(bytes.data() + t.offset),
                              t.text.size());
        EXPECT_EQ(got, t.text) << "offset " << t.offset;
        EXPECT_EQ(bytes[t.offset + t.text.size()], 0) << "terminator after offset " << t.offset;
    }
    // Padding is zero bytes up to the next field.
    for (std::size_t i = 4; i < 59; ++i) EXPECT_EQ(bytes[i], 0) << i;
    // Decoding the image must give back an equal record, so every text written here also survives
    // a round trip.
    EXPECT_EQ(decode_profile(bytes.data()), r);
}

// Sets one toggle at a time and checks all five option bytes, 269 to 273. Only the listed byte may
// hold the listed mask, and every other option byte must stay zero.
TEST(ProfileLayout, EveryToggleIsItsOwnBit) {
    const struct {
        ProfileBit bit;
        std::size_t offset;
        std::uint8_t mask;
    } cases[] = {
        {bits::kMove, 269, 0x01},         {bits::kTest, 269, 0x02},
        {bits::kVerify, 269, 0x08},       {bits::kScanDisk, 269, 0x10},
        {bits::kScanSubdirs, 269, 0x20},  {bits::kCreateNew, 269, 0x40},
        {bits::kCreateAll, 269, 0x80},    {bits::kCreateLastNode, 270, 0x01},
        {bits::kMerge, 270, 0x02},        {bits::kSync, 270, 0x04},
        {bits::kBackupMarked, 270, 0x08}, {bits::kNotArchived, 270, 0x10},
        {bits::kReadOnly, 270, 0x20},     {bits::kHidden, 270, 0x40},
        {bits::kSystem, 270, 0x80},       {bits::kNewOnly, 271, 0x01},
        {bits::kNewer, 271, 0x02},        {bits::kPause, 271, 0x04},
        {bits::kExclude, 271, 0x08},      {bits::kReplace, 271, 0x10},
        {bits::kDupsOnly, 271, 0x20},     {bits::kSaveOld, 271, 0x40},
        {bits::kListSkipped, 271, 0x80},  {bits::kMarkChanged, 272, 0x01},
        {bits::kDateToday, 272, 0x02},    {bits::kEraseDisks, 272, 0x04},
        {bits::kEraseLater, 272, 0x08},   {bits::kAppend, 272, 0x10},
        {bits::kBestFit, 272, 0x20},      {bits::kNoSharing, 272, 0x40},
        {bits::kShareRead, 272, 0x80},    {bits::kShareAll, 273, 0x01},
        {bits::kSplit, 273, 0x02},        {bits::kMultiInput, 273, 0x04},
        {bits::kSilent, 273, 0x08},       {bits::kAscending, 273, 0x10},
        {bits::kDescending, 273, 0x20},   {bits::kInZips, 273, 0x40},
    };
    for (const auto& c : cases) {
        ProfileRecord r = named("B");
        r.set_bit(c.bit, true);
        const auto bytes = encode_profile(r);
        // Checking all five bytes, not only the expected one, catches a toggle that also sets a
        // bit in a neighbouring byte.
        for (std::size_t i = 269; i < 274; ++i)
            EXPECT_EQ(bytes[i], i == c.offset ? c.mask : 0)
                << "byte " << c.bit.byte << " bit " << c.bit.bit << " at " << i;
    }
}

// The file size is a 52-byte header plus four slots of 274 bytes: 52 + 4 × 274 = 1148. The header
// holds the identification text, zero padding up to byte 49, and a two-byte count at 50, low byte
// first.
TEST(ProfileLayout, FileIsHeaderCountAndFourSlots) {
    ProfileTable table;
    table.store(named("ONE"));
    table.store(named("TWO"));
    const auto bytes = table.encode();
    // Asserting the size first keeps the fixed indexes below inside the array.
    ASSERT_EQ(bytes.size(), 1148u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "ZEFRA save options file");
    for (std::size_t i = 23; i < 50; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[50], 2);
    EXPECT_EQ(bytes[51], 0);
    // The most recently stored record takes slot 0, so "TWO" sits at byte 52 and "ONE" one slot
    // later, at 52 + 274.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 52)), "TWO");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 52 + 274)), "ONE");
    // Unused slots are zeros.
    for (std::size_t i = 52 + 2 * 274; i < 1148; ++i) EXPECT_EQ(bytes[i], 0) << i;

    // decode takes the whole image as a string, and its result tests false when the file is
    // refused.
    const auto back = ProfileTable::decode(as_text(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count(), 2);
    EXPECT_EQ(back->slot(0).name(), "TWO");
    EXPECT_EQ(back->slot(1).name(), "ONE");
}

// Lists the slot names from slot 0 to count() - 1, which is most recently used first.
std::vector<std::string> names(const ProfileTable& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.count(); ++i) out.push_back(t.slot(i).name());
    return out;
}

// The table holds four records. store puts a record at the front. A stored name that already
// exists moves to the front, and any other name drops the record in the last slot once all four
// are full.
TEST(ProfileOrder, MostRecentlyUsedFirst) {
    ProfileTable t;
    for (const char* n : {"A", "B", "C", "D"}) t.store(named(n));
    EXPECT_EQ(names(t), (std::vector<std::string>{"D", "C", "B", "A"}));

    // A fifth name pushes out the least recently used.
    t.store(named("E"));
    EXPECT_EQ(names(t), (std::vector<std::string>{"E", "D", "C", "B"}));

    // The third moves to the front with its new settings; the first two move down.
    ProfileRecord c = named("C");
    c.set_bit(bits::kMove, true);
    t.store(c);
    EXPECT_EQ(names(t), (std::vector<std::string>{"C", "E", "D", "B"}));
    EXPECT_TRUE(t.slot(0).bit(bits::kMove));

    // Names are compared exactly.
    t.store(named("c"));
    // "c" is a new name, so it goes in front and "B", the least recently used, falls off.
    EXPECT_EQ(names(t), (std::vector<std::string>{"c", "C", "E", "D"}));

    // store refuses an empty name, and the count stays at 4.
    EXPECT_FALSE(t.store(named("")));
    EXPECT_EQ(t.count(), 4);
}

// Each case changes a valid one-record image in one way, and decode must refuse every one of them.
TEST(ProfileDamage, DamagedFilesCountAsNoFile) {
    ProfileTable good;
    good.store(named("ONE"));
    const std::string image = as_text(good.encode());
    ASSERT_TRUE(ProfileTable::decode(image));

    // Returns a copy of the image with the single byte at `at` replaced.
    auto with = [&](std::size_t at, char c) {
        std::string s = image;
        s[at] = c;
        return s;
    };
    std::string unterminated = image;
    // Every byte of slot 0's 59-byte name field becomes non-zero, so no terminator lies inside the
    // field.
    for (std::size_t i = 52; i < 52 + 59; ++i) unterminated[i] = 'N';
    std::string long_name = image;  // terminated, but longer than the screen's 8
    // Byte 52 + 20 is still one of the padding zeros, so the name reads as 20 characters with a
    // proper terminator.
    for (std::size_t i = 52; i < 52 + 20; ++i) long_name[i] = 'N';
    std::string unterminated_last = image;  // the target free space runs into the option bytes
    // Bytes 259 to 268 are the whole target free-space field, the last text in the record. With no
    // zero left in it, the text would run on into the option bytes at 269.
    for (std::size_t i = 52 + 259; i < 52 + 269; ++i) unterminated_last[i] = '9';

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"1147 bytes", image.substr(0, 1147)},
        {"1149 bytes", image + '\0'},
        {"empty", ""},
        {"wrong identification", with(0, 'X')},
        {"identification not terminated", with(23, 'X')},
        {"count 5", with(50, 5)},
        {"count above 255", with(51, 1)},
        {"name without terminator", unterminated},
        {"name longer than its field", long_name},
        {"last text without terminator", unterminated_last},
        {"garbage", std::string(1148, '\xA5')},
    };
    // Cases include a count of 5, which is more than the four slots, and a high count byte of 1,
    // which makes the count 257.
    for (const auto& c : cases) EXPECT_FALSE(ProfileTable::decode(c.bytes)) << c.what;

    // Slots past the count are not read.
    std::string stale = image;
    // Slots 1 to 3 are filled with non-zero bytes, yet with a count of 1 decode must accept the
    // file.
    for (std::size_t i = 52 + 274; i < 1148; ++i) stale[i] = 'Z';
    EXPECT_TRUE(ProfileTable::decode(stale));
}

// After clear_profile the record must equal a fresh record with the same name. So every other text
// and all five option bytes go back to their defaults.
TEST(ProfileRecordTest, ClearKeepsOnlyTheName) {
    ProfileRecord r = named("KEEP");
    r.text(ProfileText::kFromPath) = "C:\\*.*";
    r.options = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    clear_profile(r);
    EXPECT_EQ(r, named("KEEP"));
}

// profiles_path swaps the program's file name for the profiles name. In these cases the directory
// is kept when the path starts with a drive, and dropped when it does not, which leaves a bare
// name for the current directory.
TEST(ProfilePath, BesideTheProgramOrInTheCurrentDirectory) {
    EXPECT_EQ(profiles_path("C:\\ZEFRA\\ZEFRA.EXE"), "C:\\ZEFRA\\ZEFRA.DAT");
    EXPECT_EQ(profiles_path("C:\\ZEFRA.EXE"), "C:\\ZEFRA.DAT");
    EXPECT_EQ(profiles_path("ZEFRA.EXE"), "ZEFRA.DAT");
    EXPECT_EQ(profiles_path("ZEFRA\\ZEFRA.EXE"), "ZEFRA.DAT");
    // A directory of 200 characters is still kept whole.
    const std::string deep = "C:\\" + std::string(200, 'A') + "\\ZEFRA.EXE";
    EXPECT_EQ(profiles_path(deep), "C:\\" + std::string(200, 'A') + "\\ZEFRA.DAT");
}

// ZEFRA.DAT on a host drive: C: is a temporary directory holding the home.
class ProfilesOnDisk : public ::testing::Test {
  protected:
    // Maps drive C to top_/c and passes top_/c/home to set_up_host. The profiles file is then
    // expected in top_/c/home. The assertion on setup_.dos stops the test before any test body
    // dereferences a missing object.
    void SetUp() override {
        top_ = test::make_temp_dir("profiles");
        ASSERT_FALSE(top_.empty());
        std::filesystem::create_directories(top_ + "/c/home");
        std::string error;
        const std::string drives = "C=" + top_ + "/c";
        setup_ = platform::set_up_host(drives.c_str(), top_ + "/c/home", top_ + "/c", error);
        ASSERT_TRUE(setup_.dos) << error;
    }
    // Write permission is put back first, so remove_all can still delete the home directory's
    // contents if a test left it read-only. The dos object is released before its directories are
    // removed.
    void TearDown() override {
        ::chmod((top_ + "/c/home").c_str(), 0700);
        setup_.dos.reset();
        std::filesystem::remove_all(top_);
    }
    // This is the host path of the profiles file, so tests can read and write it without going
    // through ProfilesFile.
    std::string dat() const { return top_ + "/c/home/ZEFRA.DAT"; }
    std::string read_dat() const {
        std::ifstream in(dat(), std::ios::binary);
        // Reads the whole file as bytes. A missing file reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write_dat(const std::string& bytes) const {
        // Replaces the whole file with exactly these bytes, zeros included.
        std::ofstream(dat(), std::ios::binary) << bytes;
    }

    // Temporary root made in SetUp and removed with everything under it in TearDown.
    std::string top_;
    // Holds the dos object and program path that each ProfilesFile is built from.
    platform::HostSetup setup_;
};

// With no file present, load gives an empty table. A save must write exactly the encoded table,
// and afterwards the home directory must hold only that one file, so no work file is left behind.
TEST_F(ProfilesOnDisk, SavedTableReadsBackAndLeavesNoWorkFile) {
    ProfilesFile file(*setup_.dos, setup_.program_path);
    EXPECT_EQ(file.load().count(), 0);
    file.table().store(named("WORK"));
    ASSERT_EQ(file.save(), ProfileSave::kWritten);
    EXPECT_EQ(read_dat(), as_text(file.table().encode()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(top_ + "/c/home"),
                            std::filesystem::directory_iterator{}),
              1);

    ProfilesFile again(*setup_.dos, setup_.program_path);
    ASSERT_EQ(again.load().count(), 1);
    EXPECT_EQ(again.table().slot(0).name(), "WORK");
}

// A file one byte short, a 4096-byte file of other data, and a 5-byte text are each loaded as an
// empty table.
TEST_F(ProfilesOnDisk, ShortOrForeignFileStartsEmpty) {
    ProfileTable t;
    t.store(named("ONE"));
    for (const std::string& bytes :
         {as_text(t.encode()).substr(0, 1147), std::string(4096, '\x01'), std::string("ZEFRA")}) {
        write_dat(bytes);
        ProfilesFile file(*setup_.dos, setup_.program_path);
        EXPECT_EQ(file.load().count(), 0) << bytes.size();
    }
}

// The test is skipped for root, because permission bits do not stop root from writing into the
// directory.
TEST_F(ProfilesOnDisk, FailedSaveKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
    ProfileTable t;
    t.store(named("OLD"));
    const std::string old = as_text(t.encode());
    write_dat(old);
    ProfilesFile file(*setup_.dos, setup_.program_path);
    ASSERT_EQ(file.load().count(), 1);
    file.table().store(named("NEW"));
    ::chmod((top_ + "/c/home").c_str(), 0500);
    // With the home directory read-only, save must report anything other than kWritten. The old
    // file must then still hold exactly its old bytes.
    EXPECT_NE(file.save(), ProfileSave::kWritten);
    ::chmod((top_ + "/c/home").c_str(), 0700);
    EXPECT_EQ(read_dat(), old);
}

// When a directory stands in the profiles file's place, save must report kWriteFailed.
TEST_F(ProfilesOnDisk, TableThatCannotTakeThePlaceOfTheOldIsReportedAndLeavesNothing) {
    // Something that is not a file stands where ZEFRA.DAT goes.
    std::filesystem::create_directories(dat() + "/KEEP");
    ProfilesFile file(*setup_.dos, setup_.program_path);
    EXPECT_EQ(file.load().count(), 0);
    file.table().store(named("NEW"));
    EXPECT_EQ(file.save(), ProfileSave::kWriteFailed);
    // The directory and its contents must survive the failed save.
    EXPECT_TRUE(std::filesystem::is_directory(dat() + "/KEEP"));
    // The .$$$ work file must not be left behind after the failure.
    EXPECT_FALSE(std::filesystem::exists(top_ + "/c/home/ZEFRA.$$$"));
}

}  // namespace
}  // namespace zefra
