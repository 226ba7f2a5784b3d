// Which drive letters exist, asked of DOS once per run, and the list of hard
// disks that /DR without letters scans.
#pragma once

#include <array>
#include <string>

#include "platform/dos/dos.h"

namespace zefra {

class DriveProbe {
  public:
    explicit DriveProbe(platform::Dos& dos) : dos_(dos) {}

    // Whether a drive letter exists: the current drive does; another one
    // does when selecting it makes it current. The answers of the first call
    // are kept for the rest of the run.
    bool drive_exists(char letter);
    // The existing drives from C to Z, at most 10 letters.
    std::string list_hard_disks();

  private:
    void probe();

    platform::Dos& dos_;
    bool probed_ = false;
    std::array<bool, 26> exists_{};
};

}  // namespace zefra
