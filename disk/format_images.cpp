/*
 * Builds in memory everything a full format writes, and the parameters it needs, with no disk I/O.
 * A drive's reported device type maps to a DisketteKind, and the kind and density pick one of five
 * standard FormatSets. format_params turns that set's BPB into the device parameter block that is
 * set before formatting. boot_sector, empty_fat and empty_root give the images FormatDisk writes,
 * while mark_bad_track records failed tracks in the FAT image as they occur, using data_start and
 * data_sectors to find the clusters a track covers. The kind-indexed tables rely on DisketteKind's
 * declared order.
 */
#include "disk/format_images.h"

#include <algorithm>
#include <cstring>

#include "platform/fat/fat_layout.h"

namespace zefra {
namespace {

// The parameter sets are the standard diskette formats the image drives know.
FormatSet format_set(const char* name, int kb) {
    // Each set's BPB and cylinder count come from the platform's standard diskette table, looked
    // up by size in KB.
    const platform::DisketteFormat* f = platform::diskette_format(kb);
    return {name, f->bpb, f->cylinders};
}

// Built during static initialization. Their order must match the index enum just below, since
// kHighSet and kLowSet hold indices into this array.
const FormatSet kSets[] = {
    format_set("360 KB", 360),   format_set("1.2 MB", 1200),  format_set("720 KB", 720),
    format_set("1.44 MB", 1440), format_set("2.88 MB", 2880),
};
enum { kSet360, kSet1200, kSet720, kSet1440, kSet2880 };

// Device type -> drive kind.
const struct {
    std::uint8_t device_type;
    DisketteKind kind;
} kDeviceKinds[] = {{0, DisketteKind::k360},
                    {1, DisketteKind::k1200},
                    {2, DisketteKind::k720},
                    {7, DisketteKind::k1440},
                    {9, DisketteKind::k2880}};

// Set by drive kind, in the kinds' order, for high and low density. A 2.88 MB drive lays
// down its own 2.88 MB set, so the image holds the size it was made for.
const int kHighSet[] = {kSet360, kSet1200, kSet720, kSet1440, kSet2880};
// At low density the 1.2 MB drive falls back to the 360 KB set, and the 1.44 MB and 2.88 MB drives
// fall back to 720 KB; a 360 KB or 720 KB drive keeps its own set either way.
const int kLowSet[] = {kSet360, kSet360, kSet720, kSet720, kSet720};

const std::uint8_t kBootCode[] = {
    0x33, 0xC0, 0x8E, 0xC0, 0x8E, 0xD8, 0xFC, 0xB9, 0x00, 0x01, 0xBE, 0x00, 0x7C, 0xBF, 0x00,
    0x40, 0xF3, 0xA5, 0xE9, 0x00, 0xC4, 0x33, 0xC0, 0xB2, 0x80, 0xCD, 0x13, 0xB8, 0x01, 0x02,
    0xBA, 0x80, 0x00, 0xB9, 0x01, 0x00, 0xBB, 0x00, 0x7C, 0xCD, 0x13, 0x72, 0x0B, 0x81, 0x3E,
    0xFE, 0x7D, 0x55, 0xAA, 0x75, 0x03, 0xE9, 0x8C, 0x3B, 0xBE, 0x95, 0x40, 0xFC, 0xAC, 0x84,
    0xC0, 0x74, 0x0B, 0xB4, 0x0E, 0xBB, 0x07, 0x00, 0x56, 0xCD, 0x10, 0x5E, 0xEB, 0xEF, 0x33,
    0xC0, 0xCD, 0x16, 0xB8, 0x02, 0x00, 0xCD, 0x10, 0x33, 0xC0, 0xCD, 0x19};
static_assert(sizeof kBootCode == 87);

// The boot program prints this from offset 149 (SI = 4095h after the copy).
constexpr char kBootMessage[] =
    "\r\n         No system found to boot\r\nReplace diskette and press any key to try again.";
static_assert(sizeof kBootMessage == 85);  // with its terminating zero

constexpr std::size_t kBootCodeOffset = 62;
// 62 + 87 + 85 = 234: code, then message with its zero, fill the boot sector up to here, as
// boot_sector checks with a static_assert.
constexpr std::size_t kBootEnd = 234;

// FAT12 packs two 12-bit entries into three bytes, so cluster n starts at byte n + n/2. For
// cluster 3 that is byte 4, and an odd cluster takes the high 12 bits of the little-endian pair
// while an even one takes the low 12. The caller keeps at + 1 inside the vector.
std::uint32_t fat12_get(const std::vector<std::uint8_t>& fat, std::uint32_t cluster) {
    const std::size_t at = cluster + cluster / 2;
    const std::uint32_t pair = fat[at] | fat[at + 1] << 8;
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

// Writes only this cluster's 12 bits and keeps the neighbour's nibble in the shared byte: the low
// nibble of fat[at] for an odd cluster, the high nibble of fat[at + 1] for an even one.
void fat12_set(std::vector<std::uint8_t>& fat, std::uint32_t cluster, std::uint32_t value) {
    const std::size_t at = cluster + cluster / 2;
    if ((cluster & 1) != 0) {
        fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | (value << 4));
        fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
        fat[at] = static_cast<std::uint8_t>(value);
        fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    }
}

}  // namespace

// A linear search; a type not in the table gives nullopt, which get_drive_kind turns into
// kNotFormattable.
std::optional<DisketteKind> drive_kind_of_device(std::uint8_t device_type) {
    for (const auto& row : kDeviceKinds) {
        if (row.device_type == device_type) return row.kind;
    }
    return std::nullopt;
}

// True for 1.2 MB, 1.44 MB and 2.88 MB drives unless low density is forced.
bool high_density_for(DisketteKind kind, bool format_low) {
    return (kind == DisketteKind::k1200 || kind == DisketteKind::k1440 ||
            kind == DisketteKind::k2880) &&
           !format_low;
}

const FormatSet& format_set_for(DisketteKind kind, bool high_density) {
    // The set tables are in the kinds' order.
    const auto index = static_cast<std::size_t>(kind);
    // The kind's enum value is the index into both set tables.
    return kSets[high_density ? kHighSet[index] : kLowSet[index]];
}

platform::DeviceParams format_params(const platform::DeviceParams& drive, const platform::Bpb& bpb,
                                     bool low_density) {
    platform::DeviceParams p = drive;
    p.special_functions = 5;
    p.media_type = low_density ? 1 : 0;
    p.bpb = bpb;
    p.bpb.hidden_sectors = 0;
    const std::uint32_t per_cylinder = std::uint32_t{bpb.sectors_per_track} * bpb.heads;
    // Cylinders come from the set's size: 2880 sectors over 18 sectors per track times 2 heads
    // gives 80. A BPB with zero sectors per track or zero heads gives 0 rather than dividing by
    // zero.
    p.cylinders =
        per_cylinder == 0 ? 0 : static_cast<std::uint16_t>(bpb.total_sectors() / per_cylinder);
    return p;
}

const std::vector<std::uint8_t>& boot_program() {
    // Built once, on the first call, and shared. The message's terminating zero is copied too,
    // giving 172 bytes.
    static const std::vector<std::uint8_t> program = [] {
        std::vector<std::uint8_t> bytes(sizeof kBootCode + sizeof kBootMessage);
        std::memcpy(bytes.data(), kBootCode, sizeof kBootCode);
        std::memcpy(bytes.data() + sizeof kBootCode, kBootMessage, sizeof kBootMessage);
        return bytes;
    }();
    return program;
}

std::vector<std::uint8_t> boot_sector(const platform::Bpb& bpb, std::uint32_t serial) {
    // At least 512 bytes, so the signature at 510 and 511 is always in range.
    std::vector<std::uint8_t> sector(std::max<std::size_t>(bpb.bytes_per_sector, 512), 0);
    // A short jump from offset 2 by 3Ch lands on offset 62, where the boot program is copied.
    const std::uint8_t jump[] = {0xEB, 0x3C, 0x90};
    std::copy(std::begin(jump), std::end(jump), sector.begin());
    std::memcpy(&sector[3], "IBM 4.01", 8);
    platform::Bpb written = bpb;
    written.hidden_sectors = 0;
    written.total_sectors32 = 0;
    platform::write_bpb(written, sector.data());
    // The extended boot signature 29h marks the serial, label and file-system type fields at 39,
    // 43 and 54 as present.
    sector[38] = 0x29;
    // The serial is stored little-endian: 12345678h is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i) sector[39 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    std::memcpy(&sector[43], "NO NAME    ", 11);
    std::memcpy(&sector[54], "FAT12   ", 8);
    const std::vector<std::uint8_t>& program = boot_program();
    std::copy(program.begin(), program.end(), sector.begin() + kBootCodeOffset);
    static_assert(kBootCodeOffset + sizeof kBootCode + sizeof kBootMessage == kBootEnd);
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

std::vector<std::uint8_t> empty_fat(const platform::Bpb& bpb) {
    std::vector<std::uint8_t> fat(std::size_t{bpb.sectors_per_fat} * bpb.bytes_per_sector, 0);
    if (fat.size() >= 3) {
        fat[0] = bpb.media;
        fat[1] = 0xFF;
        fat[2] = 0xFF;
    }
    return fat;
}

std::vector<std::uint8_t> empty_root(const platform::Bpb& bpb) {
    std::vector<std::uint8_t> root(std::size_t{bpb.root_entries} * 32, 0xE5);
    for (std::size_t i = 0; i < root.size(); i += 32) root[i] = 0;
    return root;
}

std::uint32_t data_start(const platform::Bpb& bpb) {
    // Root sectors are rounded down: 224 entries of 32 bytes over 512-byte sectors give 14. A zero
    // sector size gives 0.
    const std::uint32_t root_sectors =
        bpb.bytes_per_sector == 0 ? 0 : std::uint32_t{bpb.root_entries} * 32 / bpb.bytes_per_sector;
    return std::uint32_t{bpb.fat_count} * bpb.sectors_per_fat + bpb.reserved_sectors + root_sectors;
}

std::uint32_t data_sectors(const platform::Bpb& bpb) {
    const std::uint32_t start = data_start(bpb);
    // Clamped to 0 when the system area fills or overruns the disk.
    return bpb.total_sectors() > start ? bpb.total_sectors() - start : 0;
}

int mark_bad_track(const platform::Bpb& bpb, int cylinder, int head, std::vector<std::uint8_t>& fat,
                   int& bad_clusters) {
    const std::uint32_t spt = bpb.sectors_per_track;
    const std::uint32_t spc = std::max<std::uint32_t>(bpb.sectors_per_cluster, 1);
    // Tracks are numbered head within cylinder, so the track's first sector is (cylinder × heads +
    // head) × sectors per track.
    const std::uint32_t first = (std::uint32_t(cylinder) * bpb.heads + std::uint32_t(head)) * spt;
    const std::uint32_t start = data_start(bpb);
    if (first < start) return -1;
    // The highest cluster number, since data clusters are numbered from 2.
    const std::uint32_t last_cluster = data_sectors(bpb) / spc + 1;
    std::uint32_t cluster = (first - start) / spc + 2;
    // With 9 sectors per track, 2 heads, 2 sectors per cluster and data from sector 12, cylinder 1
    // head 0 starts at sector 18. That gives first cluster (18 − 12) / 2 + 2 = 5, and (2 + 9 − 1)
    // / 2 = 5 clusters, 5 to 9, are looked at.
    for (std::uint32_t n = (spc + spt - 1) / spc; n > 0; --n, ++cluster) {
        // Never beyond the clusters the disk has, nor the FAT image.
        if (cluster > last_cluster || cluster + cluster / 2 + 1 >= fat.size()) break;
        // A cluster that is already non-zero, such as one an earlier failed track marked, is left
        // as it is and not counted again.
        if (fat12_get(fat, cluster) != 0) continue;
        fat12_set(fat, cluster, 0xFF7);
        ++bad_clusters;
    }
    return 0;
}

}  // namespace zefra
