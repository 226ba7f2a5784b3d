// One drive behind a letter. The DOS machine parses and normalises DOS paths
// and hands each drive components below its root; a drive kind (host
// directory, disk image) implements the DOS services on them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/block_device.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/result.h"
#include "platform/drive_table.h"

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
    // A look at one exact name in `dir` (see Dos::look).
    virtual Result<FoundEntry> look(const DosPath& dir, const std::string& name,
                                    std::uint8_t attributes) {
        auto search = find_first(dir, name, attributes, SearchKind::kLook);
        if (!search.ok()) return search.error();
        return (*search)->next();
    }
    // The canonical names of an existing directory (for the current directory).
    virtual Result<DosPath> resolve_directory(const DosPath& dir) = 0;
    // `host_name`: the own name a copy carries over (see Dos); empty makes
    // the entry under its DOS name.
    virtual Status make_directory(const DosPath& path, std::string_view host_name = {}) = 0;
    virtual Status remove_directory(const DosPath& path) = 0;
    virtual Result<std::unique_ptr<File>> open(const DosPath& path, OpenMode mode,
                                               ShareMode share) = 0;
    virtual Result<std::unique_ptr<File>> create(const DosPath& path, std::uint8_t attr,
                                                 std::string_view host_name = {}) = 0;
    // Creates a file that must not exist yet: kFileExists when it does.
    virtual Result<std::unique_ptr<File>> create_new(const DosPath& path, std::uint8_t attr,
                                                     std::string_view host_name = {}) {
        if (get_attributes(path).ok()) return kFileExists;
        return create(path, attr, host_name);
    }
    virtual Result<std::uint8_t> get_attributes(const DosPath& path) = 0;
    virtual Status set_attributes(const DosPath& path, std::uint8_t attr) = 0;
    // Both paths on this drive.
    virtual Status rename(const DosPath& from, const DosPath& to,
                          std::string_view host_name = {}) = 0;
    virtual Status remove(const DosPath& path) = 0;
    // Puts `from` in the place of `to` (which may exist); drives that cannot
    // do it in one step remove the old file first.
    virtual Status replace(const DosPath& from, const DosPath& to,
                           std::string_view host_name = {}) {
        const Status gone = remove(to);
        if (!gone.ok() && gone.error() != kFileNotFound) return gone;
        return rename(from, to, host_name);
    }
    // See Dos::carried_name; `dir` names an existing directory.
    virtual Result<std::string> carried_name(const DosPath& dir, std::string_view host_name,
                                             const std::string& dos_name) = 0;
    // The own name of an existing entry; the root has none ("").
    virtual Result<std::string> host_name(const DosPath& path) = 0;
    // Host-directory drives: the target text of the link `path` and a new
    // link at `path` (taking the place of an existing non-directory entry).
    virtual Result<std::string> read_link(const DosPath& path) {
        (void)path;
        return kInvalidFunction;
    }
    virtual Status make_link(const DosPath& path, const std::string& target,
                             std::string_view host_name) {
        (void)path;
        (void)target;
        (void)host_name;
        return kInvalidFunction;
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
    // Another program holds the disk (an image it has locked).
    virtual bool in_use_elsewhere() const { return false; }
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
