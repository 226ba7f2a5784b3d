// Another disk put into a source drive at a prompt: a numbered image series
// moves on to its next number, an image without one is looked at afresh.
#pragma once

#include <string>

#include "platform/dos/dos.h"

namespace zefra {

// True when the drive has disks to change (an image drive).
bool input_disk_changed(platform::Dos& dos, char drive);

// After /WT's key: every source drive the specification names (the current
// drive for an item that names none) has had its disk put in. Target disks
// are left alone: a numbered target series would lose its first disk.
void source_disks_placed(platform::Dos& dos, const std::string& source_spec);

}  // namespace zefra
