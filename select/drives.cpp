/*
 * Finds which drive letters exist by making each one current in turn, and keeps the 26 answers
 * after the first question. list_hard_disks reads the letters from C onward out of those answers.
 */
#include "select/drives.h"

#include "select/dos_path.h"

namespace zefra {

// Drive lists hold at most this many letters.
constexpr std::size_t kMaxHardDisks = 10;

void DriveProbe::probe() {
    probed_ = true;
    const int previous = dos_.current_drive();
    for (int drive = 0; drive < 26; ++drive) {
        if (drive == previous) {
            exists_[drive] = true;
            continue;
        }
        exists_[drive] = dos_.set_current_drive(drive).ok() && dos_.current_drive() == drive;
    }
    // Selects the drive that was current before the probe again, so probing leaves the current
    // drive unchanged.
    dos_.set_current_drive(previous);
}

bool DriveProbe::drive_exists(char letter) {
    const int drive = drive_number(letter);
    if (drive < 0) return false;
    if (!probed_) probe();
    return exists_[drive];
}

std::string DriveProbe::list_hard_disks() {
    std::string list;
    for (char letter = 'C'; letter <= 'Z' && list.size() < kMaxHardDisks; ++letter) {
        if (drive_exists(letter)) list += letter;
    }
    return list;
}

}  // namespace zefra
