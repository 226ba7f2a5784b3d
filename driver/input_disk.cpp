/*
 * Tells image drives that a new disk has been put in after a prompt. source_disks_placed splits
 * the source specification at commas and collects the drive of each item into a set, so that a
 * drive named twice moves on only once. It then hands each drive to input_disk_changed, which
 * finds the drive's block device and moves it to its next input disk.
 */
#include "driver/input_disk.h"

#include <set>
#include <string_view>

#include "platform/ascii.h"
#include "select/dos_path.h"

namespace zefra {
namespace {

char named_drive(const platform::Dos& dos, std::string_view spec) {
    if (!spec.empty() && spec[0] == '@') spec.remove_prefix(1);
    if (spec.size() > 1 && spec[1] == ':') return platform::ascii_upper(spec[0]);
    return static_cast<char>('A' + dos.current_drive());
}

}  // namespace

bool input_disk_changed(platform::Dos& dos, char drive) {
    const int number = drive_number(platform::ascii_upper(drive));
    // A letter that maps to no drive gives a negative number, and nothing changes.
    if (number < 0) return false;
    platform::Result<platform::BlockDevice*> device = dos.block_device(number);
    // Host-directory drives have no disks to change.
    if (!device.ok()) return false;
    (*device)->next_input_disk();
    return true;
}

void source_disks_placed(platform::Dos& dos, const std::string& source_spec) {
    std::set<char> drives;
    std::string_view rest = source_spec;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        drives.insert(named_drive(dos, rest.substr(0, comma)));
        // A trailing comma leaves an empty rest and ends the loop, while "a:x,,b:y" passes an
        // empty item, which counts as the current drive.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    for (const char drive : drives) input_disk_changed(dos, drive);
}

}  // namespace zefra
