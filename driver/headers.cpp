/*
 * Writes the header lines shown before each source specification: the From and To lines on the
 * console (but not in the windowed display), then, only while logging is active, a dashed block in
 * the activity log with the start time and the source and target of the specification. The whole
 * log block is built first and handed to write_log in one call.
 */
#include "driver/headers.h"

#include "platform/system.h"

namespace zefra {

void write_run_headers(Program& p, const RunState& run) {
    const CopyOptions& opt = p.options;
    if (opt.display_mode != DisplayMode::kWindows) {
        p.console.printf("From: %s%s\n", run.source_dir.c_str(), run.source_name.c_str());
        p.console.printf("To:   %s%s\n", run.target_dir.c_str(), run.target_name.c_str());
    }
    if (!opt.log_active) return;
    const std::string dashes = "-------------------------------------------------------\n";
    const platform::DosDateTime now = platform::now();
    // Every mode other than kMove is logged as Copy.
    const char* verb = opt.copy_mode != CopyMode::kMove ? "Copy" : "Move";
    std::string block = "\n" + dashes;
    // Two digits of the year: the log of 2026 reads 26, not 126.
    block += format_text("ZEFRA started --  %2d/%02d/%02d  %2d:%02d:%02d\n", now.month, now.day,
                         now.year % 100, now.hour, now.minute, now.second);
    block += dashes;
    block += format_text("%s from: %s%s\n", verb, run.source_dir.c_str(), run.source_name.c_str());
    // With command_on set, the log block names the source only.
    if (!opt.command_on) {
        block +=
            format_text("%s to:   %s%s\n", verb, run.target_dir.c_str(), run.target_name.c_str());
    }
    block += dashes;
    p.console.write_log(block);
}

}  // namespace zefra
