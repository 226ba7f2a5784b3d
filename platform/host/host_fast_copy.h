// Moving file data between two host files inside the kernel
// (copy_file_range, then sendfile), so it never passes through the program,
// and keeping a sparse source's holes as holes in the target, as cp does.
// Used by host files' File::copy_from and File::copy_many overrides.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/dos/dos.h"

namespace zefra::platform {

// Whether a file has holes worth keeping: fewer blocks than its size needs.
// A file without is copied straight through, with no look for holes.
bool has_holes(int fd);
bool holes_in(const struct stat& st);

// Copies up to `size` bytes from `source_fd`'s offset to `target_fd`'s
// offset, advancing both, keeping the source's holes: each stretch of data
// goes through `data` (both offsets placed at it; it answers as
// File::copy_many does), each hole is passed over and the target extended
// to cover it, and the target's size is set at the end. `hole`, when given,
// is told of each hole as it lies in the target once it is there (a verify
// reads it back); an error it answers stops the copy as a write error.
// Holes count as read and written.
File::Transfer sparse_copy(
    int source_fd, int target_fd, std::uint64_t size,
    const std::function<File::Transfer(std::uint64_t length)>& data,
    const std::function<DosError(std::uint64_t start, std::uint64_t length)>& hole = {});

// Copies up to `size` bytes from `source_fd`'s offset to `target_fd`'s offset,
// advancing both; fewer only where the source ends or an error stops it.
// Where the kernel cannot do it (other file systems, an appending
// descriptor, old kernels) or fails part-way, the rest goes through `buffer`
// (`buffer_size` bytes) with plain reads and writes, so errors are reported
// on the side that failed, as File::copy_from reports them. A source with
// holes (`source_holes`, as has_holes tells) keeps them (sparse_copy).
// `known_end`: the bytes the source held from its offset when it was opened
// and looked at; a move short of `size` that ends there is taken as the end.
File::Transfer host_copy(int source_fd, int target_fd, void* buffer, std::size_t buffer_size,
                         std::uint64_t size, bool source_holes,
                         std::optional<std::uint64_t> known_end = std::nullopt);
inline File::Transfer host_copy(int source_fd, int target_fd, void* buffer, std::size_t buffer_size,
                                std::uint64_t size) {
    return host_copy(source_fd, target_fd, buffer, buffer_size, size, has_holes(source_fd));
}

// One chunk: `buffer` holds `size` bytes.
inline File::Transfer host_copy_chunk(int source_fd, int target_fd, void* buffer,
                                      std::size_t size) {
    return host_copy(source_fd, target_fd, buffer, size, size);
}

}  // namespace zefra::platform
