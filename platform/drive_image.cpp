// Placeholder for the disk-image drive: every operation reports the drive as
// not ready (an empty diskette drive) until the FAT image drive replaces
// this file behind make_image_drive.
#include "platform/drive.h"

namespace zefra::platform {
namespace {

// Every service except kind() returns kNotReady, like an empty diskette drive. The base defaults
// for host_root, block_device, commit and holds_changes still apply.
class NotReadyDrive final : public Drive {
  public:
    DriveKind kind() const override { return DriveKind::kImage; }
    Result<std::unique_ptr<DirSearch>> find_first(const DosPath&, const std::string&, std::uint8_t,
                                                  SearchKind) override {
        return kNotReady;
    }
    Result<DosPath> resolve_directory(const DosPath&) override { return kNotReady; }
    Status make_directory(const DosPath&) override { return kNotReady; }
    Status remove_directory(const DosPath&) override { return kNotReady; }
    Result<std::unique_ptr<File>> open(const DosPath&, OpenMode, ShareMode) override {
        return kNotReady;
    }
    Result<std::unique_ptr<File>> create(const DosPath&, std::uint8_t) override {
        return kNotReady;
    }
    Result<std::uint8_t> get_attributes(const DosPath&) override { return kNotReady; }
    Status set_attributes(const DosPath&, std::uint8_t) override { return kNotReady; }
    Status rename(const DosPath&, const DosPath&) override { return kNotReady; }
    Status remove(const DosPath&) override { return kNotReady; }
    // Overridden so the base version's remove-then-rename never runs; one kNotReady answers the
    // whole call.
    Status replace(const DosPath&, const DosPath&) override { return kNotReady; }
    Result<TrueName> true_name(const DosPath&) override { return kNotReady; }
    Result<DiskSpace> disk_space() override { return kNotReady; }
};

}  // namespace

// The table entry and machine flags are ignored; each call makes a new drive that holds no state.
std::unique_ptr<Drive> make_image_drive(const DriveConfig&, std::shared_ptr<const MachineFlags>) {
    return std::make_unique<NotReadyDrive>();
}

}  // namespace zefra::platform
