/*
 * pass_start shows the title, the command echo and the test banner at the start of each pass, then
 * handles the /WT disk prompt. run_passes hands the whole run to MainRun, which ends the program
 * itself.
 */
#include "driver/run.h"

#include "driver/ending.h"
#include "driver/input_disk.h"
#include "driver/main_run.h"

namespace zefra {

void pass_start(Program& p) {
    CopyOptions& opt = p.options;
    StartupState& start = p.start;
    if (opt.display_mode == DisplayMode::kWindows) {
        p.run_screen.pass_start(kProgramTitle, start.command_echo);
        p.console.message_window_ready = true;
    }
    if (opt.log_active) {
        // The newline stays in the echo, so a later pass logs it once more.
        start.command_echo += "\n";
        p.console.report_text(start.command_echo);
    }
    if (opt.test) {
        if (opt.display_mode == DisplayMode::kWindows) {
            p.run_screen.panel().test_banner();
        } else {
            p.console.print("TEST specified, no data or files will be changed\n");
        }
    }
    // An empty source specification is only reported after the title and banner are up, and it
    // exits as a command error.
    if (start.source_spec.empty()) {
        p.console.show_msg("Error, source file specification not entered\n");
        command_error_exit(p);
    }
    if (opt.wait_disks) {
        p.console.show_msg(" Place correct disks in drive and press any key to continue.\n");
        // Esc ends the run; any other key means the source disks are in place.
        if (p.keys.wait_key() == kKeyEsc) end_run(p);
        p.console.clear_message_window(0);
        source_disks_placed(p.dos(), start.source_spec);
    }
}

void run_passes(Program& p) {
    // MainRun keeps references into p; since run() never returns, p outlives it.
    MainRun run(p);
    run.run();
}

}  // namespace zefra
