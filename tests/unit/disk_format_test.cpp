// Diskette formatting on image drives: what a full format writes, the
// parameter set per drive kind and density, bad tracks, quick formats, and
// the prompts after a format that did not succeed.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "disk/format.h"
#include "disk/format_images.h"
#include "disk_fixture.h"
#include "platform/system.h"

namespace zefra {
namespace {

using disk_test::ProgramEnded;

// Turns whitespace-separated hex words into bytes, so expected sector contents can be written as
// dumps. stoul throws on a word that is not hex, and the cast keeps only the low byte of anything
// above 0xFF.
std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

// The formatter is built on first use, on whatever dos() is mounted at that moment, so tests that
// remount reset formatter_ first. A: is recorded as the target drive; prepare_target_disk formats
// only that drive, as the test that switches the target to C: shows.
class DiskFormatTest : public disk_test::DiskTest {
  protected:
    DiskFormatter& formatter() {
        if (!formatter_) {
            formatter_ = std::make_unique<DiskFormatter>(dos(), console_, options_);
            formatter_->prompts = scripted();
            formatter_->record_target_drive('A');
        }
        return *formatter_;
    }
    // prepare_target_disk with its standard output.
    int prepare(std::string& out, char letter = 'A') {
        ::testing::internal::CaptureStdout();
        // -99 stays when the scripted end of the program throws, with the exit code left in
        // ended_; otherwise true gives 0 and false gives -1.
        int result = -99;
        try {
            result = formatter().prepare_target_disk(letter) ? 0 : -1;
        } catch (const ProgramEnded& e) {
            ended_ = e.code;
        }
        out = ::testing::internal::GetCapturedStdout();
        return result;
    }
    // Whether the disk in A: counts as formatted (A: is a diskette drive).
    bool disk_formatted() {
        bool is = false;
        // The answer comes back through the out parameter, while the call itself must report
        // kDone.
        EXPECT_EQ(formatter().disk_is_formatted('A', is), FormatResult::kDone);
        return is;
    }
    static bool has(const std::string& out, const std::string& text) {
        return out.find(text) != std::string::npos;
    }

    std::unique_ptr<DiskFormatter> formatter_;
    int ended_ = -1;
};

TEST_F(DiskFormatTest, BlankDisketteIsFormattedWithTheBootSectorFatAndRoot) {
    mount(1440);
    // The serial number must fall between the times taken before and after the format, so it comes
    // from the calendar time while formatting; its four bytes, 39 to 42, are copied into the
    // expected sector before the byte-by-byte comparison.
    const auto before = static_cast<std::uint32_t>(platform::calendar_time());
    std::string out;
    ASSERT_EQ(prepare(out), 0) << out;
    const auto after = static_cast<std::uint32_t>(platform::calendar_time());
    EXPECT_TRUE(has(out, "ZEFRA is formatting target diskette...\n")) << out;
    // Captured output is no terminal: kept lines, every tenth cylinder.
    EXPECT_TRUE(has(out, "   10 cylinders of  80 formatted\n")) << out;
    EXPECT_TRUE(has(out, "   70 cylinders of  80 formatted\n")) << out;
    EXPECT_TRUE(has(out, "   80 cylinders of  80 formatted\n")) << out;
    EXPECT_FALSE(has(out, "\r")) << out;
    EXPECT_TRUE(has(out, "Disk in A: successfully formatted \n")) << out;
    EXPECT_TRUE(console_.highlight_next);

    const std::vector<std::uint8_t> img = bytes(image(1));
    // 1474560 bytes is the whole 1.44 MB set: 2880 sectors of 512 bytes.
    ASSERT_EQ(img.size(), 1474560u);
    std::vector<std::uint8_t> expect(512, 0);
    const std::vector<std::uint8_t> head =
        hex("EB 3C 90 49 42 4D 20 34 2E 30 31 "              // jump, "IBM 4.01"
            "00 02 01 01 00 02 E0 00 40 0B F0 09 00 12 00 "  // BPB of the 1.44 MB set
            "02 00 00 00 00 00");                            // heads, hidden sectors, one 0 byte
    std::copy(head.begin(), head.end(), expect.begin());
    expect[38] = 0x29;
    std::memcpy(&expect[43], "NO NAME    FAT12   ", 19);
    const std::vector<std::uint8_t> program = hex(
        "33 C0 8E C0 8E D8 FC B9 00 01 BE 00 7C BF 00 40 F3 A5 E9 00 C4 33 C0 B2 80 CD 13 B8 01 "
        "02 BA 80 00 B9 01 00 BB 00 7C CD 13 72 0B 81 3E FE 7D 55 AA 75 03 E9 8C 3B BE 95 40 FC "
        "AC 84 C0 74 0B B4 0E BB 07 00 56 CD 10 5E EB EF 33 C0 CD 16 B8 02 00 CD 10 33 C0 CD 19");
    ASSERT_EQ(program.size(), 87u);
    // The 87-byte boot program is placed at offset 62 and its message at 149; the last two bytes
    // carry 55 AA.
    std::copy(program.begin(), program.end(), expect.begin() + 62);
    const char message[] =
        "\r\n         No system found to boot\r\nReplace diskette and press any key to try again.";
    std::memcpy(&expect[149], message, sizeof message);
    expect[510] = 0x55;
    expect[511] = 0xAA;
    const std::uint32_t serial =
        img[39] | img[40] << 8 | img[41] << 16 | std::uint32_t{img[42]} << 24;
    EXPECT_GE(serial, before);
    EXPECT_LE(serial, after);
    std::copy(img.begin() + 39, img.begin() + 43, expect.begin() + 39);
    for (std::size_t i = 0; i < 512; ++i)
        ASSERT_EQ(img[i], expect[i]) << "boot sector offset " << i;

    // The two FAT copies start at sectors 1 and 10, nine sectors each. Each copy holds F0 FF FF
    // and zeros after, so every cluster is free.
    for (std::size_t fat : {512u, 10u * 512u}) {
        EXPECT_EQ(img[fat], 0xF0);
        EXPECT_EQ(img[fat + 1], 0xFF);
        EXPECT_EQ(img[fat + 2], 0xFF);
        for (std::size_t i = 3; i < 9 * 512; ++i) ASSERT_EQ(img[fat + i], 0) << fat << "+" << i;
    }
    // The root directory starts at sector 19, after the boot sector and both FATs (1 + 2 × 9). Its
    // 224 entries of 32 bytes each must start with 0x00 and hold 0xE5 in the other 31 bytes.
    for (std::size_t i = 0; i < 224 * 32; ++i) {
        ASSERT_EQ(img[19 * 512 + i], i % 32 == 0 ? 0x00 : 0xE5) << "root byte " << i;
    }
    expect_clean(image(1));
    int rc = 0;
    const std::string listing = mdir(image(1), &rc);
    EXPECT_EQ(rc, 0) << listing;
    EXPECT_TRUE(has(listing, "No files") || has(listing, "0 files")) << listing;
}

// Each drive kind with and without /FL: the set laid down, its cylinders and
// the media type given while formatting.
TEST_F(DiskFormatTest, ParameterSetFollowsDriveKindAndDensity) {
    // kb is the drive kind and low means /FL. The remaining fields are the BPB values expected in
    // the image, the cylinders and media type used while formatting, and the data sectors
    // reported. For example, for 1440 KB, 2880 − 1 boot − 18 FAT − 14 root sectors (224 × 32 /
    // 512) = 2847.
    struct Case {
        int kb;
        bool low;
        std::uint16_t total;
        std::uint8_t media;
        std::uint8_t cluster;
        std::uint16_t root;
        std::uint16_t per_track;
        int cylinders;
        std::uint8_t media_type;
        int data_sectors;
    };
    const Case cases[] = {
        {1440, false, 2880, 0xF0, 1, 224, 18, 80, 0, 2847},
        {1440, true, 1440, 0xF9, 2, 112, 9, 80, 1, 1426},
        {360, false, 720, 0xFD, 2, 112, 9, 40, 1, 708},
        {1200, false, 2400, 0xF9, 1, 224, 15, 80, 0, 2371},
        {1200, true, 720, 0xFD, 2, 112, 9, 40, 1, 708},
        {720, false, 1440, 0xF9, 2, 112, 9, 80, 1, 1426},
        {2880, false, 5760, 0xF0, 2, 240, 36, 80, 0, 5726},
        {2880, true, 1440, 0xF9, 2, 112, 9, 80, 1, 1426},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kb) + (c.low ? " /FL" : ""));
        // Removing the image and the formatter lets each kind start from a blank first diskette on
        // a fresh mount.
        std::filesystem::remove(image(1));
        formatter_.reset();
        mount(c.kb);
        platform::DeviceParams params;
        DisketteKind kind{};
        ASSERT_EQ(formatter().get_drive_kind('A', params, kind), FormatResult::kDone);
        // The progress hook sees the parameters the format runs with.
        std::vector<std::string> calls;
        platform::DeviceParams during;
        options_.display_mode = DisplayMode::kWindows;
        options_.format_low = c.low;
        // The hook is called once per cylinder. Its first call snapshots block device 0's
        // parameters, so the test sees the set in force during the format, which differs from the
        // drive's own set restored afterwards.
        formatter().window_progress = [&](const std::string& text) {
            if (calls.empty()) during = *(*dos().block_device(0))->get_device_params();
            calls.push_back(text);
        };
        std::string out;
        ASSERT_EQ(prepare(out), 0);
        int total = 0, flawed = 0;
        ASSERT_EQ(
            formatter().FormatDisk('A', high_density_for(kind, c.low), nullptr, total, flawed),
            FormatResult::kDone);
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(c.cylinders));
        EXPECT_EQ(calls.front(),
                  format_text("            Formatting cylinder   0 of %3d ", c.cylinders));
        EXPECT_EQ(during.special_functions, 5);
        EXPECT_EQ(during.media_type, c.media_type);
        EXPECT_EQ(during.cylinders, c.cylinders);
        EXPECT_EQ(total, c.data_sectors);
        EXPECT_EQ(flawed, 0);
        // The drive's own parameters are back afterwards.
        const platform::DeviceParams now = *(*dos().block_device(0))->get_device_params();
        EXPECT_EQ(now.bpb.total_sectors(), params.bpb.total_sectors());
        EXPECT_EQ(now.special_functions, 4);

        // Little-endian BPB fields of the boot sector: sectors per cluster at 13, root entries at
        // 17, total sectors at 19, media byte at 21 and sectors per track at 24.
        const std::vector<std::uint8_t> img = bytes(image(1));
        EXPECT_EQ(img[13], c.cluster);
        EXPECT_EQ(img[17] | img[18] << 8, c.root);
        EXPECT_EQ(img[19] | img[20] << 8, c.total);
        EXPECT_EQ(img[21], c.media);
        EXPECT_EQ(img[24] | img[25] << 8, c.per_track);
        expect_clean(image(1));
    }
}

TEST_F(DiskFormatTest, ReadableDisketteIsLeftAloneAndNothingIsFormattedWhenSwitchedOff) {
    mount(1440);
    std::string out;
    ASSERT_EQ(prepare(out), 0);
    const std::vector<std::uint8_t> formatted = bytes(image(1));
    // A second prepare finds the diskette readable, prints nothing and leaves every byte as it
    // was.
    ASSERT_EQ(prepare(out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(bytes(image(1)), formatted);
    // /FA formats it again.
    options_.format_all = true;
    ASSERT_EQ(prepare(out), 0);
    EXPECT_TRUE(has(out, "Disk in A: successfully formatted \n")) << out;
    options_.format_all = false;

    // A blank disk stays blank with /FO, in test mode, and in another drive
    // than the target's.
    std::filesystem::resize_file(image(1), 0);
    options_.format_off = true;
    EXPECT_EQ(prepare(out), 0);
    options_.format_off = false;
    options_.test = true;
    EXPECT_EQ(prepare(out), 0);
    options_.test = false;
    formatter().record_target_drive('C');
    EXPECT_EQ(prepare(out), 0);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(disk_formatted());

    // A host folder is no diskette drive.
    platform::DeviceParams params;
    DisketteKind kind{};
    // A host folder is refused as kNotFormattable by get_drive_kind, and prepare on it succeeds
    // quietly.
    EXPECT_EQ(formatter().get_drive_kind('C', params, kind), FormatResult::kNotFormattable);
    EXPECT_EQ(prepare(out, 'C'), 0);
    EXPECT_EQ(out, "");
}

TEST_F(DiskFormatTest, BadTrackInDataAreaIsMarkedAndCounted) {
    mount(1440);
    // Sector 100 lies on cylinder 2, head 1: sectors 90-107, clusters 59-76.
    std::ofstream(image(1) + ".bad") << "100\n";
    std::string out;
    ASSERT_EQ(prepare(out), 0) << out;
    EXPECT_TRUE(has(out, "Error formatting diskette in drive A...\n")) << out;
    EXPECT_TRUE(has(out, "2847 sectors total, 18 flawed\n")) << out;
    const std::vector<std::uint8_t> img = bytes(image(1));
    // Both FAT copies must mark exactly clusters 59 to 76 with 0xFF7 and leave every other data
    // cluster free.
    for (unsigned cluster = 2; cluster < 2849; ++cluster) {
        const unsigned expected = cluster >= 59 && cluster <= 76 ? 0xFF7 : 0;
        ASSERT_EQ(disk_test::DiskTest::fat12(img, cluster), expected) << cluster;
        ASSERT_EQ(disk_test::DiskTest::fat12(img, cluster, 10 * 512), expected) << cluster;
    }
    // The list is removed before fsck so the external check sees the image as it stands.
    std::filesystem::remove(image(1) + ".bad");
    expect_clean(image(1));
}

TEST_F(DiskFormatTest, BadTrackInCylinderZeroMakesTheDiskUnusable) {
    mount(1440);
    // Sector 20 lies in the system area, so the disk cannot be used at all rather than having
    // clusters marked.
    std::ofstream(image(1) + ".bad") << "20\n";  // cylinder 0, head 1
    // Any key: the next diskette of the series is taken and formatted.
    keys_ = {'x'};
    std::string out;
    ASSERT_EQ(prepare(out), 0) << out;
    EXPECT_TRUE(has(out,
                    "Error formatting diskette in drive A...\n"
                    "Diskette is unusable. Verify correct density diskette!\n"
                    "Place a new diskette in drive and press any key when ready\n"))
        << out;
    EXPECT_TRUE(has(out, "Disk in A: successfully formatted \n")) << out;
    expect_clean(image(2));

    // Esc ends the program.
    std::filesystem::copy_file(image(1) + ".bad", image(2) + ".bad");
    std::filesystem::resize_file(image(2), 0);
    dos().disk_reset();  // another blank diskette goes in
    keys_.clear();
    // The second diskette is blank and flawed too, and with no keys left the next key read is Esc:
    // the program ends with 255 and prepare keeps -99.
    EXPECT_EQ(prepare(out), -99);
    EXPECT_EQ(ended_, 255);

    std::filesystem::resize_file(image(2), 0);
    dos().disk_reset();
    int total = 0, flawed = 0;
    // Called directly, FormatDisk returns kUnusable for such a disk instead of prompting.
    EXPECT_EQ(formatter().FormatDisk('A', true, nullptr, total, flawed), FormatResult::kUnusable);
}

// The numbered image is made read-only to be write-protected. The single image is never created by
// mount, so that drive reports not ready.
TEST_F(DiskFormatTest, WriteProtectedAndNotReadyAskToTryAgain) {
    struct Case {
        const char* name;
        bool numbered;
        const char* prompt;
    };
    const Case cases[] = {
        {"write-protected", true,
         "Diskette is write-protected. Press any key to try again or (Esc) to end.\n"},
        {"not ready", false, "Drive was not ready. Press any key to try again or (Esc) to end\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        formatter_.reset();
        ended_ = -1;
        mount(1440, c.numbered);
        const std::string img = c.numbered ? image(1) : single_image();
        if (c.numbered) ::chmod(img.c_str(), 0444);
        // The user puts things right, then presses a key.
        on_key_ = [&] {
            if (c.numbered) {
                ::chmod(img.c_str(), 0644);
            } else {
                std::ofstream(img, std::ios::app);
            }
        };
        keys_ = {'x'};
        std::string out;
        ASSERT_EQ(prepare(out), 0) << out;
        EXPECT_TRUE(has(out, c.prompt)) << out;
        EXPECT_TRUE(has(out, "Disk in A: successfully formatted \n")) << out;
        expect_clean(img);

        // Esc at the prompt ends the program with 255.
        on_key_ = nullptr;
        // The failing condition is set up again. With no keys scripted, next_key returns Esc.
        std::filesystem::remove(img);
        if (c.numbered) {
            std::ofstream(img).close();
            ::chmod(img.c_str(), 0444);
        }
        dos().disk_reset();
        EXPECT_EQ(prepare(out), -99);
        EXPECT_EQ(ended_, 255);
        EXPECT_TRUE(has(out, c.prompt)) << out;
        ::chmod(img.c_str(), 0644);
        on_key_ = nullptr;
    }
}

TEST_F(DiskFormatTest, QuickFormatEmptiesTheDiskKeepingBadClustersAndLabel) {
    mount(1440);
    std::ofstream(image(1) + ".bad") << "100\n";
    std::string out;
    ASSERT_EQ(prepare(out), 0);
    // The bad-sector list is gone before the quick format, so clusters 59 to 76 stay marked only
    // because the quick format keeps the FAT's existing bad marks.
    std::filesystem::remove(image(1) + ".bad");
    put_file("A:\\REPORT.TXT", std::string(3000, 'r'));
    ASSERT_TRUE(dos().make_directory("A:\\SUB").ok());
    put_file("A:\\SUB\\INNER.DAT", std::string(700, 'i'));
    int rc = 0;
    const std::string labelled = run("mlabel -i " + q(image(1)) + " ::BACKUP1", &rc);
    ASSERT_EQ(rc, 0) << labelled;
    const std::vector<std::uint8_t> labelled_image = bytes(image(1));
    const std::vector<std::uint8_t> boot_before(labelled_image.begin(),
                                                labelled_image.begin() + 512);

    options_.quick_format = true;
    ASSERT_EQ(prepare(out), 0);
    // The quick format prints only the sector count line here, with no success line, and leaves
    // the boot sector, which holds the label as mlabel wrote it, unchanged.
    EXPECT_EQ(out, "2847 sectors total, 18 flawed\n");
    const std::vector<std::uint8_t> img = bytes(image(1));
    EXPECT_EQ(std::vector<std::uint8_t>(img.begin(), img.begin() + 512), boot_before);
    for (unsigned cluster = 2; cluster < 2849; ++cluster) {
        ASSERT_EQ(fat12(img, cluster), cluster >= 59 && cluster <= 76 ? 0xFF7u : 0u) << cluster;
    }
    const std::string listing = mdir(image(1), &rc);
    EXPECT_EQ(rc, 0) << listing;
    EXPECT_FALSE(has(listing, "REPORT")) << listing;
    EXPECT_FALSE(has(listing, "SUB")) << listing;
    EXPECT_TRUE(has(listing, "BACKUP1")) << listing;
    expect_clean(image(1));
}

TEST_F(DiskFormatTest, QuickFormatOfACleanDiskIsLogged) {
    mount(1440);
    int rc = 0;
    // A disk made by mkfs.fat, renamed into the series, has no flawed sectors; its quick format
    // prints only the success line.
    run("mkfs.fat -C " + q(image(2)) + " 1440", &rc);
    ASSERT_EQ(rc, 0);
    std::filesystem::rename(image(2), image(1));
    put_file("A:\\A.TXT", "text");
    options_.quick_format = true;
    std::string out;
    ASSERT_EQ(prepare(out), 0);
    EXPECT_EQ(out, "Disk in A: successfully Quick Formatted \n");
    EXPECT_FALSE(dos_exists("A:\\A.TXT"));
    expect_clean(image(1));
}

// The quick format itself never trusts such a boot sector; before it is
// asked to, the disk counts as unformatted and gets a full format.
TEST_F(DiskFormatTest, QuickFormatRefusesABootSectorItCannotTrust) {
    // Each case changes one byte of a freshly formatted boot sector; at offset 11 both
    // bytes-per-sector bytes become 0. quick_format_disk must return kUnusable without writing
    // anything. With quick_format on, prepare then treats the disk as unformatted and runs a full
    // format.
    const struct {
        std::size_t at;
        std::uint8_t value;
    } cases[] = {{0, 0x00}, {0, 0x55}, {5, 0x07}, {10, 0x80}, {11, 0x00} /* 0 bytes per sector */};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        formatter_.reset();
        // Truncating the image gives each case a blank first diskette before mounting.
        std::ofstream(image(1), std::ios::trunc).close();
        mount(1440);
        std::string out;
        options_.quick_format = false;
        ASSERT_EQ(prepare(out), 0);
        patch(image(1), c.at, c.value);
        if (c.at == 11) patch(image(1), 12, 0);
        const std::vector<std::uint8_t> before = bytes(image(1));
        int total = 0, flawed = 0;
        EXPECT_EQ(formatter().quick_format_disk('A', total, flawed), FormatResult::kUnusable);
        EXPECT_EQ(bytes(image(1)), before);
        options_.quick_format = true;
        EXPECT_EQ(prepare(out), 0);
        EXPECT_TRUE(has(out, "Disk in A: successfully formatted \n")) << out;
        expect_clean(image(1));
    }
}

// A format cut short, or a damaged boot sector or FAT copy, leaves a disk
// that is formatted again instead of being taken for a usable one.
TEST_F(DiskFormatTest, DiskWhoseSystemAreaDoesNotCheckOutIsFormattedAgain) {
    struct Case {
        const char* part;
        std::size_t sector;
    };
    // Sectors 0, 1 and 10 are the boot sector and the first sectors of the two FAT copies, the
    // same offsets checked in the blank-diskette test.
    const std::vector<Case> cases = {{"boot sector", 0}, {"first FAT", 1}, {"second FAT", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        mount(1440);
        std::string out;
        ASSERT_EQ(prepare(out), 0);
        ASSERT_TRUE(disk_formatted());
        {
            // What a cut-short format leaves there: the fill of a fresh track.
            std::fstream disk(image(1), std::ios::in | std::ios::out | std::ios::binary);
            disk.seekp(static_cast<std::streamoff>(c.sector * 512));
            const std::string fill(512, '\xF6');
            disk.write(fill.data(), fill.size());
        }
        // The reset makes the drive read the damaged sector again instead of any copy it already
        // holds.
        dos().disk_reset();
        EXPECT_FALSE(disk_formatted());
        ASSERT_EQ(prepare(out), 0);
        EXPECT_TRUE(has(out, "Disk in A: successfully formatted \n")) << out;
        expect_clean(image(1));
        // Dropping the formatter and the image lets the next case mount and format a new blank
        // diskette.
        formatter_.reset();
        std::filesystem::remove(image(1));
    }
}

}  // namespace
}  // namespace zefra
