// One drive behind a letter. The DOS machine parses and normalises DOS paths
// and hands each drive components below its root; a drive kind (host
// directory, disk image) implements the DOS services on them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/block_device.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/drive_table.h"
#include "platform/result.h"

namespace zefra::platform {

// Settings of the machine that drives and open files consult while working.
struct MachineFlags {
    bool verify = false;  // read back every write (DOS verify flag)
};

// A canonical path: components as this drive names them (8.3 names or
// aliases), and for host drives the host path with links resolved, which
// the machine maps back onto whichever drive holds it.
struct TrueName {
    DosPath path;
    std::optional<std::string> resolved_host_path;
};

class Drive {
  public:
    virtual ~Drive() = default;
    virtual DriveKind kind() const = 0;

    // `dir` names a directory; `pattern` is the last component of the spec
    // (may hold wildcards; "" when the spec ended in '\').
    virtual Result<std::unique_ptr<DirSearch>> find_first(const DosPath& dir,
                                                          const std::string& pattern,
                                                          std::uint8_t attributes,
                                                          SearchKind kind) = 0;
    // The canonical names of an existing directory (for the current directory).
    virtual Result<DosPath> resolve_directory(const DosPath& dir) = 0;
    virtual Status make_directory(const DosPath& path) = 0;
    virtual Status remove_directory(const DosPath& path) = 0;
    virtual Result<std::unique_ptr<File>> open(const DosPath& path, OpenMode mode,
                                               ShareMode share) = 0;
    virtual Result<std::unique_ptr<File>> create(const DosPath& path, std::uint8_t attr) = 0;
    // Creates a file that must not exist yet: kFileExists when it does.
    virtual Result<std::unique_ptr<File>> create_new(const DosPath& path, std::uint8_t attr) {
        if (get_attributes(path).ok()) return kFileExists;
        return create(path, attr);
    }
    virtual Result<std::uint8_t> get_attributes(const DosPath& path) = 0;
    virtual Status set_attributes(const DosPath& path, std::uint8_t attr) = 0;
    // Both paths on this drive.
    virtual Status rename(const DosPath& from, const DosPath& to) = 0;
    virtual Status remove(const DosPath& path) = 0;
    // Puts `from` in the place of `to` (which may exist); drives that cannot
    // do it in one step remove the old file first.
    virtual Status replace(const DosPath& from, const DosPath& to) {
        const Status gone = remove(to);
        if (!gone.ok() && gone.error() != kFileNotFound) return gone;
        return rename(from, to);
    }
    virtual Result<TrueName> true_name(const DosPath& path) = 0;
    virtual Result<DiskSpace> disk_space() = 0;

    // Host-directory drives only: the host directory of the root, and the
    // DOS names of a host path below it ("docs/a.txt" -> {"DOCS", "A.TXT"}).
    virtual std::optional<std::string> host_root() const { return std::nullopt; }
    virtual DosPath dos_path_of_host(const std::string& relative) {
        (void)relative;
        return {};
    }

    // Diskette drives only: formatting and disk changes.
    virtual BlockDevice* block_device() { return nullptr; }
    // The disk may have changed: look at it afresh at the next use.
    virtual void disk_reset() {}
    // Writes out what the drive holds back (an image drive's write-behind).
    virtual Status commit() { return {}; }
    virtual bool holds_changes() const { return false; }
};

std::unique_ptr<Drive> make_host_drive(const std::string& host_root,
                                       std::shared_ptr<const MachineFlags> flags);

// The image-drive hook: builds the drive for an image entry of the drive
// table. Defined in drive_image.cpp; until the FAT image drive lives there,
// it gives a drive that answers kNotReady to everything.
std::unique_ptr<Drive> make_image_drive(const DriveConfig& config,
                                        std::shared_ptr<const MachineFlags> flags);

}  // namespace zefra::platform
