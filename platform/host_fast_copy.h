// Moving file data between two host files inside the kernel
// (copy_file_range, then sendfile), so it never passes through the program.
// Used by host files' File::copy_from and File::copy_many overrides.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

namespace zefra::platform {

// Copies up to `size` bytes from `source_fd`'s offset to `target_fd`'s offset,
// advancing both; fewer only where the source ends or an error stops it.
// Where the kernel cannot do it (other file systems, an appending
// descriptor, old kernels) or fails part-way, the rest goes through `buffer`
// (`buffer_size` bytes) with plain reads and writes, so errors are reported
// on the side that failed, as File::copy_from reports them.
File::Transfer host_copy(int source_fd, int target_fd, void* buffer, std::size_t buffer_size,
                         std::uint64_t size);

// One chunk: `buffer` holds `size` bytes.
inline File::Transfer host_copy_chunk(int source_fd, int target_fd, void* buffer,
                                      std::size_t size) {
    return host_copy(source_fd, target_fd, buffer, size, size);
}

}  // namespace zefra::platform
