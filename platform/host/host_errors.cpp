/*
 * Turns a host errno into the DOS error code callers use: ENOENT becomes the caller's `not_found`,
 * other listed values come from a fixed table, and anything else becomes a general failure.
 */
#include "platform/host/host_errors.h"

#include <cerrno>

namespace zefra::platform {

DosError dos_error_from_errno(int err, DosError not_found) {
    struct Mapping {
        int err;
        DosError dos;
    };
    // Searched front to back, first match wins; EAGAIN and EWOULDBLOCK may share one value, which
    // is harmless since both give kSharingViolation.
    static constexpr Mapping kTable[] = {
        {ENOTDIR, kPathNotFound},
        {ENAMETOOLONG, kPathNotFound},
        {ELOOP, kPathNotFound},
        {EACCES, kAccessDenied},
        {EPERM, kAccessDenied},
        {EISDIR, kAccessDenied},
        {ENOTEMPTY, kAccessDenied},
        {EEXIST, kFileExists},
        {EROFS, kWriteProtected},
        {EIO, kGeneralFailure},
        {ENOSPC, kDiskFull},
        {EDQUOT, kDiskFull},
        {EFBIG, kDiskFull},
        {EBUSY, kSharingViolation},
        {EAGAIN, kSharingViolation},
        {EWOULDBLOCK, kSharingViolation},
        {EMFILE, kTooManyOpenFiles},
        {ENFILE, kTooManyOpenFiles},
        {ENOMEM, kInsufficientMemory},
        {EXDEV, kNotSameDevice},
        {EBADF, kInvalidHandle},
        {ENXIO, kNotReady},
        {ENODEV, kNotReady},
        {ENOMEDIUM, kNotReady},
        {EINVAL, kInvalidFunction},
        {ESPIPE, kSeekError},
        {ETXTBSY, kAccessDenied},
    };
    // ENOENT is kept out of the table because its DOS meaning depends on which path component was
    // missing.
    if (err == ENOENT) return not_found;
    for (const Mapping& m : kTable) {
        if (m.err == err) return m.dos;
    }
    // Any errno not listed, zero included, lands here.
    return kGeneralFailure;
}

}  // namespace zefra::platform
