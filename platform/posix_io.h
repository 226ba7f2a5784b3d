// System calls that a signal may interrupt, made again until one is not.
// The platform's reads and writes go through these, so an interrupted
// call is never taken for an error or an end of file.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace zefra::platform {

// The call's result once it did not fail with EINTR.
template <typename Call>
auto retry_interrupted(Call call) {
    for (;;) {
        auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

// Writes every byte: true, or false with errno set by the failing call.
inline bool write_fully(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = retry_interrupted([&] { return ::write(fd, bytes, size); });
        if (n < 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads `size` bytes at `offset`: the count read (short only at the end of
// the file), or -1 with errno set.
inline ssize_t pread_fully(int fd, void* buffer, std::size_t size, off_t offset) {
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = retry_interrupted([&] {
            return ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        });
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Writes `size` bytes at `offset`: true, or false with errno set (EIO when
// the file took no more).
inline bool pwrite_fully(int fd, const void* data, std::size_t size, off_t offset) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = retry_interrupted([&] {
            return ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        });
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace zefra::platform
