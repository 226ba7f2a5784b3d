// The file step of the main run: from a delivered file to the decision to
// transfer it, and the after-file step.
#include <algorithm>
#include <cinttypes>

#include "console/format.h"
#include "disk/free_space.h"
#include "driver/main_run.h"
#include "driver/new_name.h"
#include "driver/target_path.h"
#include "platform/codepage.h"
#include "platform/dos/dos_names.h"
#include "select/dos_path.h"

namespace zefra {
namespace {

// Whether the new-name part of the target is the one name the user typed,
// rather than a pattern or a name from the menus.
bool typed_single_name(const StartupState& start, const std::string& target_name) {
    return !start.typed_target_dos.empty() && !platform::has_wildcards(target_name) &&
           start.typed_target_dos == target_name;
}

// DOS's own cut of a long name to 8.3: eight of the name, three of the
// extension after the last dot.
std::string cut_to_short_name(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    base.erase(std::remove(base.begin(), base.end(), '.'), base.end());
    base.resize(std::min<std::size_t>(base.size(), 8));
    ext.resize(std::min<std::size_t>(ext.size(), 3));
    return ext.empty() ? base : base + "." + ext;
}

}  // namespace

MainRun::Flow MainRun::file_step() {
    RunTotals& totals = p_.totals;
    DirEntry& entry = run_.entry;
    ++totals.files_found;
    totals.chars_found += static_cast<std::int64_t>(entry.size);
    run_.prompted = false;
    opt_.split_mode = p_.start.default_split_mode;
    opt_.replace = p_.start.default_replace;
    opt_.append_mode = p_.start.default_append_mode;
    run_.words = FileWords{};

    switch (selector_.select_file(entry, run_.source_name, run_.words.skip_reason)) {
        case kRejected:
            return Flow::kAfterFile;
        case kSelectEsc:
            return Flow::kEnding;
        default:
            break;
    }
    if (p_.console.stop_requested) return Flow::kEnding;

    if (run_.target_name.empty()) {
        run_.new_name = entry.name;
    } else if (make_new_name(entry.name, run_.target_name, run_.new_name) != 0) {
        p_.console.show_msg("Error in newname specification  --  %s\n", run_.target_name.c_str());
        p_.exit_code = 1;
        return Flow::kEndSpec;
    }
    run_.target_file = build_target_dir(run_.target_dir, run_.source_dir, opt_.dir_copy_mode,
                                        scanner_.ds_base_length());

    if (opt_.windows == 1) show_file_on_panel();

    run_.source_file = run_.source_dir + entry.name;
    const std::string& start_dir = p_.start.start_directory;
    run_.source_drive = path_drive(run_.source_file, path_drive(start_dir, 'C'));
    run_.target_drive = path_drive(run_.target_file, path_drive(run_.target_dir, 'C'));
    // Labels only show on the panel; the volume check reads its own.
    if (opt_.windows == 1 && !opt_.test) {
        run_.source_label = read_volume_label(run_.source_drive);
        run_.target_label = read_volume_label(run_.target_drive);
    }

    if (const Flow f = stop_conditions(); f != Flow::kNextFile) return f;
    if (opt_.windows == 1 && !opt_.test) {
        StatusPanel& panel = p_.run_screen.panel();
        if (!run_.source_label.empty()) panel.source_label(run_.source_label);
        if (!run_.target_label.empty()) panel.target_label(run_.target_label);
    }
    if (volume_check() != Flow::kNextFile) return Flow::kCommandError;
    if (opt_.erase_target && !run_.erase_done) {
        run_.erase_done = true;
        if (!(opt_.erase_later_disks && p_.totals.disk_count == 1)) {
            erase_target(run_.target_drive, false);
        }
    }
    if (opt_.dir_copy_mode != 0 && !opt_.command_on) {
        const CarriedDirs carried{run_.source_dir,
                                  carried_count(run_.target_dir, run_.target_file)};
        if (dirs_.prepare_target_dir(run_.target_file, opt_.test, carried) != 0)
            return Flow::kEndSpec;
        run_.target_base = run_.target_file;
    }
    run_.carried_name = run_.target_name.empty() ? entry.host_name : std::string();
    // A name the user typed keeps its form: long and in its own case on a
    // host drive, cut to 8.3 as DOS cuts it on a diskette image.
    if (typed_single_name(p_.start, run_.target_name) &&
        (!platform::valid_dos_name(run_.new_name) ||
         !platform::utf8_to_cp437_exact(p_.start.typed_target_name))) {
        if (p_.dos().drive_kind(drive_number(run_.target_drive)) ==
            platform::DriveKind::kHostDirectory) {
            run_.carried_name = p_.start.typed_target_name;
        } else {
            run_.new_name = cut_to_short_name(run_.new_name);
        }
    }
    run_.target_file += target_name_in(run_.target_file);

    if (const Flow f = copy_onto_itself(); f != Flow::kNextFile) return f;

    for (;;) {
        const TargetDecision decision = targets_.check(run_.target_file, entry, run_.words);
        run_.target_exists = decision.target_exists;
        run_.target_size = decision.target_size;
        run_.merge_delete = decision.merge_delete;
        run_.prompted = run_.prompted || decision.prompted;
        save_dups_ = decision.save_dups;
        if (decision.continuous_replace) p_.start.default_replace = true;
        switch (decision.outcome) {
            case TargetOutcome::kSkip:
                return Flow::kAfterFile;
            case TargetOutcome::kEndSpec:
                return Flow::kEndSpec;
            case TargetOutcome::kEndSpecError:
                p_.exit_code = 1;
                return Flow::kEndSpec;
            case TargetOutcome::kGoOn:
                break;
        }
        if (opt_.command_on) {
            unavailable("Running a command for each file (/CD:)");
            return Flow::kCommandError;
        }
        if (const Flow f = pause_question(); f != Flow::kNextFile) return f;
        const Flow f = transfer();
        if (f != Flow::kRetryTarget) return f;
    }
}

// The target is the entry that carries the source's own name, never a
// neighbour that merely shares its 8.3 alias; a new one is made under that
// name and known by the DOS name the disk gives it.
std::string MainRun::target_name_in(const std::string& dir) {
    if (run_.carried_name.empty()) return run_.new_name;
    // A plain 8.3 name is found as itself: only an alias could be mistaken.
    if (run_.carried_name == run_.new_name && run_.new_name.find('~') == std::string::npos)
        return run_.new_name;
    const auto name = p_.dos().carried_name(dir, run_.carried_name, run_.new_name);
    return name.ok() ? *name : run_.new_name;
}

void MainRun::show_file_on_panel() {
    StatusPanel& panel = p_.run_screen.panel();
    const DirEntry& entry = run_.entry;
    panel.source_path(run_.source_dir);
    panel.source_file(entry.name);
    panel.file_size(static_cast<std::int64_t>(entry.size));
    panel.file_progress(0);
    panel.file_date_time(entry.date, entry.time);
    panel.attributes(entry.attr);
    panel.found_totals(p_.totals.files_found, p_.totals.chars_found);
    panel.target_path(run_.target_file);
    panel.target_file(run_.new_name);
}

MainRun::Flow MainRun::stop_conditions() {
    const RunTotals& totals = p_.totals;
    if (opt_.stop_target_free &&
        drive_free_bytes(p_.dos(), run_.target_drive) <=
            static_cast<std::uint64_t>(std::max<std::int64_t>(opt_.stop_target_bytes, 0))) {
        p_.console.highlight_next = true;
        p_.console.report_line("Stopped--target free space limit.\n");
        return Flow::kEndSpec;
    }
    if (opt_.stop_source_free &&
        drive_free_bytes(p_.dos(), run_.source_drive) >=
            static_cast<std::uint64_t>(std::max<std::int64_t>(opt_.stop_source_bytes, 0))) {
        p_.console.highlight_next = true;
        p_.console.report_line("Stopped--source free space reached.\n");
        return Flow::kEndSpec;
    }
    if (opt_.quit_after != 0 && totals.files_done == opt_.quit_after) {
        p_.console.report_line("Stopped--Number of files to be copied met.\n");
        return Flow::kEndSpec;
    }
    return Flow::kNextFile;
}

MainRun::Flow MainRun::copy_onto_itself() {
    platform::Dos& dos = p_.dos();
    // An image drive holds only its own files, whatever links the host has:
    // across drives one of which is an image, no file is another's.
    const char source_drive = path_drive(run_.source_file, '?');
    const char target_drive = path_drive(run_.target_file, '?');
    auto on_image = [&dos](char letter) {
        return letter != '?' && dos.drive_kind(letter - 'A') == platform::DriveKind::kImage;
    };
    if (source_drive != target_drive && (on_image(source_drive) || on_image(target_drive)))
        return Flow::kNextFile;
    const auto target_true = dos.true_name(run_.target_file);
    const auto source_true = dos.true_name(run_.source_file);
    if (!target_true.ok() || !source_true.ok() || target_true.value() != source_true.value() ||
        opt_.command_on) {
        return Flow::kNextFile;
    }
    if (!opt_.subdirs) {
        p_.console.show_msg("Error:  Cannot copy file onto itself %s to %s\n",
                            run_.source_file.c_str(), run_.target_file.c_str());
        if (run_.target_file != target_true.value() || run_.source_file != source_true.value()) {
            p_.console.show_msg("Probable cause:  Drive or directory is redirected\n");
        }
        if (!opt_.batch) {
            p_.console.show_msg("Press any key to continue or ESC to terminate\n");
            if (p_.keys.wait_key() == kKeyEsc) return Flow::kEnding;
            p_.console.clear_message_window(0);
        }
    }
    run_.words.skip_reason = "Itself";
    p_.exit_code = 1;
    return Flow::kAfterFile;
}

MainRun::Flow MainRun::pause_question() {
    if (opt_.pause == 0 || run_.prompted) return Flow::kNextFile;
    const char* verb = run_.merge_delete ? "Delete" : opt_.copy_mode == 0 ? "Move" : "Copy";
    const int answer =
        p_.console.ask_choice("YN", "%s (%s) %s ? (Y or N) ", verb, run_.words.state_word.c_str(),
                              run_.source_file.c_str());
    if (answer == kChoiceEsc) return Flow::kEndSpec;
    if (answer == 1) {
        run_.words.skip_reason = "User reject";
        return Flow::kAfterFile;
    }
    return Flow::kNextFile;
}

void MainRun::after_file() {
    if (opt_.why && !run_.words.skip_reason.empty()) {
        const DirEntry& entry = run_.entry;
        if (opt_.windows == 1) {
            p_.console.report_line("%-12s%8ld  skipped-%s\n", entry.name.c_str(),
                                   static_cast<long>(entry.size), run_.words.skip_reason.c_str());
        } else {
            std::string date, time;
            format_dos_date_time(entry.date, entry.time, date, time);
            p_.console.report_line("     %-12s%8ld  %7s %6s  skipped-%s\n", entry.name.c_str(),
                                   static_cast<long>(entry.size), date.c_str(), time.c_str(),
                                   run_.words.skip_reason.c_str());
        }
    }
    run_.words.skip_reason.clear();
}

}  // namespace zefra
