// An open host file as a DOS handle: sharing modes as advisory locks, the
// verify flag's read-back, the archive bit on write, date and time set at
// close.
#pragma once

#include <memory>

#include "platform/dos.h"
#include "platform/drive.h"

namespace zefra::platform {

// Opens the host file at `host_path` (which must exist unless `create`).
// `create` truncates or makes it, as DOS's create does. A sharing conflict
// with another open handle is kSharingViolation.
Result<std::unique_ptr<File>> open_host_file(const std::string& host_path, OpenMode mode,
                                             ShareMode share, bool create,
                                             std::shared_ptr<const MachineFlags> flags);

}  // namespace zefra::platform
