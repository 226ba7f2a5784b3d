/*
 * The first elapsed_seconds call records the time and gives 0; later ones give the seconds since,
 * kept to their low 16 bits.
 */
#include "options/run_totals.h"

#include "platform/system.h"

namespace zefra {

std::uint16_t elapsed_seconds(RunTotals& totals) {
    const std::int64_t now = platform::calendar_time();
    if (totals.clock_start == 0) {
        totals.clock_start = now;
        return 0;
    }
    const auto diff = static_cast<std::uint32_t>(now - totals.clock_start);
    return static_cast<std::uint16_t>(diff & 0xFFFF);
}

}  // namespace zefra
