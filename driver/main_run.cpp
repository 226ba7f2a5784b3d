/*
 * Drives one whole run. Each pass cuts the comma-separated source specification into items, and
 * for each item it resolves source and target, prepares the target directory and writes the
 * headers. It then feeds candidates from the scanner, or from the held-back fill list, through
 * file_step and after_file until the scan ends. MainRun owns the resolver, scanner, selector,
 * engine, mounter and the other helpers, and its constructor ties them together with hooks that
 * read and update the shared RunState run_. A test pass that ends uncut may ask to be done for
 * real, which resets options and totals and runs the pass again.
 */
#include "driver/main_run.h"

#include <limits>

#include "disk/free_space.h"
#include "driver/ending.h"
#include "driver/headers.h"
#include "driver/input_disk.h"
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

// The hooks set below capture this, so each one reads run_ and opt_ as they stand when it is
// called, not as they were at construction.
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
      mounter_(p.dos(), p.console, p.options, p.totals, formatter_, eraser_),
      sync_(p.dos(), p.console, p.options, eraser_, p.exit_code),
      zip_(p.dos(), p.console),
      zip_work_(p.dos(), p.console, p.commands, p.options, p.start.program_path),
      command_step_(p.dos(), p.console, p.commands, p.options, zip_work_) {
    zip_work_.make_program_dir = [this] { (void)platform::make_program_directory(p_.host); };
    // Before a target drive is used, the formatter records it and decides whether its disk is
    // ready, and the resolver takes that answer as the drive's usability.
    resolver_.hooks.target_drive_usable = [this](char letter) {
        formatter_.record_target_drive(letter);
        return formatter_.prepare_target_disk(letter);
    };
    formatter_.window_progress = [this](const std::string& text) {
        p_.display.windows().win_write(kWindowMessages, 1, 0, kModeCurrent, text);
    };
    // Erase progress is shown only in the windowed display, and in every other mode these two
    // hooks do nothing.
    eraser_.display.path = [this](const std::string& dir) {
        if (opt_.display_mode == DisplayMode::kWindows) p_.run_screen.panel().source_path(dir);
    };
    eraser_.display.file = [this](const platform::FoundEntry& found) {
        if (opt_.display_mode != DisplayMode::kWindows) return;
        StatusPanel& panel = p_.run_screen.panel();
        panel.source_file(found.name);
        panel.file_size(static_cast<std::int64_t>(found.size));
        panel.file_date_time(found.date, found.time);
    };
    // Parts are known by full path: a same-named file elsewhere is its own.
    selector_.hooks.split_processed = [this](const std::string& name) {
        // any_part_joined is checked first, so the full path is built only once some part has been
        // joined.
        return engine_.any_part_joined() && engine_.part_joined(run_.source_dir + name);
    };
    engine_.split_hooks.mount_next_disk = [this] { return mounter_.mount_next_disk(); };
    // Another disk in the source drive: the scan starts again on it. A host
    // drive has not changed, and its files must not be met twice.
    engine_.split_hooks.source_disk_changed = [this](char drive) {
        if (input_disk_changed(p_.dos(), drive)) scanner_.restart();
    };
    engine_.split_hooks.later_part_read = [this](std::uint64_t bytes) {
        // Bytes read from later parts of a split file count toward chars_done as they are read.
        p_.totals.chars_done += static_cast<std::int64_t>(bytes);
    };
    // The drive that decides whether links stay links is the drive of target_dir, or else the
    // drive of the start directory, or else C.
    selector_.hooks.links_carried = [this] {
        return links_stay_links(
            path_drive(run_.target_dir, path_drive(p_.start.start_directory, 'C')));
    };
    // These read run_ at call time, so the mounter always sees the current specification's target.
    mounter_.hooks.target_drive = [this] { return run_.target_drive; };
    mounter_.hooks.target_path = [this] { return run_.target_dir; };
    mounter_.hooks.target_directory = [this] { return run_.target_base; };
    mounter_.hooks.set_erase_done = [this] { run_.erase_done = true; };
    mounter_.hooks.prepare_target_dir = [this](const std::string& dir, bool test) {
        // A new disk gets the directories of the run again, under their
        // own names.
        std::string resolved = dir;
        // Source directories are carried onto the new disk only when directory copying is on, and
        // with kNone the count is 0.
        const CarriedDirs carried{run_.source_dir, opt_.dir_copy_mode != DirCopyMode::kNone
                                                       ? carried_count(run_.target_dir, dir)
                                                       : 0};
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
        // With no exclude list every path is kept, and list_ is given this same test just below,
        // so the scan and the file list exclude alike.
        return p_.exclude ? p_.exclude->exclude_test(path) : ExcludeResult::kKeep;
    };
    list_.hooks.exclude = scanner_.hooks.exclude;
    scanner_.hooks.list_next = [this](std::string& dir, DirEntry& entry) {
        return list_.file_list(ListRequest::kNext, dir, entry);
    };
    scanner_.hooks.list_reset = [this] { list_.restart(); };
    scanner_.hooks.unreadable_directory = [this](const std::string& dir) {
        p_.console.report_line("Cannot read directory %s: its files are left out\n", dir.c_str());
        // An unreadable directory does not stop the run, but the exit code becomes 1.
        p_.exit_code = 1;
    };
    // The /L: file ends the collection: the held-back files go after it.
    scanner_.hooks.last_file_met = [this] {
        // Only a fill that is already collecting switches to taking, so a run without fill stays
        // kOff.
        if (opt_.fill && run_.fill_state != RunState::Fill::kOff)
            run_.fill_state = RunState::Fill::kTaking;
    };
    scanner_.hooks.list_matches = [this](const std::string& name) { return list_.matches(name); };
    scanner_.hooks.directory_entered = [this](const std::string&) { dirs_.reset_test_report(); };
    scanner_.hooks.enter_directory = [this](const std::string& source_dir) {
        // A stopped sync sets sync_stopped_, which files() turns into kEnding once the scan loop
        // is left, and false is returned to the scanner.
        if (opt_.sync && sync_.sync_delete_files(source_dir) == SyncResult::kStopped) {
            sync_stopped_ = true;
            return false;
        }
        // Without copy_empty_dirs, entering a directory needs no target work here.
        if (!opt_.copy_empty_dirs) return true;
        const std::string dir = build_target_dir(run_.target_dir, source_dir, opt_.dir_copy_mode,
                                                 scanner_.ds_base_length());
        std::string resolved = dir;
        const CarriedDirs carried{source_dir, carried_count(run_.target_dir, dir)};
        return dirs_.prepare_target_dir(resolved, opt_.test, carried);
    };
}

void MainRun::run() {
    // pass returns true only when a test pass is to be done again for real, so the loop body is
    // empty.
    while (pass()) {
    }
    end_run(p_);
}

bool MainRun::pass() {
    pass_start(p_);
    // Items are cut from a copy, so that restart_for_real can restore source_spec for the next
    // pass.
    std::string rest = p_.start.source_spec;
    bool cut_short = false;
    for (;;) {
        std::string item;
        const bool more_specs = cut_next_spec(rest, item);
        const Flow flow = specification(item, more_specs);
        switch (flow) {
            case Flow::kEnding:
                test_pass_cut_short();
                end_run(p_);
            case Flow::kCommandError:
                command_error_exit(p_);
            default:
                break;
        }
        // A single item that ends in anything other than kSpecDone, or with the scanner stopped,
        // marks the pass as cut short, and the test pass then does not offer the real run.
        if (flow != Flow::kSpecDone || scanner_.stopped()) cut_short = true;
        // The decision is made after the last item, and end_of_test_pass returns true only to run
        // the pass again.
        if (!more_specs) return end_of_test_pass(cut_short);
    }
}

MainRun::Flow MainRun::specification(std::string item, bool more_specs) {
    platform::Dos& dos = p_.dos();
    // item is taken by value because the list marker is cut from it here.
    run_.list_input = take_list_marker(item);
    const int kind = source_spec_kind(item, opt_);
    // Once pattern_scan is set it stays set for the items that follow.
    if (kind == kSpecPattern) opt_.pattern_scan = true;

    p_.start.saved_current_dir = current_dir_text(dos, dos.current_drive());
    ResolvedSpec source;
    // When resolving fails and in_zips is on, the item is split as typed, and if that split fails
    // too, dir and name stay empty.
    if (!resolver_.resolve(kind, item, source)) {
        if (!opt_.in_zips) return Flow::kCommandError;
        // The name may be only a member's: the specification is split as typed.
        source = ResolvedSpec{};
        std::string dir;
        if (split_by_chdir(dos, item, dir, source.name)) {
            source.dir = dir;
            add_backslash(source.dir);
        }
    }
    run_.source_dir = source.dir;
    run_.source_name = source.name;
    run_.source_is_dir = source.is_dir;
    // A trailing dot is dropped, so "FILE." becomes "FILE".
    if (!run_.source_name.empty() && run_.source_name.back() == '.') run_.source_name.pop_back();

    scanner_.set_list_mode(run_.list_input);
    if (run_.list_input) {
        DirEntry list;
        list.name = run_.source_name;
        if (list_.file_list(ListRequest::kOpen, run_.source_dir, list) != ListResult::kOk) {
            p_.console.show_msg("Input file list name not valid (%s)\n", run_.source_name.c_str());
            return Flow::kCommandError;
        }
    }

    if (const Flow f = resolve_target(); f != Flow::kNextFile) return f;

    // erase_done keeps erasing to at most once per run, and it happens only when the target is on
    // another drive than the source. With erase_later_disks and disk_count at 1, nothing is
    // erased, but erase_done is still set.
    if (opt_.erase_target && !run_.erase_done &&
        path_drive(run_.target_dir, 0) != path_drive(run_.source_dir, 0)) {
        run_.erase_done = true;
        if (!(opt_.erase_later_disks && p_.totals.disk_count == 1))
            erase_target(run_.target_drive, true);
    }
    // If the target directory cannot be prepared, only this item ends (kEndSpec), and the later
    // items still run.
    if (!dirs_.prepare_target_dir(run_.target_dir, opt_.test)) return Flow::kEndSpec;
    run_.target_base = run_.target_dir;

    if (selector_.waiting_for_first_file()) {
        p_.console.highlight_next = true;
        p_.console.report_line("Beginning with file %s\n", opt_.first_file.c_str());
    }
    if (opt_.last_file_given) {
        p_.console.highlight_next = true;
        p_.console.report_line("Ending with file %s\n", opt_.last_file.c_str());
    }
    // /O without an omit list conflicts with any further specification, so it is checked only
    // while more items follow.
    if (opt_.omit_on && opt_.omit_list.empty() && more_specs) {
        p_.console.show_msg("/O parm not valid with multiple input file specifications\n");
        return Flow::kCommandError;
    }
    scanner_.set_source_base(run_.source_dir, run_.source_is_dir);
    fill_.clear();
    fill_.set_order(fill_order_of(opt_.fill_order));
    run_.fill_state = RunState::Fill::kOff;
    write_run_headers(p_, run_);

    scanner_.restart_drive_list();
    // A subdirectory search whose item names no drive, and with no drive list given, scans every
    // hard disk that drives_ lists. That list then counts as given for the later items too.
    if (opt_.subdirs && !(item.size() > 1 && item[1] == ':') && !opt_.drive_list_given &&
        opt_.not_all_drives == 0) {
        opt_.drive_list = drives_.list_hard_disks();
        opt_.drive_list_given = true;
    }
    if (opt_.sync) {
        if (const Flow f = sync_start(); f != Flow::kNextFile) return f;
    }
    return files();
}

MainRun::Flow MainRun::resolve_target() {
    platform::Dos& dos = p_.dos();
    std::string& target_spec = p_.start.target_spec;
    // An empty target becomes the current directory and is written back into target_spec, so later
    // items reuse it.
    if (target_spec.empty()) target_spec = current_dir_text(dos, dos.current_drive());
    const int target_drive =
        has_drive(target_spec) ? drive_number(target_spec[0]) : dos.current_drive();
    p_.start.saved_target_dir = current_dir_text(dos, target_drive);

    ResolvedSpec target;
    if (!resolver_.resolve(kSpecTarget, target_spec, target)) return Flow::kCommandError;
    run_.target_dir = target.dir;
    // A name of "*.*" or "*" leaves target_name empty.
    run_.target_name = (target.name == "*.*" || target.name == "*") ? "" : target.name;
    // A target_dir without a drive keeps the previous run_.target_drive.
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
    // A failed volume label check is reported as a command error.
    if (volume_check() != Flow::kNextFile) return Flow::kCommandError;
    return Flow::kNextFile;
}

MainRun::Flow MainRun::files() {
    // The outer loop runs once per input disk, and the inner loop once per candidate.
    for (;;) {
        scanner_.restart();
        // Archives are found whatever the pattern: the scan reads every file
        // and the members are matched against the pattern.
        if (opt_.in_zips) opt_.pattern_scan = true;
        for (;;) {
            FileJob job;
            // While taking, jobs come from the fill list, and once it is empty take_from_fill sets
            // fill to kOff and the inner loop ends.
            job.from_fill = run_.fill_state == RunState::Fill::kTaking;
            if (job.from_fill) {
                if (!take_from_fill(job)) break;
            } else {
                const ScanResult found =
                    scanner_.next_candidate(run_.source_dir, run_.source_name, job.entry);
                if (found == ScanResult::kListUnusable) {
                    p_.exit_code = 1;
                    return Flow::kEndSpec;
                }
                if (found != ScanResult::kCandidate) {
                    // The scan is over: the held-back files go now.
                    if (opt_.fill && run_.fill_state != RunState::Fill::kOff) {
                        run_.fill_state = RunState::Fill::kTaking;
                        continue;
                    }
                    break;
                }
            }
            // After a file is done, after_file runs. While an archive stays open, each member
            // becomes a fresh job through candidate_step, until a flow other than kNextFile comes
            // back or the archive closes.
            Flow flow = file_step(job);
            for (;;) {
                if (flow == Flow::kAfterFile) {
                    after_file(job);
                    flow = Flow::kNextFile;
                }
                // An open archive hands out its next member first.
                if (flow != Flow::kNextFile || !run_.in_zip) break;
                job = FileJob{};
                job.entry = run_.zip_entry;
                flow = candidate_step(job);
            }
            // Any other flow ends the specification, but any open archive is closed first.
            if (flow != Flow::kNextFile) {
                close_zip();
                return flow;
            }
        }
        if (sync_stopped_) return Flow::kEnding;
        if (!opt_.multi_disk_input) return Flow::kSpecDone;
        p_.console.clear_message_window(0);
        p_.console.show_msg("Process another input disk?\n");
        p_.console.show_msg("   <N>=terminate  <Y>=Use another Disk : ");
        // Any answer other than Y, the first choice, ends the specification.
        if (p_.console.ask_choice("YN", "%s", "") != 0) return Flow::kSpecDone;
        p_.console.clear_message_window(0);
        p_.console.show_msg("Press any key after inserting new disk in drive %c:\n",
                            run_.source_dir[0]);
        // Escape ends the run, and any other key marks the source disk as changed and counts one
        // more disk, with source_dir[0] taken as the drive letter.
        if (p_.keys.wait_key() == kKeyEsc) return Flow::kEnding;
        p_.console.clear_message_window(0);
        input_disk_changed(p_.dos(), run_.source_dir[0]);
        ++p_.totals.disk_count;
    }
}

// The next held-back file for the room left on the target; false when the
// list is empty (the scan counts as over).
bool MainRun::take_from_fill(FileJob& job) {
    // The free room is read again on every take, since each file copied has used some of it.
    run_.fill_capacity = drive_free_bytes(p_.dos(), run_.target_drive);
    FillItem item;
    FillTake taken = fill_.take(run_.fill_capacity, item);
    // Nothing fits this disk: the next file goes anyway, so that the room
    // check asks for another disk (or splits, or skips it); a file larger
    // than any room must not keep the drain waiting.
    if (taken == FillTake::kNothingFits)
        taken = fill_.take(std::numeric_limits<std::uint64_t>::max(), item);
    if (taken != FillTake::kTaken) {
        run_.fill_state = RunState::Fill::kOff;
        return false;
    }
    // A held-back file brings its own directory, so source_dir follows it.
    run_.source_dir = std::move(item.dir);
    job.entry = std::move(item.entry);
    return true;
}

bool MainRun::end_of_test_pass(bool cut_short) {
    // The real run is offered only after an uncut test pass that did at least one file, or after a
    // sync pass, and true comes back only on Y.
    if (!opt_.test_then_ask) return false;
    if (cut_short) {
        test_pass_cut_short();
        return false;
    }
    if (p_.totals.files_done == 0 && !opt_.sync) return false;
    p_.console.show_msg("Simulation complete, do it for real (Y or N)?\n");
    if (p_.console.ask_choice("YN", "%s", "") != 0) return false;
    restart_for_real();
    return true;
}

void MainRun::test_pass_cut_short() {
    if (opt_.test_then_ask)
        p_.console.show_msg("Simulation ended early, nothing was done for real\n");
}

void MainRun::restart_for_real() {
    opt_.test = false;
    opt_.test_then_ask = false;
    // The specifications saved before the pass are restored, undoing what resolve_target wrote
    // into target_spec. The counts are zeroed, the selector waits for the first file again, and
    // log_active goes back to whether a log was given.
    p_.start.source_spec = p_.start.pass_source_spec;
    p_.start.target_spec = p_.start.pass_target_spec;
    p_.console.more_line_count = 0;
    RunTotals& totals = p_.totals;
    totals.files_found = totals.chars_found = totals.files_done = totals.chars_done = 0;
    selector_.wait_for_first_file();
    opt_.log_active = opt_.log_given;
    dirs_.forget_last_prepared();
    if (opt_.display_mode == DisplayMode::kWindows) p_.run_screen.clear_for_new_pass();
}

MainRun::Flow MainRun::volume_check() {
    // With no volume label given, the check is skipped.
    if (opt_.volume_label.empty()) return Flow::kNextFile;
    return mounter_.check_volume_label(run_.target_dir, run_.target_drive, run_.target_label)
               ? Flow::kNextFile
               : Flow::kCommandError;
}

std::string MainRun::read_volume_label(char drive) {
    // Two memos cache labels. A memo holds while the drive, disk count and keys read are all
    // unchanged, so any key press or new disk forces a fresh read.
    const std::uint64_t keys_read = p_.keys.keys_read();
    for (const RunState::LabelMemo& memo : run_.label_memos) {
        if (memo.drive == drive && memo.disk_count == p_.totals.disk_count &&
            memo.keys_read == keys_read)
            return memo.label;
    }
    std::string label;
    // The drive letter becomes a number counted from 1, so 'C' - 'A' + 1 gives 3.
    zefra::read_volume_label(p_.dos(), drive - 'A' + 1, label);
    // The older memo gives way.
    run_.label_memos[1] = std::move(run_.label_memos[0]);
    run_.label_memos[0] = {drive, p_.totals.disk_count, keys_read, label};
    return label;
}

void MainRun::erase_target(char drive, bool) {
    // In test mode the erase is only reported, and nothing is erased.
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
