// The block-device services a formatter uses, driven the way a full format
// drives them: the result must check clean and take files.
#include <cstring>

#include "platform/fat/fat_layout.h"
#include "platform_fat_fixture.h"

namespace zefra::platform {
namespace {

using FatFormat = FatImageTest;

// Drive numbers count from A: as 0, so 1 is B:, which the mount leaves unmapped, and 2 is the
// host-directory C:; only the image on A: hands out a block device.
TEST_F(FatFormat, OnlyImageDrivesAreDisketteDrives) {
    spit(path("blank.img"), "");
    Dos& dos = mount(path("blank.img") + ",360");
    EXPECT_EQ(dos.block_device(2).error(), kInvalidFunction);  // C: is a host directory
    EXPECT_EQ(dos.block_device(1).error(), kInvalidDrive);
    EXPECT_TRUE(dos.block_device(0).ok());
}

// Each size maps to a device type, a cylinder count and a BPB total of 512-byte sectors, e.g. 1440
// KB is 1440 * 1024 / 512 = 2880 sectors.
TEST_F(FatFormat, DeviceTypeFollowsTheDriveKind) {
    const struct {
        int kb;
        std::uint8_t type;
        std::uint16_t cylinders;
        std::uint16_t total;
    } cases[] = {{360, 0, 40, 720},
                 {1200, 1, 80, 2400},
                 {720, 2, 80, 1440},
                 {1440, 7, 80, 2880},
                 {2880, 9, 80, 5760}};
    for (const auto& c : cases) {
        // Each pass mounts the same image path again, replacing the fixture's previous Dos.
        Dos& dos = mount(path("x.img") + "," + std::to_string(c.kb));
        auto params = (*dos.block_device(0))->get_device_params();
        ASSERT_TRUE(params.ok()) << c.kb;
        EXPECT_EQ(params->device_type, c.type) << c.kb;
        EXPECT_EQ(params->cylinders, c.cylinders) << c.kb;
        EXPECT_EQ(params->bpb.total_sectors(), c.total) << c.kb;
    }
}

// Lays down every track of `format`, then boot sector, FATs and root as a
// full format writes them.
DosError format_disk(BlockDevice& bd, const DisketteFormat& format) {
    DeviceParams p;
    p.special_functions = 5;
    p.device_type = format.device_type;
    p.cylinders = format.cylinders;
    p.bpb = format.bpb;
    if (Status s = bd.set_device_params(p); !s.ok()) return s.error();
    if (Status s = bd.set_access_flag(true); !s.ok()) return s.error();
    // Every track must be formatted first: a track not yet formatted rejects reads and writes with
    // kSectorNotFound.
    for (int cyl = 0; cyl < format.cylinders; ++cyl) {
        for (int head = 0; head < format.bpb.heads; ++head) {
            if (Status s = bd.format_track(head, cyl); !s.ok()) return s.error();
        }
    }
    // Boot sector: jump and OEM name, the BPB, the extended signature 0x29 at 38, then the 11-byte
    // label and 8-byte type at 43, and 0x55AA closing the sector.
    std::vector<std::uint8_t> boot(512, 0);
    const std::uint8_t jump[] = {0xEB, 0x3C, 0x90};
    std::copy(std::begin(jump), std::end(jump), boot.begin());
    std::memcpy(&boot[3], "IBM 4.01", 8);
    write_bpb(format.bpb, boot.data());
    boot[38] = 0x29;
    std::memcpy(&boot[43], "NO NAME    FAT12   ", 19);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    if (Status s = bd.write_sectors(0, 1, boot.data()); !s.ok()) return s.error();
    const Bpb& b = format.bpb;
    std::vector<std::uint8_t> fat(b.sectors_per_fat * 512u, 0);
    // The first FAT byte repeats the media byte and the next two fill the two reserved cluster
    // entries; each copy starts sectors_per_fat after the last.
    fat[0] = b.media;
    fat[1] = fat[2] = 0xFF;
    for (unsigned k = 0; k < b.fat_count; ++k) {
        if (Status s = bd.write_sectors(b.reserved_sectors + k * b.sectors_per_fat,
                                        b.sectors_per_fat, fat.data());
            !s.ok())
            return s.error();
    }
    // Every root entry gets a zero lead byte so the directory reads as empty; 16 entries fit a
    // sector, so 224 entries take (224 + 15) / 16 = 14 sectors.
    std::vector<std::uint8_t> root(b.root_entries * 32u, 0xE5);
    for (std::size_t i = 0; i < root.size(); i += 32) root[i] = 0;
    const unsigned root_start = b.reserved_sectors + b.fat_count * b.sectors_per_fat;
    if (Status s = bd.write_sectors(root_start, (b.root_entries + 15) / 16, root.data()); !s.ok())
        return s.error();
    // Comes last: set_media_id fails with kInvalidData until a boot record is on the disk.
    return bd.set_media_id(0x12345678, "NO NAME", "FAT12").error();
}

TEST_F(FatFormat, BlankDisksFormatCleanInEveryKind) {
    for (int kb : {360, 720, 1200, 1440, 2880}) {
        const std::string img = path("f" + std::to_string(kb) + ".img");
        spit(img, "");
        Dos& dos = mount(img + "," + std::to_string(kb));
        BlockDevice& bd = **dos.block_device(0);
        // Before formatting the search fails outright; afterwards it only finds nothing in an
        // empty root.
        EXPECT_EQ(names(dos, "A:\\*.*", 0), "error 31") << kb;
        ASSERT_EQ(format_disk(bd, *diskette_format(kb)), kOk) << kb;
        // Formatting a zero-length image grows it to the full disk size.
        EXPECT_EQ(std::filesystem::file_size(img), kb * 1024u);
        EXPECT_EQ(names(dos, "A:\\*.*", 0), "error 18") << kb;
        ASSERT_EQ(put_file(dos, "A:\\HELLO.TXT", "formatted"), kOk) << kb;
        expect_clean(img);
        EXPECT_EQ(mread(img, "HELLO.TXT"), "formatted");
        // Data clusters are what remains after one boot sector, two FATs and the root; with 2880
        // sectors, 9 per FAT, 224 root entries and 1 sector per cluster that is 2880 - 1 - 18 - 14
        // = 2847 clusters, or 1457664 bytes.
        EXPECT_EQ(dos.disk_space(0)->total_bytes,
                  std::uint64_t{(diskette_format(kb)->bpb.total_sectors() - 1 -
                                 2u * diskette_format(kb)->bpb.sectors_per_fat -
                                 diskette_format(kb)->bpb.root_entries / 16u) /
                                diskette_format(kb)->bpb.sectors_per_cluster} *
                      diskette_format(kb)->bpb.sectors_per_cluster * 512u)
            << kb;
    }
}

TEST_F(FatFormat, LowDensityFormatInAHighDensityDrive) {
    const std::string img = path("disk.img");
    // 1474560 bytes is exactly 1440 KB, so the image already has the drive's full size.
    spit(img, std::string(1474560, '\0'));
    Dos& dos = mount(img + ",1440");
    BlockDevice& bd = **dos.block_device(0);
    ASSERT_EQ(format_disk(bd, *diskette_format(720)), kOk);
    expect_clean(img);
    ASSERT_EQ(put_file(dos, "A:\\X.TXT", "x"), kOk);
    EXPECT_EQ(mread(img, "X.TXT"), "x");
    // A 1.44 MB drive cannot lay down a 2.88 MB format.
    DeviceParams p;
    p.cylinders = 80;
    p.bpb = diskette_format(2880)->bpb;
    // The drive accepts a 720 KB format but rejects a 2.88 MB one with kInvalidFunction.
    EXPECT_EQ(bd.set_device_params(p).error(), kInvalidFunction);
}

TEST_F(FatFormat, BadTracksAndUnformattedTracks) {
    const std::string img = path("disk.img");
    spit(img, "");
    spit(img + ".bad", "100\n");  // cylinder 2, head 1 of a 720 KB disk
    Dos& dos = mount(img + ",720");
    BlockDevice& bd = **dos.block_device(0);
    // After cylinder 0, head 0 is formatted, its sectors read back with the 0xF6 fill.
    EXPECT_EQ(bd.format_track(0, 0).error(), kOk);
    char sector[512];
    EXPECT_EQ(bd.read_sectors(0, 1, sector).error(), kOk);
    EXPECT_EQ(static_cast<unsigned char>(sector[0]), 0xF6);
    // At 9 sectors a track, sector 9 is the first on head 1, which is still unformatted.
    EXPECT_EQ(bd.read_sectors(9, 1, sector).error(), kSectorNotFound);  // head 1 not yet
    EXPECT_EQ(bd.write_sectors(9, 1, sector).error(), kSectorNotFound);
    // Counting 9 sectors a track and 2 heads, sector 100 lies on cylinder 5, head 1, so that track
    // reports the CRC error while cylinder 2 formats normally.
    EXPECT_EQ(bd.format_track(1, 5).error(), kCrcError);
    EXPECT_EQ(bd.format_track(0, 2).error(), kOk);
    // Cylinders run 0 to 79, so 80 is past the disk.
    EXPECT_EQ(bd.format_track(1, 80).error(), kSectorNotFound);
    EXPECT_EQ(bd.set_media_id(1, "X", "FAT12").error(), kInvalidData);  // no boot record yet
}

}  // namespace
}  // namespace zefra::platform
