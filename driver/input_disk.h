// Another disk put into a source drive at a prompt: a numbered image series
// moves on to its next number, an image without one is looked at afresh.
#pragma once

#include <string>

#include "platform/dos/dos.h"

namespace zefra {

// True when the drive has disks to change (an image drive).
bool input_disk_changed(platform::Dos& dos, char drive);

// After /WT's key: every drive the specifications name (the current drive
// for those that name none) has had its disk put in. Source drives are read,
// so a missing number leaves them empty; a target drive gets a fresh
// diskette, as a full target disk does.
void disks_placed(platform::Dos& dos, const std::string& source_spec,
                  const std::string& target_spec);

}  // namespace zefra
