// How much room a drive has, from the DOS free-space call. Sizes are 64-bit:
// host disks pass 4 GiB.
#pragma once

#include <cstdint>

#include "console/messages.h"
#include "platform/dos/dos.h"

namespace zefra {

// Free bytes of a drive given as a letter ('A'..'Z'; any value above 26 is a
// letter) or a number (1 = A:, 0 = the current drive). A drive DOS rejects
// has 0 free bytes.
std::uint64_t drive_free_bytes(const platform::Dos& dos, int drive);

// Total, used and free bytes of a drive by 0-based index (0 = A:). A drive
// DOS rejects prints "Error in getdfree() call.  Drive = %d\n" to standard
// output and has all three counts 0.
void drive_space(const platform::Dos& dos, Console& console, int index, std::uint64_t& total,
                 std::uint64_t& used, std::uint64_t& free);

}  // namespace zefra
