// The low-level services of a diskette drive that formatting and disk
// changes need: device parameters, track formatting, the access flag, the
// media ID, absolute sector read and write, and changing disks. Only image
// drives have them; every other drive is "not a diskette drive".
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/result.h"

namespace zefra::platform {

// A BIOS parameter block (the 25 bytes stored at offset 11 of a boot sector).
struct Bpb {
    std::uint16_t bytes_per_sector = 0;
    std::uint8_t sectors_per_cluster = 0;
    std::uint16_t reserved_sectors = 0;
    std::uint8_t fat_count = 0;
    std::uint16_t root_entries = 0;
    std::uint16_t total_sectors16 = 0;
    std::uint8_t media = 0;
    std::uint16_t sectors_per_fat = 0;
    std::uint16_t sectors_per_track = 0;
    std::uint16_t heads = 0;
    std::uint32_t hidden_sectors = 0;
    std::uint32_t total_sectors32 = 0;

    std::uint32_t total_sectors() const {
        return total_sectors16 != 0 ? total_sectors16 : total_sectors32;
    }
};

// Get/Set Device Parameters. Device types: 0 360 KB, 1 1.2 MB, 2 720 KB,
// 7 1.44 MB, 9 2.88 MB. Every sector is 512 bytes; the track layout is
// implied by the BPB.
struct DeviceParams {
    std::uint8_t special_functions = 0;
    std::uint8_t device_type = 0;
    std::uint16_t device_attributes = 0;
    std::uint16_t cylinders = 0;
    std::uint8_t media_type = 0;  // 1: a low-density format in a high-density drive
    Bpb bpb;
};

// What is in the drive.
enum class MediaState {
    kNoDisk,  // the image file is missing: every call is kNotReady
    kBlank,   // an unformatted diskette: sector reads fail until formatted
    kReady,
};

// Errors 19 to 31 (write-protected, not ready, CRC, sector not found, write
// and read faults, general failure) are the ones DOS sends through the
// critical-error handler; a retry repeats the call.
class BlockDevice {
  public:
    virtual ~BlockDevice() = default;

    virtual MediaState media_state() = 0;
    virtual bool write_protected() = 0;

    // The drive's parameters; the BPB is the format set last (the drive
    // kind's standard format until then).
    virtual Result<DeviceParams> get_device_params() = 0;
    // The BPB becomes the format that format_track lays down; a geometry
    // the drive cannot hold is kInvalidFunction.
    virtual Status set_device_params(const DeviceParams& params) = 0;
    // Lays down one track of the current format (its sectors read back as
    // F6h). A bad sector in it fails the call (kCrcError).
    virtual Status format_track(int head, int cylinder) = 0;
    virtual Status set_access_flag(bool allowed) = 0;
    // Serial number, label (11) and file-system type (8) in the boot
    // sector's extended fields; kInvalidData when the disk has none.
    virtual Status set_media_id(std::uint32_t serial, std::string_view label,
                                std::string_view fs_type) = 0;
    // Absolute sectors from 0 (the boot sector).
    virtual Status read_sectors(std::uint32_t first, std::uint32_t count, void* buffer) = 0;
    virtual Status write_sectors(std::uint32_t first, std::uint32_t count, const void* buffer) = 0;

    // "Insert the next disk": the next number of a numbered image series
    // (made blank when it does not exist yet); without a number field the
    // same as rescan().
    virtual Status next_disk() = 0;
    // The same for a disk that is only read: a number with no image leaves
    // the drive empty (not ready) rather than holding a fresh diskette.
    virtual Status next_input_disk() = 0;
    // Looks at the image file afresh (the user swapped it).
    virtual Status rescan() = 0;
    // The current disk number of a numbered series; 0 without one.
    virtual int disk_number() const = 0;
};

}  // namespace zefra::platform
