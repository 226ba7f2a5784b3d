// RunTotals: the run's counters, shown on the panel and in the summary.
#pragma once

#include <cstdint>

namespace zefra {

struct RunTotals {
    std::int64_t files_found = 0;   // delivered by the scan this pass, less best-fit deferrals
    std::int64_t chars_found = 0;   // their sizes
    std::int64_t files_done = 0;    // copied, moved, deleted by /ME or handed to /CD:
    std::int64_t chars_done = 0;    // their sizes
    std::int64_t files_failed = 0;  // begun but not copied (a copy error)
    std::uint64_t free_bytes = 0;   // target drive's free bytes as last measured
    int disk_count = 1;             // disks in use
    std::int64_t clock_start = 0;   // calendar time of the first elapsed_seconds call
};

// Seconds since the clock was started, as an unsigned 16-bit count: it wraps
// after about 18 hours, as the panel field always did.
std::uint16_t elapsed_seconds(RunTotals& totals);

}  // namespace zefra
