/*
 * Checks that DosVerify, given a getter and a setter for the verify flag, reports the flag through
 * kQuery and puts it back under kRestore as it was found at the first call. An unknown request is
 * rejected with -1.
 */
#include <gtest/gtest.h>

#include "options/verify.h"

namespace zefra {
namespace {

TEST(DosVerify, RestorePutsBackTheStateFoundAtTheFirstCall) {
    for (bool found : {false, true}) {
        bool flag = found;
        DosVerify verify([&] { return flag; }, [&](bool on) { flag = on; });
        EXPECT_EQ(verify.set_dos_verify(DosVerify::kOn), 0);
        EXPECT_EQ(verify.set_dos_verify(DosVerify::kQuery), 1);
        EXPECT_EQ(verify.set_dos_verify(DosVerify::kOff), 0);
        EXPECT_EQ(verify.set_dos_verify(DosVerify::kQuery), 0);
        EXPECT_EQ(verify.set_dos_verify(DosVerify::kRestore), 0);
        EXPECT_EQ(flag, found) << "found " << found;
        // The value 4 lies past kRestore and must be refused.
        EXPECT_EQ(verify.set_dos_verify(4), -1);
    }
}

}  // namespace
}  // namespace zefra
