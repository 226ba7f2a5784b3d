// Moving one chunk of a file copy between two host files inside the kernel
// (copy_file_range, then sendfile), so the data never passes through the
// program. Used by host files' File::copy_from override.
#pragma once

#include <cstddef>

#include "platform/dos.h"

namespace zefra::platform {

// Copies up to `size` bytes from `source_fd`'s offset to `target_fd`'s offset,
// advancing both. Where the kernel cannot do it (other file systems, an
// appending descriptor, old kernels) or fails part-way, the rest of the chunk
// goes through `buffer` with plain reads and writes, so errors are reported
// on the side that failed, as File::copy_from reports them.
File::Transfer host_copy_chunk(int source_fd, int target_fd, void* buffer, std::size_t size);

}  // namespace zefra::platform
