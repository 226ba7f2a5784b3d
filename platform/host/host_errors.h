// Host errno values as the DOS error codes callers reason with.
#pragma once

#include "platform/dos/result.h"

namespace zefra::platform {

// `not_found` is what ENOENT means where it arose: kFileNotFound for the
// last component of a path, kPathNotFound for a directory on the way.
DosError dos_error_from_errno(int err, DosError not_found = kFileNotFound);

}  // namespace zefra::platform
