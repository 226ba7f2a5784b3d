/*
 * Turns a drive letter or number into the 0-based index the DOS free-space call takes and returns
 * that call's counts, with zeros when DOS rejects the drive.
 */
#include "disk/free_space.h"

#include "platform/ascii.h"

namespace zefra {

std::uint64_t drive_free_bytes(const platform::Dos& dos, int drive) {
    if (drive > 26) {
        drive = platform::ascii_upper(drive);
        // E.g. 'c' becomes 'C' (0x43), then 3, the number of C:.
        drive -= 0x40;
    }
    const int index = drive == 0 ? dos.current_drive() : drive - 1;
    const platform::Result<platform::DiskSpace> space = dos.disk_space(index);
    return space.ok() ? space->free_bytes : 0;
}

void drive_space(const platform::Dos& dos, Console& console, int index, std::uint64_t& total,
                 std::uint64_t& used, std::uint64_t& free) {
    const platform::Result<platform::DiskSpace> space = dos.disk_space(index);
    if (!space.ok()) {
        console.printf("Error in getdfree() call.  Drive = %d\n", index);
        total = used = free = 0;
        return;
    }
    total = space->total_bytes;
    free = space->free_bytes;
    // Keeps used from wrapping when free exceeds total.
    used = total >= free ? total - free : 0;
}

}  // namespace zefra
