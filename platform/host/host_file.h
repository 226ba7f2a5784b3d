// An open host file as a DOS handle: sharing modes as advisory locks, the
// verify flag's read-back, the archive bit on write, date and time set at
// close.
#pragma once

#include <sys/stat.h>

#include <memory>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/host/look_ahead.h"

namespace zefra::platform {

// How open_host_file treats a missing or existing file: open it as it is,
// make it or cut it to nothing (DOS's create), or make it only when it does
// not exist yet (kFileExists otherwise).
enum class HostCreate { kNo, kTruncate, kNew };

// A file a search has just looked at: what it is, and where it lies as a
// name in a directory the search holds open (-1: use the full path). For a
// file being made, only where it lies.
struct HostLook {
    struct stat st {};
    int dir_fd = -1;
    const char* name = nullptr;
};

// Opens the host file at `host_path`. A created file gets the attribute byte
// `attr`. A sharing conflict with another open handle is kSharingViolation.
// A file opened for reading is looked at (a directory is refused) unless
// `looked` already holds what it is. A file opened to be written counts
// each change it makes in `changes`, where given.
Result<std::unique_ptr<File>> open_host_file(const std::string& host_path, OpenMode mode,
                                             ShareMode share, HostCreate create, std::uint8_t attr,
                                             std::shared_ptr<const MachineFlags> flags,
                                             const HostLook* looked = nullptr,
                                             std::shared_ptr<ChangeCount> changes = nullptr);

}  // namespace zefra::platform
