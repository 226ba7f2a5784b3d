#include "driver/ending.h"

#include <cinttypes>

#include "archive/zip_work.h"
#include "console/messages.h"
#include "disk/free_space.h"
#include "platform/system.h"

namespace zefra {

std::string summary_text(const RunTotals& totals) {
    // The selected count includes files that failed; say so apart.
    std::string failed;
    if (totals.files_failed > 0)
        failed = format_text("%" PRId64 " files failed\n", totals.files_failed);
    if (totals.files_found > totals.files_done) {
        return format_text("Skipped %" PRId64 " files.  Selected %" PRId64
                           " files containing %" PRId64 " characters\n",
                           totals.files_found - totals.files_done, totals.files_done,
                           totals.chars_done) +
               failed;
    }
    return format_text("Selected %" PRId64 " files containing %" PRId64 " characters\n",
                       totals.files_done, totals.chars_done) +
           failed;
}

namespace {

void window_summary(Program& p, const std::string& summary) {
    RunTotals& totals = p.totals;
    const std::string& target_spec = p.start.target_spec;
    if (totals.files_done == 0 && target_spec.size() > 1 && target_spec[1] == ':') {
        p.start.target_drive = target_spec[0];
    }
    totals.free_bytes = drive_free_bytes(p.dos(), p.start.target_drive);
    StatusPanel& panel = p.run_screen.panel();
    panel.disks(totals.disk_count);
    panel.files_done(totals.files_done);
    panel.chars_done(totals.chars_done);
    panel.free_space_grouped(static_cast<std::int64_t>(totals.free_bytes));
    panel.elapsed(elapsed_seconds(totals));
    p.console.clear_message_window(0);
    p.console.report_line("\n");
    if (totals.files_done == 0) p.console.report_line("No files found to process.\n");
    p.console.highlight_next = true;
    p.console.report_line("  *****  Processing Completed  *****\n");
    p.console.show_msg("\n");
    p.console.show_msg("%s", summary.c_str());
    if (!p.options.end_quick) {
        p.console.show_msg("                *******   Press any key to end   *******\n");
        p.keys.get_key();
        p.console.clear_message_window(0);
    }
}

}  // namespace

void run_summary(Program& p) {
    const CopyOptions& opt = p.options;
    if (opt.in_zips) remove_zip_work_dirs(p.dos(), p.start.program_path);
    const std::string summary = summary_text(p.totals);
    // An end with a code of its own keeps it.
    if (p.totals.files_done == 0 && p.exit_code == 0) p.exit_code = 1;
    if (opt.display_mode == DisplayMode::kWindows) {
        if (p.start.menus_state != 1) window_summary(p, summary);
        p.run_screen.close();
        // The full screen leaves nothing behind; the totals stay in view.
        if (p.start.menus_state != 1) p.console.print(summary);
    } else {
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
    platform::end_program(p.exit_code);
}

void command_error_exit(Program& p) {
    p.console.show_msg(
        "Error.  Enter ZEFRA without parameters for help. (press any key to continue)\n");
    p.exit_code = 1;
    if (!p.options.batch) p.keys.wait_key();
    end_run(p);
}

}  // namespace zefra
