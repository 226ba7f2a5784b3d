/*
 * Drives the verify flag through the given get and set functions; the first call of any mode
 * records the flag so kRestore restores it.
 */
#include "options/verify.h"

namespace zefra {

int DosVerify::set_dos_verify(int mode) {
    if (!found_) found_ = get_();
    switch (mode) {
        case kOff:
            set_(false);
            return 0;
        case kOn:
            set_(true);
            return 0;
        case kQuery:
            return get_() ? 1 : 0;
        case kRestore:
            set_(*found_);
            return 0;
        default:
            return -1;
    }
}

}  // namespace zefra
