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
#include "select/match.h"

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

MainRun::Flow MainRun::file_step(FileJob& job) {
    RunTotals& totals = p_.totals;
    ++totals.files_found;
    totals.chars_found += static_cast<std::int64_t>(job.entry.size);
    return candidate_step(job);
}

// A member taken later from an open archive starts here: counted once with
// its archive, but a file of its own for everything else.
MainRun::Flow MainRun::candidate_step(FileJob& job) {
    RunTotals& totals = p_.totals;
    DirEntry& entry = job.entry;
    job.modes = FileModes{opt_.append_mode, opt_.replace || run_.replace_all};
    if (opt_.in_zips) {
        if (const Flow f = zip_member_step(job); f != Flow::kNextFile) return f;
    }

    switch (selector_.select_file(entry, run_.source_name, job.words.skip_reason)) {
        case kRejected:
            return Flow::kAfterFile;
        case kSelectEsc:
            return Flow::kEnding;
        default:
            break;
    }
    if (p_.console.stop_requested) return Flow::kEnding;

    // /FI, /SN, /SO: the file waits in the fill list and is counted when
    // it is taken.
    if (opt_.fill && run_.fill_state != RunState::Fill::kTaking && !job.from_fill) {
        --totals.files_found;
        totals.chars_found -= static_cast<std::int64_t>(entry.size);
        if (!fill_.add(run_.source_dir, entry)) {
            p_.console.show_msg("Out of space for Fill list storage\n");
            p_.exit_code = 3;
            return Flow::kEnding;
        }
        run_.fill_state = RunState::Fill::kCollecting;
        return Flow::kAfterFile;
    }

    // A first part is known before the target is looked at, so that the
    // existing-target step judges the name the parts join into.
    const std::string own_name = split_input_name(job);
    if (run_.target_name.empty()) {
        job.new_name = own_name;
    } else if (!make_new_name(own_name, run_.target_name, job.new_name)) {
        p_.console.show_msg("Error in newname specification  --  %s\n", run_.target_name.c_str());
        p_.exit_code = 1;
        return Flow::kEndSpec;
    }
    job.target_file = build_target_dir(run_.target_dir, run_.source_dir, opt_.dir_copy_mode,
                                       scanner_.ds_base_length());

    if (opt_.display_mode == DisplayMode::kWindows) show_file_on_panel(job);

    job.source_file = run_.source_dir + entry.name;
    if (job.split.join) entry.name = own_name;
    const std::string& start_dir = p_.start.start_directory;
    job.source_drive = path_drive(job.source_file, path_drive(start_dir, 'C'));
    job.target_drive = path_drive(job.target_file, path_drive(run_.target_dir, 'C'));
    run_.target_drive = job.target_drive;
    // Labels only show on the panel; the volume check reads its own.
    if (opt_.display_mode == DisplayMode::kWindows && !opt_.test) {
        run_.source_label = read_volume_label(job.source_drive);
        run_.target_label = read_volume_label(job.target_drive);
    }

    if (const Flow f = stop_conditions(job); f != Flow::kNextFile) return f;
    if (opt_.display_mode == DisplayMode::kWindows && !opt_.test) {
        StatusPanel& panel = p_.run_screen.panel();
        if (!run_.source_label.empty()) panel.source_label(run_.source_label);
        if (!run_.target_label.empty()) panel.target_label(run_.target_label);
    }
    if (volume_check() != Flow::kNextFile) return Flow::kCommandError;
    if (opt_.erase_target && !run_.erase_done) {
        run_.erase_done = true;
        if (!(opt_.erase_later_disks && p_.totals.disk_count == 1)) {
            erase_target(job.target_drive, false);
        }
    }
    if (opt_.dir_copy_mode != DirCopyMode::kNone && !opt_.command_on) {
        const CarriedDirs carried{run_.source_dir, carried_count(run_.target_dir, job.target_file)};
        if (!dirs_.prepare_target_dir(job.target_file, opt_.test, carried)) return Flow::kEndSpec;
        run_.target_base = job.target_file;
    }
    // A joined file is made under its DOS name: the first part's own name
    // is not the file's.
    job.carried_name =
        run_.target_name.empty() && !job.split.join ? entry.host_name : std::string();
    // A name the user typed keeps its form: long and in its own case on a
    // host drive, cut to 8.3 as DOS cuts it on a diskette image.
    if (typed_single_name(p_.start, run_.target_name) &&
        (!platform::valid_dos_name(job.new_name) ||
         !platform::utf8_to_cp437_exact(p_.start.typed_target_name))) {
        if (p_.dos().drive_kind(drive_number(job.target_drive)) ==
            platform::DriveKind::kHostDirectory) {
            job.carried_name = p_.start.typed_target_name;
        } else {
            job.new_name = cut_to_short_name(job.new_name);
        }
    }
    job.target_file += target_name_in(job, job.target_file);

    std::optional<platform::FoundEntry> target = targets_.look(job.target_file);
    if (const Flow f = copy_onto_itself(job, target); f != Flow::kNextFile) return f;

    for (;;) {
        const TargetDecision decision =
            targets_.decide(job.target_file, target, entry, job.words, job.modes);
        job.target_exists = decision.target_exists;
        job.target_size = decision.target_size;
        job.merge_delete = decision.merge_delete;
        job.prompted = job.prompted || decision.prompted;
        job.save_dups = decision.save_dups;
        job.modes = decision.modes;
        if (decision.continuous_replace) run_.replace_all = true;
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
        if (opt_.command_on) return command_step(job);
        if (const Flow f = pause_question(job); f != Flow::kNextFile) return f;
        const Flow f = transfer(job);
        if (f != Flow::kRetryTarget) return f;
        target = targets_.look(job.target_file);
    }
}

// The name the file is copied under: its own, or the name its parts join
// into when it is the first part of a split file.
std::string MainRun::split_input_name(FileJob& job) {
    job.split = SplitJob{};
    const DirEntry& entry = job.entry;
    if (opt_.no_split_input) return entry.name;
    const auto in_name = first_part(entry.name, entry.time);
    if (!in_name) return entry.name;
    const auto in_path = first_part(run_.source_dir + entry.name, entry.time);
    if (!in_path) return entry.name;
    job.split.join = in_path;
    return joined_name(entry.name, *in_name);
}

MainRun::Flow MainRun::zip_member_step(FileJob& job) {
    DirEntry& entry = job.entry;
    job.is_member = false;
    if (!run_.in_zip) {
        if (match_name(entry.name, "*.ZIP") != NameMatch::kMatches) return Flow::kNextFile;
        run_.zip_path = run_.source_dir;
        add_backslash(run_.zip_path);
        run_.zip_path += entry.name;
        if (zip_.open(run_.zip_path) != ZipResult::kDone) {
            p_.console.show_msg("Error reading zip contents of %s\n", run_.zip_path.c_str());
            return Flow::kCommandError;
        }
        run_.in_zip = true;
        run_.zip_entry = entry;
    }
    platform::ZipMember& member = job.zip_member;
    for (;;) {
        const ZipResult read = zip_.next(member);
        if (read != ZipResult::kDone) {
            // The archive itself is never processed as a file.
            if (read == ZipResult::kFailed) p_.exit_code = 1;
            close_zip();
            return Flow::kAfterFile;
        }
        if (match_name(member.dos_name, run_.source_name) == NameMatch::kMatches) break;
    }
    job.is_member = true;
    entry.name = member.dos_name;
    entry.host_name = member.host_name;
    entry.date = member.date;
    entry.time = member.time;
    entry.size = member.size;
    entry.access_date = 0;
    entry.kind = platform::EntryKind::kRegular;
    if (!platform::zip_member_name_is_safe(member.stored_name)) {
        p_.console.show_msg(
            "Member %s of %s refused: its name leads out of the directory it is extracted to\n",
            member.stored_name.c_str(), run_.zip_path.c_str());
        p_.exit_code = 1;
        job.words.skip_reason = "Unsafe name";
        return Flow::kAfterFile;
    }
    return Flow::kNextFile;
}

void MainRun::close_zip() {
    if (run_.in_zip) zip_.close();
    run_.in_zip = false;
}

MainRun::Flow MainRun::command_step(FileJob& job) {
    CommandSubject subject;
    subject.source_dir = run_.source_dir;
    subject.name = job.entry.name;
    subject.target_file = job.target_file;
    subject.size = job.entry.size;
    if (job.is_member) {
        subject.zip_path = &run_.zip_path;
        subject.member = &job.zip_member;
    }
    switch (command_step_.command_mode_file(subject)) {
        case CommandResult::kDone:
            ++p_.totals.files_done;
            p_.totals.chars_done += static_cast<std::int64_t>(job.entry.size);
            return Flow::kAfterFile;
        case CommandResult::kFailed:
            return Flow::kCommandError;
        case CommandResult::kFileFailed:
            break;
    }
    // Not done, so not counted; the run goes on.
    p_.exit_code = 1;
    return Flow::kAfterFile;
}

// The target is the entry that carries the source's own name, never a
// neighbour that merely shares its 8.3 alias; a new one is made under that
// name and known by the DOS name the disk gives it.
std::string MainRun::target_name_in(const FileJob& job, const std::string& dir) {
    if (job.carried_name.empty()) return job.new_name;
    // A plain 8.3 name is found as itself: only an alias could be mistaken.
    if (job.carried_name == job.new_name && job.new_name.find('~') == std::string::npos)
        return job.new_name;
    const auto name = p_.dos().carried_name(dir, job.carried_name, job.new_name);
    return name.ok() ? *name : job.new_name;
}

void MainRun::show_file_on_panel(const FileJob& job) {
    StatusPanel& panel = p_.run_screen.panel();
    const DirEntry& entry = job.entry;
    panel.source_path(run_.source_dir);
    panel.source_file(entry.name);
    panel.file_size(static_cast<std::int64_t>(entry.size));
    panel.file_progress(0);
    panel.file_date_time(entry.date, entry.time);
    panel.attributes(entry.attr);
    panel.found_totals(p_.totals.files_found, p_.totals.chars_found);
    panel.target_path(job.target_file);
    panel.target_file(job.new_name);
}

MainRun::Flow MainRun::stop_conditions(const FileJob& job) {
    const RunTotals& totals = p_.totals;
    if (opt_.stop_target_free &&
        drive_free_bytes(p_.dos(), job.target_drive) <=
            static_cast<std::uint64_t>(std::max<std::int64_t>(opt_.stop_target_bytes, 0))) {
        p_.console.highlight_next = true;
        p_.console.report_line("Stopped--target free space limit.\n");
        return Flow::kEndSpec;
    }
    if (opt_.stop_source_free &&
        drive_free_bytes(p_.dos(), job.source_drive) >=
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

MainRun::Flow MainRun::copy_onto_itself(FileJob& job,
                                        const std::optional<platform::FoundEntry>& target) {
    platform::Dos& dos = p_.dos();
    // An image drive holds only its own files, whatever links the host has:
    // across drives one of which is an image, no file is another's.
    const char source_drive = path_drive(job.source_file, '?');
    const char target_drive = path_drive(job.target_file, '?');
    auto on_image = [&dos](char letter) {
        return letter != '?' && dos.drive_kind(letter - 'A') == platform::DriveKind::kImage;
    };
    if (source_drive != target_drive && (on_image(source_drive) || on_image(target_drive)))
        return Flow::kNextFile;
    // A member is inside its archive: no file at the target is the member.
    if (job.is_member || opt_.command_on) return Flow::kNextFile;
    // A target that is not there cannot be the source.
    if (!target) return Flow::kNextFile;
    // Both just looked at: another name of the same file (a hard link, a
    // bind mount) is the file itself, as much as its own name is. A file
    // from the fill list was looked at long ago.
    const bool by_id = job.entry.id.known() && target->id.known() && !job.from_fill;
    if (by_id && job.entry.id != target->id) return Flow::kNextFile;
    const auto target_true = dos.true_name(job.target_file);
    const auto source_true = dos.true_name(job.source_file);
    if (!target_true.ok() || !source_true.ok()) return Flow::kNextFile;
    if (!by_id && target_true.value() != source_true.value() &&
        !dos.same_file(job.source_file, job.target_file)) {
        return Flow::kNextFile;
    }
    if (!opt_.subdirs) {
        p_.console.show_msg("Error:  Cannot copy file onto itself %s to %s\n",
                            job.source_file.c_str(), job.target_file.c_str());
        if (job.target_file != target_true.value() || job.source_file != source_true.value()) {
            p_.console.show_msg("Probable cause:  Drive or directory is redirected\n");
        }
        if (!opt_.batch) {
            p_.console.show_msg("Press any key to continue or ESC to terminate\n");
            if (p_.keys.wait_key() == kKeyEsc) return Flow::kEnding;
            p_.console.clear_message_window(0);
        }
    }
    job.words.skip_reason = "Itself";
    p_.exit_code = 1;
    return Flow::kAfterFile;
}

MainRun::Flow MainRun::pause_question(FileJob& job) {
    if (opt_.pause == PauseMode::kOff || job.prompted) return Flow::kNextFile;
    const char* verb = job.merge_delete                    ? "Delete"
                       : opt_.copy_mode == CopyMode::kMove ? "Move"
                                                           : "Copy";
    const int answer = p_.console.ask_choice("YN", "%s (%s) %s ? (Y or N) ", verb,
                                             job.words.state_word.c_str(), job.source_file.c_str());
    if (answer == kChoiceEsc) return Flow::kEndSpec;
    if (answer == 1) {
        job.words.skip_reason = "User reject";
        return Flow::kAfterFile;
    }
    return Flow::kNextFile;
}

void MainRun::after_file(FileJob& job) {
    if (opt_.why && !job.words.skip_reason.empty()) {
        const DirEntry& entry = job.entry;
        if (opt_.display_mode == DisplayMode::kWindows) {
            p_.console.report_line("%-12s%8ld  skipped-%s\n", entry.name.c_str(),
                                   static_cast<long>(entry.size), job.words.skip_reason.c_str());
        } else {
            std::string date, time;
            format_dos_date_time(entry.date, entry.time, date, time);
            p_.console.report_line("     %-12s%8ld  %7s %6s  skipped-%s\n", entry.name.c_str(),
                                   static_cast<long>(entry.size), date.c_str(), time.c_str(),
                                   job.words.skip_reason.c_str());
        }
    }
    job.words.skip_reason.clear();
}

}  // namespace zefra
