#include "driver/main_run.h"

#include "driver/ending.h"
#include "driver/headers.h"
#include "driver/run.h"
#include "driver/target_path.h"
#include "select/dos_path.h"

namespace zefra {
namespace {

// "X:\PATH" of a drive's current directory, or empty when it cannot be read.
std::string current_dir_text(const platform::Dos& dos, int drive) {
    auto dir = full_current_directory(dos, drive);
    return dir.ok() ? dir.value() : std::string();
}

}  // namespace

MainRun::MainRun(Program& p)
    : p_(p),
      opt_(p.options),
      drives_(p.dos()),
      resolver_(p.dos(), p.console, p.options, drives_),
      scanner_(p.dos(), p.console, p.options),
      selector_(p.dos(), p.console, p.keys, p.options, p.totals),
      list_(p.dos(), p.console, p.options, resolver_),
      descriptions_(p.dos(), p.console, p.options),
      engine_(p.dos(), p.console, p.options),
      targets_(p.dos(), p.console, p.options, p.totals),
      dirs_(p.dos(), p.console, p.options, p.totals, p.exit_code),
      formatter_(p.dos(), p.console, p.options),
      eraser_(p.dos(), p.console, p.options),
      mounter_(p.dos(), p.console, p.options, p.totals, formatter_, eraser_) {
    resolver_.hooks.target_drive_check = [this](char letter) {
        formatter_.record_target_drive(letter);
        return formatter_.prepare_target_disk(letter);
    };
    formatter_.window_progress = [this](const std::string& text) {
        p_.display.windows().win_write(kWindowMessages, 1, 0, kModeCurrent, text);
    };
    eraser_.display.path = [this](const std::string& dir) {
        if (opt_.windows == 1) p_.run_screen.panel().source_path(dir);
    };
    eraser_.display.file = [this](const platform::FoundEntry& found) {
        if (opt_.windows != 1) return;
        StatusPanel& panel = p_.run_screen.panel();
        panel.source_file(found.name);
        panel.file_size(static_cast<std::int64_t>(found.size));
        panel.file_date_time(found.date, found.time);
    };
    selector_.hooks.links_carried = [this] {
        return links_stay_links(
            path_drive(run_.target_dir, path_drive(p_.start.start_directory, 'C')));
    };
    mounter_.hooks.target_drive = [this] { return run_.target_drive; };
    mounter_.hooks.target_path = [this] { return run_.target_dir; };
    mounter_.hooks.target_directory = [this] { return run_.target_base; };
    mounter_.hooks.set_erase_done = [this] { run_.erase_done = true; };
    mounter_.hooks.prepare_target_dir = [this](const std::string& dir, bool test) {
        // A new disk gets the directories of the run again, under their
        // own names.
        std::string resolved = dir;
        const CarriedDirs carried{
            run_.source_dir, opt_.dir_copy_mode != 0 ? carried_count(run_.target_dir, dir) : 0};
        return dirs_.prepare_target_dir(resolved, test, carried);
    };
    dirs_.mount_next_disk = [this] { return mounter_.mount_next_disk(); };
    engine_.panel.put_layout = [this](const char* layout) {
        put_layout(p_.display.windows(), kWindowPanel, layout);
    };
    engine_.panel.show_number = [this](const char* layout, std::uint64_t value) {
        put_layout_long(p_.display.windows(), kWindowPanel, layout, 8,
                        static_cast<std::int64_t>(value));
    };
    scanner_.hooks.exclude = [this](const std::string& path) {
        return p_.exclude ? p_.exclude->exclude_test(path) : kExcludeKeep;
    };
    list_.hooks.exclude = scanner_.hooks.exclude;
    scanner_.hooks.list_next = [this](std::string& dir, DirEntry& entry) {
        return list_.file_list(kListNext, dir, entry);
    };
    scanner_.hooks.list_reset = [this] { list_.restart(); };
    scanner_.hooks.list_matches = [this](const std::string& name) { return list_.matches(name); };
    scanner_.hooks.directory_entered = [this](const std::string&) {
        run_.sync_done = false;
        dirs_.reset_test_report();
    };
    scanner_.hooks.enter_directory = [this](const std::string& source_dir) {
        if (!opt_.copy_empty_dirs) return 0;
        const std::string dir = build_target_dir(run_.target_dir, source_dir, opt_.dir_copy_mode,
                                                 scanner_.ds_base_length());
        std::string resolved = dir;
        const CarriedDirs carried{source_dir, carried_count(run_.target_dir, dir)};
        return dirs_.prepare_target_dir(resolved, opt_.test, carried) != 0 ? 3 : 0;
    };
}

void MainRun::run() {
    while (pass()) {
    }
    end_run(p_);
}

bool MainRun::pass() {
    pass_start(p_);
    std::string rest = p_.start.source_spec;
    for (;;) {
        std::string item;
        const bool more_specs = cut_next_spec(rest, item);
        switch (specification(item, more_specs)) {
            case Flow::kEnding:
                end_run(p_);
            case Flow::kCommandError:
                command_error_exit(p_);
            default:
                break;
        }
        if (end_of_specification()) return true;
        if (!more_specs) return false;
    }
}

MainRun::Flow MainRun::specification(std::string item, bool more_specs) {
    platform::Dos& dos = p_.dos();
    run_.list_input = take_list_marker(item);
    const int kind = source_spec_kind(item, opt_);
    if (kind == kSpecPattern) opt_.pattern_scan = true;

    p_.start.saved_current_dir = current_dir_text(dos, dos.current_drive());
    ResolvedSpec source;
    if (resolver_.resolve(kind, item, source) != 0 && !opt_.in_zips) return Flow::kCommandError;
    run_.source_dir = source.dir;
    run_.source_name = source.name;
    run_.source_is_dir = source.is_dir;
    if (!run_.source_name.empty() && run_.source_name.back() == '.') run_.source_name.pop_back();

    scanner_.set_list_mode(run_.list_input);
    if (run_.list_input) {
        run_.entry.name = run_.source_name;
        if (list_.file_list(kListOpen, run_.source_dir, run_.entry) != 0) {
            p_.console.show_msg("Input file list name not valid (%s)\n", run_.source_name.c_str());
            return Flow::kCommandError;
        }
    }

    if (const Flow f = resolve_target(); f != Flow::kNextFile) return f;

    if (opt_.erase_target && !run_.erase_done &&
        path_drive(run_.target_dir, 0) != path_drive(run_.source_dir, 0)) {
        run_.erase_done = true;
        if (!(opt_.erase_later_disks && p_.totals.disk_count == 1))
            erase_target(run_.target_drive, true);
    }
    if (dirs_.prepare_target_dir(run_.target_dir, opt_.test) != 0) return Flow::kEndSpec;
    run_.target_base = run_.target_dir;

    if (opt_.first_file_wait) {
        p_.console.highlight_next = true;
        p_.console.report_line("Beginning with file %s\n", opt_.first_file.c_str());
    }
    if (opt_.last_file_state != 0) {
        p_.console.highlight_next = true;
        p_.console.report_line("Ending with file %s\n", opt_.last_file.c_str());
    }
    if (opt_.omit_on && opt_.omit_list.empty() && more_specs) {
        p_.console.show_msg("/O parm not valid with multiple input file specifications\n");
        return Flow::kCommandError;
    }
    scanner_.set_source_base(run_.source_dir, run_.source_is_dir);
    write_run_headers(p_, run_);

    opt_.drive_index = 0;
    if (opt_.subdirs && !(item.size() > 1 && item[1] == ':') && !opt_.drive_list_given &&
        opt_.not_all_drives == 0) {
        opt_.drive_list = drives_.list_hard_disks();
        opt_.drive_list_given = true;
    }
    return files();
}

MainRun::Flow MainRun::resolve_target() {
    platform::Dos& dos = p_.dos();
    std::string& target_spec = p_.start.target_spec;
    if (target_spec.empty()) target_spec = current_dir_text(dos, dos.current_drive());
    const int target_drive =
        has_drive(target_spec) ? drive_number(target_spec[0]) : dos.current_drive();
    p_.start.saved_target_dir = current_dir_text(dos, target_drive);

    ResolvedSpec target;
    if (resolver_.resolve(kSpecTarget, target_spec, target) != 0) return Flow::kCommandError;
    run_.target_dir = target.dir;
    run_.target_name = (target.name == "*.*" || target.name == "*") ? "" : target.name;
    run_.target_drive = path_drive(run_.target_dir, run_.target_drive);
    // The ending shows this drive's free space, not the start drive's.
    p_.start.target_drive = run_.target_drive;
    // A host directory may be the user's whole tree (C: is / by default):
    // erasing is for diskette images, and is refused before anything else.
    if (opt_.erase_target &&
        dos.drive_kind(drive_number(run_.target_drive)) == platform::DriveKind::kHostDirectory) {
        p_.console.show_msg(
            "Erasing (/D-, /D2) works on image drives only; %c: is a host directory\n",
            run_.target_drive);
        p_.exit_code = 1;
        return Flow::kEnding;
    }
    if (volume_check() != Flow::kNextFile) return Flow::kCommandError;
    return Flow::kNextFile;
}

MainRun::Flow MainRun::files() {
    for (;;) {
        scanner_.restart();
        for (;;) {
            const int found =
                scanner_.next_candidate(run_.source_dir, run_.source_name, run_.entry);
            if (found == kListUnusable) {
                p_.exit_code = 1;
                return Flow::kEndSpec;
            }
            if (found != kCandidate) break;
            Flow flow = file_step();
            if (flow == Flow::kAfterFile) {
                after_file();
                flow = Flow::kNextFile;
            }
            if (flow != Flow::kNextFile) return flow;
        }
        if (!opt_.multi_disk_input) return Flow::kEndSpec;
        p_.console.clear_message_window(0);
        p_.console.show_msg("Process another input disk?\n");
        p_.console.show_msg("   <N>=terminate  <Y>=Use another Disk : ");
        if (p_.console.ask_choice("YN", "%s", "") != 0) return Flow::kEndSpec;
        p_.console.clear_message_window(0);
        p_.console.show_msg("Press any key after inserting new disk in drive %c:\n",
                            run_.source_dir[0]);
        if (p_.keys.wait_key() == kKeyEsc) return Flow::kEnding;
        p_.console.clear_message_window(0);
        ++p_.totals.disk_count;
    }
}

bool MainRun::end_of_specification() {
    if (!opt_.test_then_ask || (p_.totals.files_done == 0 && !opt_.sync)) return false;
    p_.console.show_msg("Simulation complete, do it for real (Y or N)?\n");
    if (p_.console.ask_choice("YN", "%s", "") != 0) return false;
    restart_for_real();
    return true;
}

void MainRun::restart_for_real() {
    opt_.test = false;
    opt_.test_then_ask = false;
    p_.start.source_spec = p_.start.pass_source_spec;
    p_.start.target_spec = p_.start.pass_target_spec;
    p_.console.more_line_count = 0;
    RunTotals& totals = p_.totals;
    totals.files_found = totals.chars_found = totals.files_done = totals.chars_done = 0;
    opt_.first_file_wait = opt_.first_file_given;
    opt_.log_active = opt_.log_given;
    dirs_.forget_last_prepared();
    if (opt_.windows == 1) p_.run_screen.clear_for_new_pass();
}

MainRun::Flow MainRun::volume_check() {
    if (opt_.volume_label.empty()) return Flow::kNextFile;
    return mounter_.check_volume_label(run_.target_dir, run_.target_drive, run_.target_label) != 0
               ? Flow::kCommandError
               : Flow::kNextFile;
}

std::string MainRun::read_volume_label(char drive) {
    std::string label;
    zefra::read_volume_label(p_.dos(), drive - 'A' + 1, label);
    return label;
}

void MainRun::erase_target(char drive, bool) {
    if (opt_.test) {
        p_.console.highlight_next = true;
        p_.console.report_line("Drive %c: would be erased\n", drive);
        return;
    }
    eraser_.erase_drive(drive);
}

void MainRun::unavailable(const char* what) {
    p_.console.show_msg("%s is not available in this version\n", what);
}

}  // namespace zefra
