#include "platform/host_fast_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host_errors.h"

namespace zefra::platform {
namespace {

// The most one kernel call is asked to move; the kernel caps a call near
// 2 GiB anyway.
constexpr std::uint64_t kMostPerCall = std::uint64_t{1} << 30;

// One in-kernel move: bytes moved, or -1 when this way is not available or
// failed; the caller then goes on through memory.
ssize_t kernel_move(int source_fd, int target_fd, std::size_t size, bool& use_sendfile) {
    for (;;) {
        ssize_t n = -1;
        if (!use_sendfile) {
            n = ::copy_file_range(source_fd, nullptr, target_fd, nullptr, size, 0);
            if (n < 0 && errno != EINTR) {
                // Not offered between these files: sendfile may still be.
                use_sendfile = true;
                continue;
            }
        } else {
            n = ::sendfile(target_fd, source_fd, nullptr, size);
        }
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

// Up to `size` bytes through memory, with the errors on their own side;
// false when the source ended or an error stopped it.
bool through_memory(int source_fd, int target_fd, char* buffer, std::size_t size,
                    File::Transfer& t) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(source_fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            t.read_error = errno == EIO ? kReadFault : dos_error_from_errno(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    t.read += got;
    std::size_t put = 0;
    while (put < got) {
        const ssize_t n = ::write(target_fd, buffer + put, got - put);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            t.write_error = errno == EIO ? kWriteFault : dos_error_from_errno(errno);
            break;
        }
        put += static_cast<std::size_t>(n);
    }
    t.written += put;
    return got == size && put == got;
}

}  // namespace

File::Transfer host_copy(int source_fd, int target_fd, void* buffer, std::size_t buffer_size,
                         std::uint64_t size) {
    File::Transfer t;
    bool use_sendfile = false;
    bool in_kernel = true;
    // A long run through the source: the host may read further ahead.
    if (size > buffer_size) ::posix_fadvise(source_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    while (t.read < size) {
        const std::uint64_t left = size - t.read;
        if (in_kernel) {
            const ssize_t n =
                kernel_move(source_fd, target_fd,
                            static_cast<std::size_t>(std::min(left, kMostPerCall)), use_sendfile);
            if (n > 0) {
                t.read += static_cast<std::size_t>(n);
                t.written += static_cast<std::size_t>(n);
                continue;
            }
            // 0 after data moved is the end. A first 0 is taken as the end
            // only once a plain read agrees: some file systems answer 0 for
            // data they cannot move in the kernel.
            if (n == 0 && t.read > 0) break;
            in_kernel = false;
        }
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_size));
        if (!through_memory(source_fd, target_fd, static_cast<char*>(buffer), step, t)) break;
    }
    return t;
}

}  // namespace zefra::platform
