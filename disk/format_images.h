// What a full format lays down, without any I/O: the parameter sets, the
// choice of set for a drive kind, the boot sector, the empty FAT and root
// directory, and the marking of bad tracks in the FAT.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dos/block_device.h"

namespace zefra {

// Drive kinds from the device type a drive reports.
enum class DisketteKind {
    k360,   // 360 KB 5.25-inch
    k1200,  // 1.2 MB 5.25-inch
    k720,   // 720 KB 3.5-inch
    k1440,  // 1.44 MB 3.5-inch
    k2880,  // 2.88 MB 3.5-inch
};

// The drive kind of a device type, or none for a device never formatted.
std::optional<DisketteKind> drive_kind_of_device(std::uint8_t device_type);

// One format parameter set: the BPB a format writes and its cylinders.
struct FormatSet {
    const char* name;  // "360 KB" ...
    platform::Bpb bpb;
    std::uint16_t cylinders;
};

// High density for 1.2 MB and 1.44 MB drives unless low density is forced.
bool high_density_for(DisketteKind kind, bool format_low);
// The set a drive kind is formatted with at a density.
const FormatSet& format_set_for(DisketteKind kind, bool high_density);

// The device parameter block of a full or quick format: special functions
// 5 (the BPB is the new default, all sectors of a track alike).
platform::DeviceParams format_params(const platform::DeviceParams& drive, const platform::Bpb& bpb,
                                     bool low_density);

// The 172 bytes from offset 62 of the boot sector: the boot program and
// its message.
const std::vector<std::uint8_t>& boot_program();
// A boot sector for the BPB with the given volume serial number.
std::vector<std::uint8_t> boot_sector(const platform::Bpb& bpb, std::uint32_t serial);
// One FAT copy: the media byte, FFh, FFh and zeros.
std::vector<std::uint8_t> empty_fat(const platform::Bpb& bpb);
// The root directory: every entry a 0 byte followed by 31 bytes of E5h.
std::vector<std::uint8_t> empty_root(const platform::Bpb& bpb);

// First sector of the data area.
std::uint32_t data_start(const platform::Bpb& bpb);
// Sectors of the data area.
std::uint32_t data_sectors(const platform::Bpb& bpb);

// Marks the clusters a failed track covers as bad (FF7h) in a 12-bit FAT
// image where they are still free, counting each newly marked one in
// `bad_clusters`. -1 when the track starts before the data area (the disk
// cannot be used), else 0.
int mark_bad_track(const platform::Bpb& bpb, int cylinder, int head, std::vector<std::uint8_t>& fat,
                   int& bad_clusters);

}  // namespace zefra
