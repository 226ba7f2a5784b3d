// The DOS verify flag as the run uses it: /V and the menus switch it on, the
// run ending puts back what was found, so the user's setting survives.
#pragma once

#include <functional>
#include <optional>

namespace zefra {

class DosVerify {
  public:
    DosVerify(std::function<bool()> get, std::function<void(bool)> set)
        : get_(std::move(get)), set_(std::move(set)) {}

    enum Mode { kOff = 0, kOn = 1, kQuery = 2, kRestore = 3 };
    // The first call of any mode remembers the state it finds. Returns 0,
    // the current state (0 or 1) for kQuery, or -1 for an unknown mode.
    int set_dos_verify(int mode);

  private:
    std::function<bool()> get_;
    std::function<void(bool)> set_;
    std::optional<bool> found_;
};

}  // namespace zefra
