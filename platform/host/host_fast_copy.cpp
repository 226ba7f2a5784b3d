#include "platform/host/host_fast_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/host/host_errors.h"
#include "platform/posix_io.h"

namespace zefra::platform {
namespace {

// The most one kernel call is asked to move; the kernel caps a call near
// 2 GiB anyway.
constexpr std::uint64_t kMostPerCall = std::uint64_t{1} << 30;

// One in-kernel move: bytes moved, or -1 when this way is not available or
// failed; the caller then goes on through memory.
ssize_t kernel_move(int source_fd, int target_fd, std::size_t size, bool& use_sendfile) {
    if (!use_sendfile) {
        const ssize_t n = retry_interrupted(
            [&] { return ::copy_file_range(source_fd, nullptr, target_fd, nullptr, size, 0); });
        if (n >= 0) return n;
        // Not offered between these files: sendfile may still be.
        use_sendfile = true;
    }
    return retry_interrupted([&] { return ::sendfile(target_fd, source_fd, nullptr, size); });
}

// Up to `size` bytes through memory, with the errors on their own side;
// false when the source ended or an error stopped it.
bool through_memory(int source_fd, int target_fd, char* buffer, std::size_t size,
                    File::Transfer& t) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n =
            retry_interrupted([&] { return ::read(source_fd, buffer + got, size - got); });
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
        const ssize_t n =
            retry_interrupted([&] { return ::write(target_fd, buffer + put, got - put); });
        if (n < 0) {
            t.write_error = errno == EIO ? kWriteFault : dos_error_from_errno(errno);
            break;
        }
        put += static_cast<std::size_t>(n);
    }
    t.written += put;
    return got == size && put == got;
}

// Straight through: the kernel first, memory where it cannot.
File::Transfer dense_copy(int source_fd, int target_fd, void* buffer, std::size_t buffer_size,
                          std::uint64_t size, std::optional<std::uint64_t> known_end) {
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
                // Short of what was asked, right at the end the source was
                // seen to have: the end, without a call to say so.
                if (t.read == known_end && t.read < size) break;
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

void add(File::Transfer& total, const File::Transfer& part) {
    total.read += part.read;
    total.written += part.written;
    total.read_error = part.read_error;
    total.write_error = part.write_error;
}

}  // namespace

bool holes_in(const struct stat& st) {
    return S_ISREG(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_blocks) * 512 < static_cast<std::uint64_t>(st.st_size);
}

bool has_holes(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && holes_in(st);
}

File::Transfer sparse_copy(
    int source_fd, int target_fd, std::uint64_t size,
    const std::function<File::Transfer(std::uint64_t length)>& data,
    const std::function<DosError(std::uint64_t start, std::uint64_t length)>& hole) {
    File::Transfer t;
    struct stat source {};
    struct stat target {};
    const off_t source_start = ::lseek(source_fd, 0, SEEK_CUR);
    const off_t target_start = ::lseek(target_fd, 0, SEEK_CUR);
    // No place to reckon holes from, or a target that writes only at its
    // end whatever its offset: straight through.
    const int target_flags = ::fcntl(target_fd, F_GETFL);
    if (source_start < 0 || target_start < 0 || target_flags < 0 || (target_flags & O_APPEND) ||
        ::fstat(source_fd, &source) != 0 || ::fstat(target_fd, &target) != 0)
        return data(size);
    const auto from = static_cast<std::uint64_t>(source_start);
    const auto to = static_cast<std::uint64_t>(target_start);
    const auto source_size = static_cast<std::uint64_t>(source.st_size);
    std::uint64_t end = from + std::min(size, source_size > from ? source_size - from : 0);
    auto target_size = static_cast<std::uint64_t>(target.st_size);
    const auto in_target = [&](std::uint64_t at) { return to + (at - from); };

    std::uint64_t at = from;
    while (at < end) {
        off_t next_data = ::lseek(source_fd, static_cast<off_t>(at), SEEK_DATA);
        if (next_data < 0 && errno != ENXIO) {
            // The file system cannot tell: the rest straight through.
            ::lseek(source_fd, static_cast<off_t>(at), SEEK_SET);
            ::lseek(target_fd, static_cast<off_t>(in_target(at)), SEEK_SET);
            add(t, data(end - at));
            return t;
        }
        if (next_data < 0) {
            // Nothing but hole to the file's end, which may have moved in.
            if (::fstat(source_fd, &source) == 0)
                end = std::max(at, std::min(end, static_cast<std::uint64_t>(source.st_size)));
            next_data = static_cast<off_t>(end);
        }
        const std::uint64_t stretch = std::min(static_cast<std::uint64_t>(next_data), end);
        if (stretch > at) {
            // A hole: the target is extended over it where it must be seen
            // now (a check reads it; or it ends the copy).
            const std::uint64_t hole_end = in_target(stretch);
            if ((hole || stretch == end) && target_size < hole_end) {
                if (::ftruncate(target_fd, static_cast<off_t>(hole_end)) != 0) {
                    t.write_error = errno == EIO ? kWriteFault : dos_error_from_errno(errno);
                    return t;
                }
                target_size = hole_end;
            }
            if (hole) {
                if (const DosError e = hole(in_target(at), stretch - at); e != kOk) {
                    t.write_error = e;
                    return t;
                }
            }
            t.read += static_cast<std::size_t>(stretch - at);
            t.written += static_cast<std::size_t>(stretch - at);
            at = stretch;
            if (at >= end) break;
        }
        // Data runs to the next hole; an answer that makes no progress (the
        // file changing under the copy) takes the rest as data.
        const off_t next_hole = ::lseek(source_fd, static_cast<off_t>(at), SEEK_HOLE);
        const std::uint64_t stop = next_hole <= static_cast<off_t>(at)
                                       ? end
                                       : std::min(static_cast<std::uint64_t>(next_hole), end);
        ::lseek(source_fd, static_cast<off_t>(at), SEEK_SET);
        ::lseek(target_fd, static_cast<off_t>(in_target(at)), SEEK_SET);
        const std::uint64_t length = stop - at;
        const File::Transfer part = data(length);
        add(t, part);
        at += part.read;
        target_size = std::max(target_size, in_target(at));
        if (part.read < length || part.written < part.read || part.read_error != kOk ||
            part.write_error != kOk)
            return t;
    }
    ::lseek(source_fd, static_cast<off_t>(at), SEEK_SET);
    ::lseek(target_fd, static_cast<off_t>(in_target(at)), SEEK_SET);
    return t;
}

File::Transfer host_copy(int source_fd, int target_fd, void* buffer, std::size_t buffer_size,
                         std::uint64_t size, bool source_holes,
                         std::optional<std::uint64_t> known_end) {
    if (!source_holes)
        return dense_copy(source_fd, target_fd, buffer, buffer_size, size, known_end);
    return sparse_copy(source_fd, target_fd, size, [&](std::uint64_t length) {
        return dense_copy(source_fd, target_fd, buffer, buffer_size, length, std::nullopt);
    });
}

}  // namespace zefra::platform
