#include "driver/ending.h"

#include <cinttypes>

#include "console/messages.h"
#include "platform/system.h"

namespace zefra {

std::string summary_text(const RunTotals& totals) {
    if (totals.files_found > totals.files_done) {
        return format_text("Skipped %" PRId64 " files.  Selected %" PRId64
                           " files containing %" PRId64 " characters\n",
                           totals.files_found - totals.files_done, totals.files_done,
                           totals.chars_done);
    }
    return format_text("Selected %" PRId64 " files containing %" PRId64 " characters\n",
                       totals.files_done, totals.chars_done);
}

void run_summary(Program& p) {
    const CopyOptions& opt = p.options;
    if (opt.in_zips) p.dos().remove_directory("\\ZEFRA.TMP");
    const std::string summary = summary_text(p.totals);
    if (p.totals.files_done == 0) p.exit_code = 1;
    if (opt.windows != 1) {
        p.console.print(summary);
        if (opt.test) p.console.print("\nTEST specified so no files were actually processed\n");
    }
    if (opt.verify) p.verify.set_dos_verify(DosVerify::kRestore);
}

void end_run(Program& p) {
    run_summary(p);
    platform::Dos& dos = p.dos();
    // Each saved text carries its drive letter, so each drive gets its own
    // directory back; an empty text after an early error is simply skipped.
    dos.set_current_drive(p.start.saved_drive);
    if (!p.start.saved_current_dir.empty()) dos.change_directory(p.start.saved_current_dir);
    if (!p.start.saved_target_dir.empty()) dos.change_directory(p.start.saved_target_dir);
    platform::end_process(p.exit_code);
}

void command_error_exit(Program& p) {
    p.console.show_msg(
        "Error.  Enter ZEFRA without parameters for help. (press any key to continue)\n");
    p.exit_code = 1;
    if (!p.options.batch) p.keys.wait_key();
    end_run(p);
}

}  // namespace zefra
