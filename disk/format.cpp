#include "disk/format.h"

#include <algorithm>
#include <optional>

#include "disk/format_images.h"
#include "platform/ascii.h"
#include "platform/fat/fat_layout.h"
#include "platform/system.h"

namespace zefra {
namespace {

constexpr int kMinimumDos = 320;  // generic IOCTL for block devices
constexpr int kMediaIdDos = 400;  // access flag and media ID

// An absolute disk read or write that failed, as a format result.
FormatResult disk_io_result(platform::DosError error) {
    if (error == platform::kWriteProtected) return FormatResult::kWriteProtected;
    if (error == platform::kNotReady) return FormatResult::kNotReady;
    return FormatResult::kUnusable;
}

// A boot sector worth trusting: a jump and a printable maker name.
bool valid_boot_sector(const std::vector<std::uint8_t>& sector) {
    if (sector[0] != 0xEB && sector[0] != 0xE9) return false;
    return std::all_of(sector.begin() + 3, sector.begin() + 11,
                       [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// Whether a disk's boot sector and the start of each FAT copy check out: a
// disk whose format was cut short, or whose system area is damaged, is as
// good as unformatted.
bool sound_system_area(platform::BlockDevice& device) {
    std::vector<std::uint8_t> sector(platform::kSectorSize);
    if (!device.read_sectors(0, 1, sector.data()).ok() || !valid_boot_sector(sector)) return false;
    const platform::Bpb bpb = platform::read_bpb(sector.data());
    const platform::Result<platform::FatGeometry> shape = platform::fat_geometry(bpb);
    if (!shape.ok()) return false;
    // Each copy opens with the media byte and two 0xFF bytes (FAT16's
    // fourth byte may carry the dirty flag).
    for (std::uint32_t k = 0; k < shape->fat_count; ++k) {
        if (!device.read_sectors(shape->fat_start + k * shape->fat_sectors, 1, sector.data()).ok())
            return false;
        if (sector[0] != bpb.media) return false;
        if (sector[1] != 0xFF || sector[2] != 0xFF) return false;
    }
    return true;
}

// Sets the saved device parameters back whatever the outcome.
class RestoreParams {
  public:
    RestoreParams(platform::BlockDevice& device, platform::DeviceParams saved)
        : device_(device), saved_(saved) {
        saved_.special_functions = 4;
    }
    ~RestoreParams() { device_.set_device_params(saved_); }
    RestoreParams(const RestoreParams&) = delete;
    RestoreParams& operator=(const RestoreParams&) = delete;

  private:
    platform::BlockDevice& device_;
    platform::DeviceParams saved_;
};

// The root directory of a quick format: empty but for the disk's volume
// label, which stays as the first entry.
std::vector<std::uint8_t> quick_root(const std::vector<std::uint8_t>& old_root, std::size_t size) {
    platform::Bpb shape;
    shape.root_entries = static_cast<std::uint16_t>(size / 32);
    std::vector<std::uint8_t> root = empty_root(shape);
    for (std::size_t at = 0; at + 32 <= old_root.size(); at += 32) {
        const platform::RawEntry entry = platform::RawEntry::from(&old_root[at]);
        if (entry.is_end()) break;
        if (entry.is_deleted() || !entry.is_label()) continue;
        if (root.size() >= 32) entry.store(root.data());
        break;
    }
    return root;
}

}  // namespace

DiskFormatter::DiskFormatter(platform::Dos& dos, Console& console, const CopyOptions& options)
    : prompts(console_prompts(console)), dos_(dos), console_(console), options_(options) {}

void DiskFormatter::record_target_drive(char letter) {
    target_drive_ = platform::ascii_upper(letter);
}

platform::BlockDevice* DiskFormatter::device_of(char letter) {
    const char drive = platform::ascii_upper(letter);
    if (drive < 'A' || drive > 'Z') return nullptr;
    platform::Result<platform::BlockDevice*> device = dos_.block_device(drive - 'A');
    return device.ok() ? *device : nullptr;
}

FormatResult DiskFormatter::get_drive_kind(char letter, platform::DeviceParams& params,
                                           DisketteKind& kind) {
    if (dos_.version() < kMinimumDos) return FormatResult::kOldDos;
    platform::BlockDevice* device = device_of(letter);
    if (device == nullptr) return FormatResult::kNotFormattable;
    platform::Result<platform::DeviceParams> got = device->get_device_params();
    if (!got.ok()) return FormatResult::kNotFormattable;
    params = *got;
    params.special_functions = 0;
    const std::optional<DisketteKind> of_device = drive_kind_of_device(params.device_type);
    if (!of_device) return FormatResult::kNotFormattable;
    kind = *of_device;
    return FormatResult::kDone;
}

FormatResult DiskFormatter::disk_is_formatted(char letter, bool& formatted) {
    platform::DeviceParams params;
    DisketteKind kind{};
    if (const FormatResult found = get_drive_kind(letter, params, kind);
        found != FormatResult::kDone)
        return found;
    // A disk another program holds is no disk to format: the file system's
    // calls meet it as a drive not ready, and the user is asked there.
    formatted = sound_system_area(*device_of(letter)) ||
                dos_.in_use_elsewhere(platform::ascii_upper(letter) - 'A');
    return FormatResult::kDone;
}

FormatResult DiskFormatter::FormatDisk(char letter, bool high_density, const Progress& progress,
                                       int& total, int& flawed) {
    total = 0;
    flawed = 0;
    int bad_clusters = 0;
    platform::DeviceParams saved;
    DisketteKind kind{};
    if (const FormatResult found = get_drive_kind(letter, saved, kind);
        found != FormatResult::kDone)
        return found;
    platform::BlockDevice& device = *device_of(letter);

    const FormatSet& set = format_set_for(kind, high_density);
    const platform::Bpb& bpb = set.bpb;
    const platform::DeviceParams params = format_params(saved, bpb, !high_density);
    if (!device.set_device_params(params).ok()) return FormatResult::kNotFormattable;
    RestoreParams restore(device, saved);

    std::vector<std::uint8_t> fat = empty_fat(bpb);
    const std::vector<std::uint8_t> root = empty_root(bpb);
    const int version = dos_.version();
    if (version >= kMediaIdDos) device.set_access_flag(true);

    FormatResult result = FormatResult::kDone;
    for (int cylinder = 0; cylinder < params.cylinders && result == FormatResult::kDone;
         ++cylinder) {
        if (progress) progress(cylinder, params.cylinders);
        for (int head = 0; head < bpb.heads && result == FormatResult::kDone; ++head) {
            const platform::Status formatted = device.format_track(head, cylinder);
            if (formatted.ok()) continue;
            if (formatted.error() == platform::kWriteProtected) {
                result = FormatResult::kWriteProtected;
            } else if (formatted.error() == platform::kNotReady) {
                result = FormatResult::kNotReady;
            } else if (mark_bad_track(bpb, cylinder, head, fat, bad_clusters) != 0) {
                result = FormatResult::kUnusable;
            }
        }
    }
    if (result != FormatResult::kDone) return result;

    // The boot sector goes last: a format cut short leaves a disk that
    // plainly is not formatted, never one whose boot sector promises FATs
    // and a root that are not there.
    const auto serial = static_cast<std::uint32_t>(platform::calendar_time());
    const std::vector<std::uint8_t> boot = boot_sector(bpb, serial);
    platform::Status wrote;
    for (unsigned k = 0; wrote.ok() && k < bpb.fat_count; ++k) {
        wrote = device.write_sectors(bpb.reserved_sectors + k * bpb.sectors_per_fat,
                                     bpb.sectors_per_fat, fat.data());
    }
    if (wrote.ok()) {
        const std::uint32_t root_start =
            bpb.reserved_sectors + std::uint32_t{bpb.fat_count} * bpb.sectors_per_fat;
        wrote = device.write_sectors(root_start, (bpb.root_entries + 15) / 16, root.data());
    }
    if (wrote.ok()) wrote = device.write_sectors(0, 1, boot.data());
    if (!wrote.ok()) return disk_io_result(wrote.error());

    total = static_cast<int>(data_sectors(bpb));
    flawed = bpb.sectors_per_cluster * bad_clusters;
    if (version >= kMediaIdDos) device.set_media_id(serial, "NO NAME    ", "FAT12   ");
    return bad_clusters > 0 ? FormatResult::kFlawed : FormatResult::kDone;
}

FormatResult DiskFormatter::quick_format_disk(char letter, int& total, int& flawed) {
    total = 0;
    flawed = 0;
    platform::DeviceParams saved;
    DisketteKind kind{};
    if (const FormatResult found = get_drive_kind(letter, saved, kind);
        found != FormatResult::kDone)
        return found;
    platform::BlockDevice& device = *device_of(letter);

    std::vector<std::uint8_t> boot(platform::kSectorSize);
    if (const platform::Status read = device.read_sectors(0, 1, boot.data()); !read.ok()) {
        return disk_io_result(read.error());
    }
    if (!valid_boot_sector(boot)) return FormatResult::kUnusable;
    const platform::Bpb bpb = platform::read_bpb(boot.data());
    // The disk's own BPB decides where things are; one that does not add up
    // is no valid boot sector.
    platform::Result<platform::FatGeometry> shape = platform::fat_geometry(bpb);
    if (!shape.ok()) return FormatResult::kUnusable;
    const platform::FatGeometry& g = *shape;

    if (!device.set_device_params(format_params(saved, bpb, false)).ok()) {
        return FormatResult::kNotFormattable;
    }
    FormatResult result = FormatResult::kDone;
    int bad_clusters = 0;
    {
        RestoreParams restore(device, saved);
        std::vector<std::uint8_t> fat_bytes(std::size_t{g.fat_sectors} * platform::kSectorSize);
        std::vector<std::uint8_t> old_root(std::size_t{g.root_sectors} * platform::kSectorSize);
        platform::Status io = device.read_sectors(g.fat_start, g.fat_sectors, fat_bytes.data());
        if (io.ok()) io = device.read_sectors(g.root_start, g.root_sectors, old_root.data());
        if (!io.ok()) return disk_io_result(io.error());

        platform::FatTable fat(g.type, g.cluster_count, std::move(fat_bytes));
        for (std::uint32_t cluster = 2; cluster <= g.max_cluster(); ++cluster) {
            if (fat.get(cluster) == fat.bad_mark()) {
                ++bad_clusters;
            } else {
                fat.set(cluster, platform::FatTable::kFree);
            }
        }
        // A FAT copy that could not be written is the result: the disk is
        // not empty as promised.
        for (std::uint32_t k = 0; io.ok() && k < g.fat_count; ++k) {
            io = device.write_sectors(g.fat_start + k * g.fat_sectors, g.fat_sectors,
                                      fat.bytes().data());
        }
        if (io.ok()) {
            const std::vector<std::uint8_t> root = quick_root(old_root, old_root.size());
            io = device.write_sectors(g.root_start, g.root_sectors, root.data());
        }
        if (!io.ok()) result = disk_io_result(io.error());
    }
    device.read_sectors(0, 1, boot.data());
    if (result != FormatResult::kDone) return result;
    total = static_cast<int>(data_sectors(bpb));
    flawed = static_cast<int>(g.sectors_per_cluster) * bad_clusters;
    return bad_clusters > 0 ? FormatResult::kFlawed : FormatResult::kDone;
}

void DiskFormatter::format_progress(int cylinder, int cylinders) {
    if (options_.display_mode == DisplayMode::kWindows) {
        // Standard output is held while the run screen is up: the line
        // goes to the message window or nowhere.
        if (!window_progress) return;
        window_progress(
            format_text("            Formatting cylinder %3d of %3d ", cylinder, cylinders));
        return;
    }
    // A pipe or a file keeps every line: one each ten cylinders, no returns.
    if (!platform::stdout_is_terminal()) {
        if (cylinder > 0 && cylinder % 10 == 0)
            console_.printf("  %3d cylinders of %3d formatted\n", cylinder, cylinders);
        return;
    }
    console_.printf("  %3d cylinders of %3d formatted\r", cylinder, cylinders);
}

}  // namespace zefra
