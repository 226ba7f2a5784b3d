/*
 * Reads and writes the BIOS parameter block at its fixed place in a boot sector, checks one and
 * works out where the FAT copies, root directory and data clusters lie, and holds one FAT copy as
 * packed 12- or 16-bit entries with the sectors changed since the last clear_dirty. It also reads,
 * names and sizes 32-byte directory entries. No I/O happens here: callers pass sector bytes in and
 * take values out. A BPB must pass fat_geometry before its type and cluster count are used to
 * build a FatTable.
 */
#include "platform/fat/fat_layout.h"

#include <algorithm>

namespace zefra::platform {
namespace {

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// The top byte is widened to 32 bits before the shift, so a byte of 80h or more cannot land in the
// sign bit of a promoted int.
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Sets only the fields the built-in formats share; hidden_sectors and total_sectors32 are not set
// here.
constexpr Bpb make_bpb(std::uint8_t spc, std::uint16_t root, std::uint16_t total,
                       std::uint8_t media, std::uint16_t spf, std::uint16_t spt) {
    Bpb b;
    b.bytes_per_sector = 512;
    b.sectors_per_cluster = spc;
    b.reserved_sectors = 1;
    b.fat_count = 2;
    b.root_entries = root;
    b.total_sectors16 = total;
    b.media = media;
    b.sectors_per_fat = spf;
    b.sectors_per_track = spt;
    b.heads = 2;
    return b;
}

// One row per drive capacity in KB, with device type, cylinders and BPB; diskette_format hands out
// pointers into this static table.
const DisketteFormat kFormats[] = {
    {360, 0, 40, make_bpb(2, 112, 720, 0xFD, 2, 9)},
    {1200, 1, 80, make_bpb(1, 224, 2400, 0xF9, 7, 15)},
    {720, 2, 80, make_bpb(2, 112, 1440, 0xF9, 3, 9)},
    {1440, 7, 80, make_bpb(1, 224, 2880, 0xF0, 9, 18)},
    {2880, 9, 80, make_bpb(2, 240, 5760, 0xF0, 9, 36)},
};

}  // namespace

Bpb read_bpb(const std::uint8_t* sector) {
    const std::uint8_t* p = sector + kBpbOffset;
    Bpb b;
    b.bytes_per_sector = le16(p);
    b.sectors_per_cluster = p[2];
    b.reserved_sectors = le16(p + 3);
    b.fat_count = p[5];
    b.root_entries = le16(p + 6);
    b.total_sectors16 = le16(p + 8);
    b.media = p[10];
    b.sectors_per_fat = le16(p + 11);
    b.sectors_per_track = le16(p + 13);
    b.heads = le16(p + 15);
    b.hidden_sectors = le32(p + 17);
    b.total_sectors32 = le32(p + 21);
    return b;
}

void write_bpb(const Bpb& b, std::uint8_t* sector) {
    std::uint8_t* p = sector + kBpbOffset;
    put16(p, b.bytes_per_sector);
    p[2] = b.sectors_per_cluster;
    put16(p + 3, b.reserved_sectors);
    p[5] = b.fat_count;
    put16(p + 6, b.root_entries);
    put16(p + 8, b.total_sectors16);
    p[10] = b.media;
    put16(p + 11, b.sectors_per_fat);
    put16(p + 13, b.sectors_per_track);
    put16(p + 15, b.heads);
    put32(p + 17, b.hidden_sectors);
    put32(p + 21, b.total_sectors32);
}

const DisketteFormat* diskette_format(int kb) {
    for (const DisketteFormat& f : kFormats) {
        if (f.kb == kb) return &f;
    }
    return nullptr;
}

// Traced with the 1440 KB row: the FATs start at sector 1 and take 2 × 9 sectors, so the root
// starts at 19; 224 entries × 32 bytes fill 14 sectors, so data starts at 33; (2880 − 33) / 1
// gives 2847 clusters, which is FAT12.
Result<FatGeometry> fat_geometry(const Bpb& b) {
    const std::uint32_t spc = b.sectors_per_cluster;
    if (b.bytes_per_sector != kSectorSize) return kGeneralFailure;
    // spc & (spc − 1) is zero only for a power of two.
    if (spc == 0 || spc > 128 || (spc & (spc - 1)) != 0) return kGeneralFailure;
    if (b.reserved_sectors == 0 || b.fat_count == 0 || b.fat_count > 4) return kGeneralFailure;
    if (b.root_entries == 0 || b.sectors_per_fat == 0) return kGeneralFailure;
    if (b.media < 0xF0 && b.media != 0) return kGeneralFailure;
    FatGeometry g;
    g.total_sectors = b.total_sectors();
    g.fat_start = b.reserved_sectors;
    g.fat_sectors = b.sectors_per_fat;
    g.fat_count = b.fat_count;
    g.root_start = g.fat_start + g.fat_sectors * g.fat_count;
    g.root_entries = b.root_entries;
    g.root_sectors = (b.root_entries * kDirEntrySize + kSectorSize - 1) / kSectorSize;
    g.data_start = g.root_start + g.root_sectors;
    g.sectors_per_cluster = spc;
    // Also rejects FAT and root areas that run past the disk before the unsigned subtraction below
    // could wrap.
    if (g.data_start >= g.total_sectors) return kGeneralFailure;
    g.cluster_count = (g.total_sectors - g.data_start) / spc;
    if (g.cluster_count == 0) return kGeneralFailure;
    // The count alone decides the FAT's width, as every FAT driver does.
    if (g.cluster_count < 4085) {
        g.type = FatType::kFat12;
    } else if (g.cluster_count < 65525) {
        g.type = FatType::kFat16;
    } else {
        return kGeneralFailure;
    }
    // The FAT needs entries for the two reserved clusters as well; the 1440 KB example has 9 × 512
    // × 8 = 36864 bits against 2849 × 12 = 34188 needed.
    const std::uint64_t fat_bits = std::uint64_t{g.fat_sectors} * kSectorSize * 8;
    const std::uint64_t needed =
        std::uint64_t{g.cluster_count + 2} * (g.type == FatType::kFat12 ? 12 : 16);
    if (fat_bits < needed) return kGeneralFailure;
    return g;
}

// One dirty flag per sector of this copy, rounded up, so touch can skip sectors already listed.
FatTable::FatTable(FatType type, std::uint32_t cluster_count, std::vector<std::uint8_t> bytes)
    : type_(type),
      cluster_count_(cluster_count),
      bytes_(std::move(bytes)),
      is_dirty_((bytes_.size() + kSectorSize - 1) / kSectorSize, 0) {}

void FatTable::clear_dirty() {
    for (std::uint32_t sector : dirty_) is_dirty_[sector] = 0;
    dirty_.clear();
}

// A cluster past the table's bytes is ignored here, while get reads it as an end mark.
void FatTable::set(std::uint32_t cluster, std::uint32_t value) {
    if (type_ == FatType::kFat16) {
        const std::size_t at = std::size_t{cluster} * 2;
        if (at + 1 >= bytes_.size()) return;
        put16(&bytes_[at], value);
        touch(at);
        return;
    }
    // FAT12 packs two entries into three bytes: cluster 2 is the low 12 bits of bytes 3–4, cluster
    // 3 the high 12 bits of bytes 4–5, so the 16-bit pair is read, the neighbour's nibble kept and
    // the pair written back.
    const std::size_t at = std::size_t{cluster} * 3 / 2;
    if (at + 1 >= bytes_.size()) return;
    std::uint32_t pair = le16(&bytes_[at]);
    if ((cluster & 1) != 0) {
        pair = (pair & 0x000F) | (value & 0xFFF) << 4;
    } else {
        pair = (pair & 0xF000) | (value & 0xFFF);
    }
    put16(&bytes_[at], pair);
    touch(at);
    // For example cluster 341 sits at bytes 511 and 512, in sectors 0 and 1, so both are marked.
    if ((at + 1) % kSectorSize == 0) touch(at + 1);  // the entry straddles two sectors
}

// dirty_ lists each sector once, in the order it was first touched.
void FatTable::touch(std::size_t byte_offset) {
    const auto sector = static_cast<std::uint32_t>(byte_offset / kSectorSize);
    if (sector >= is_dirty_.size() || is_dirty_[sector]) return;
    is_dirty_[sector] = 1;
    dirty_.push_back(sector);
}

RawEntry RawEntry::from(const std::uint8_t* p) {
    RawEntry e;
    std::copy(p, p + kDirEntrySize, e.bytes.begin());
    return e;
}

void RawEntry::store(std::uint8_t* p) const {
    std::copy(bytes.begin(), bytes.end(), p);
}

std::string RawEntry::name11() const {
    std::string name(bytes.begin(), bytes.begin() + 11);
    // A stored 05h lead byte stands for E5h, since E5h on disk marks a deleted entry.
    if (static_cast<std::uint8_t>(name[0]) == 0x05) name[0] = static_cast<char>(0xE5);
    return name;
}

bool RawEntry::has_name11(std::string_view name11) const {
    if (name11.size() != 11) return false;
    const auto lead = static_cast<std::uint8_t>(name11[0]);
    // Lets a name given with a leading E5h match an entry that stores 05h.
    return (bytes[0] == lead || (bytes[0] == 0x05 && lead == 0xE5)) &&
           std::equal(name11.begin() + 1, name11.end(), bytes.begin() + 1,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

void RawEntry::set_name11(std::string_view name11) {
    std::copy(name11.begin(), name11.begin() + 11, bytes.begin());
    // E5h as the first character would read as a deleted entry.
    if (bytes[0] == 0xE5) bytes[0] = 0x05;
}

void RawEntry::set_size(std::uint32_t s) {
    put32(&bytes[28], s);
}

// For example "README  TXT" gives "README.TXT" and "FOO        " gives "FOO".
std::string display_name(std::string_view name11) {
    std::string_view base = name11.substr(0, 8);
    std::string_view ext = name11.substr(8, 3);
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    while (!ext.empty() && ext.back() == ' ') ext.remove_suffix(1);
    std::string name(base);
    if (!ext.empty()) {
        name += '.';
        name += ext;
    }
    return name;
}

std::uint8_t long_name_checksum(std::string_view name11) {
    std::uint8_t sum = 0;
    for (char c : name11.substr(0, 11)) {
        // Each step rotates the sum right by one bit and adds the next byte, over the 11 stored
        // bytes.
        sum =
            static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(c));
    }
    return sum;
}

}  // namespace zefra::platform
