// On-disk structures of a FAT12/FAT16 diskette or image: the BIOS parameter
// block, the layout it implies, the FAT itself and the 32-byte directory
// entry. Pure data; no I/O, so damaged input can be tested without a disk.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/block_device.h"
#include "platform/dos/result.h"

namespace zefra::platform {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kDirEntrySize = 32;

constexpr std::size_t kBpbOffset = 11;
constexpr std::size_t kBpbSize = 25;

Bpb read_bpb(const std::uint8_t* sector);
void write_bpb(const Bpb& bpb, std::uint8_t* sector);

// A diskette kind: the standard format of a drive of that capacity and the
// device type a drive of that kind reports.
struct DisketteFormat {
    int kb = 0;
    std::uint8_t device_type = 0;
    std::uint16_t cylinders = 0;
    Bpb bpb;
};
// The format of a kind (360, 720, 1200, 1440, 2880); nullptr for others.
const DisketteFormat* diskette_format(int kb);

enum class FatType { kFat12, kFat16 };

// Where things are, in sectors, once a BPB has been found sound.
struct FatGeometry {
    FatType type = FatType::kFat12;
    std::uint32_t fat_start = 0;
    std::uint32_t fat_sectors = 0;  // per copy
    std::uint32_t fat_count = 0;
    std::uint32_t root_start = 0;
    std::uint32_t root_sectors = 0;
    std::uint32_t root_entries = 0;
    std::uint32_t data_start = 0;
    std::uint32_t sectors_per_cluster = 0;
    std::uint32_t cluster_count = 0;  // data clusters, numbered 2..cluster_count+1
    std::uint32_t total_sectors = 0;

    std::uint32_t cluster_bytes() const { return sectors_per_cluster * kSectorSize; }
    std::uint32_t max_cluster() const { return cluster_count + 1; }
    std::uint32_t cluster_sector(std::uint32_t cluster) const {
        return data_start + (cluster - 2) * sectors_per_cluster;
    }
};

// Checks a BPB the way a careful driver would before trusting it; anything
// it cannot use (other sector sizes, FAT32, areas that overlap or do not
// fit) is kGeneralFailure.
Result<FatGeometry> fat_geometry(const Bpb& bpb);

// One copy of the FAT in memory. Entries are read and written as 12 or 16
// bits; the sectors touched since the last flush are remembered.
class FatTable {
  public:
    static constexpr std::uint32_t kFree = 0;
    FatTable(FatType type, std::uint32_t cluster_count, std::vector<std::uint8_t> bytes);

    std::uint32_t get(std::uint32_t cluster) const {
        const bool fat16 = type_ == FatType::kFat16;
        const std::size_t at = fat16 ? std::size_t{cluster} * 2 : std::size_t{cluster} * 3 / 2;
        if (at + 1 >= bytes_.size()) return end_mark();
        const std::uint32_t pair = bytes_[at] | std::uint32_t{bytes_[at + 1]} << 8;
        if (fat16) return pair;
        return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    }
    void set(std::uint32_t cluster, std::uint32_t value);

    std::uint32_t end_mark() const { return type_ == FatType::kFat12 ? 0xFFF : 0xFFFF; }
    std::uint32_t bad_mark() const { return type_ == FatType::kFat12 ? 0xFF7 : 0xFFF7; }
    bool is_end(std::uint32_t value) const {
        return value >= (type_ == FatType::kFat12 ? 0xFF8u : 0xFFF8u);
    }
    // A value that names a data cluster.
    bool is_link(std::uint32_t value) const { return value >= 2 && value <= cluster_count_ + 1; }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Sector indexes (within one copy) changed since clear_dirty().
    const std::vector<std::uint32_t>& dirty() const { return dirty_; }
    void clear_dirty();

  private:
    void touch(std::size_t byte_offset);

    FatType type_;
    std::uint32_t cluster_count_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint32_t> dirty_;
    std::vector<std::uint8_t> is_dirty_;  // by sector, for dirty_
};

// Bytes of one write laid end to end with others (a gathered write).
struct WritePiece {
    const std::uint8_t* data;
    std::size_t size;
};

// A 32-byte directory entry as stored.
struct RawEntry {
    std::array<std::uint8_t, kDirEntrySize> bytes{};

    static RawEntry from(const std::uint8_t* p);
    void store(std::uint8_t* p) const;

    bool is_end() const { return bytes[0] == 0x00; }
    bool is_deleted() const { return bytes[0] == 0xE5; }
    std::uint8_t attr() const { return bytes[11]; }
    // A long-name slot written by other systems (attribute 0Fh).
    bool is_long_name() const { return (bytes[11] & 0x3F) == 0x0F; }
    bool is_label() const { return !is_long_name() && (bytes[11] & 0x08) != 0; }
    bool is_directory() const { return (bytes[11] & 0x10) != 0; }
    // "." and "..".
    bool is_dot() const { return bytes[0] == '.'; }

    // The 11-character name with a stored 05h lead byte shown as E5h.
    std::string name11() const;
    bool has_name11(std::string_view name11) const;
    void set_name11(std::string_view name11);
    std::uint16_t time() const { return get16(22); }
    std::uint16_t date() const { return get16(24); }
    std::uint32_t first_cluster() const { return get16(26); }
    std::uint32_t size() const {
        return bytes[28] | bytes[29] << 8 | bytes[30] << 16 | std::uint32_t{bytes[31]} << 24;
    }
    void set_attr(std::uint8_t a) { bytes[11] = a; }
    void set_time(std::uint16_t t) { put16(22, t); }
    void set_date(std::uint16_t d) { put16(24, d); }
    void set_first_cluster(std::uint32_t c) { put16(26, static_cast<std::uint16_t>(c)); }
    void set_size(std::uint32_t s);

    std::uint16_t get16(std::size_t at) const {
        return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    void put16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
};

// The name a search shows for an 11-character name: base and extension
// without trailing blanks, joined by '.' unless the extension is blank.
std::string display_name(std::string_view name11);

// The checksum of an 8.3 name that long-name slots carry.
std::uint8_t long_name_checksum(std::string_view name11);

}  // namespace zefra::platform
