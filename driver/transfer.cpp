// The transfer of one file: room on the target, the activity line, move by
// renaming or copy, removal of the source, the archive bit, the result line.
#include <algorithm>
#include <cinttypes>

#include "console/error_text.h"
#include "console/format.h"
#include "copy/split_lines.h"
#include "disk/free_space.h"
#include "driver/main_run.h"

namespace zefra {
namespace {

std::uint64_t round_up(std::uint64_t size, std::uint64_t cluster) {
    if (cluster == 0) return size;
    return (size + cluster - 1) / cluster * cluster;
}

// Deletes a file; when DOS refuses, clears its attributes and tries again.
platform::Status delete_file(platform::Dos& dos, const std::string& path) {
    platform::Status gone = dos.remove(path);
    if (gone.ok() || gone.error() != platform::kAccessDenied) return gone;
    dos.set_attributes(path, 0);
    return dos.remove(path);
}

}  // namespace

MainRun::Flow MainRun::transfer(FileJob& job) {
    if (!opt_.test && !job.merge_delete) {
        if (const Flow f = room_on_target(job); f != Flow::kNextFile) return f;
        // A member that cannot be extracted is not done: it is not counted.
        if (job.is_member && !zip_work_.prepare(job.entry.size)) {
            p_.exit_code = 1;
            return Flow::kAfterFile;
        }
    }
    start_activity_line(job);

    if (job.target_exists && (opt_.save_dups || job.save_dups == SaveOld::kByAnswer)) {
        std::string saved;
        if (!targets_.save_old_copy(job.target_file, saved)) return Flow::kAfterFile;
        job.words.state_word = "Saved old";
        job.target_exists = false;
    }
    if (p_.console.stop_requested) return Flow::kEnding;
    if (opt_.test) {
        result_line(job);
        return Flow::kAfterFile;
    }
    // Parts are joined or written by the copy: a rename would only move one.
    const bool whole_file = !job.split.join && job.split.first_part_bytes == 0;
    if (job.target_drive == job.source_drive && opt_.copy_mode != CopyMode::kCopy &&
        !job.merge_delete && whole_file && !job.is_member) {
        bool renamed = false;
        if (const Flow f = move_by_rename(job, renamed); f != Flow::kNextFile) return f;
        if (renamed) return after_good_copy(job, true);
    }
    if (platform::is_link(job.entry.kind) && !job.merge_delete && !job.is_member &&
        links_stay_links(job.target_drive)) {
        return copy_link(job);
    }
    return copy(job);
}

MainRun::Flow MainRun::room_on_target(FileJob& job) {
    platform::Dos& dos = p_.dos();
    RunTotals& totals = p_.totals;
    engine_.state().split_countdown = 0;
    job.split.first_part_bytes = 0;
    job.split.single_part_takes_name = false;
    totals.free_bytes = target_free_bytes(job);
    const std::uint64_t free_beside_old = totals.free_bytes;
    if (job.target_exists && !(opt_.save_dups || job.save_dups == SaveOld::kByAnswer)) {
        // The old copy's clusters come free when it is replaced.
        const auto space = dos.disk_space(job.target_drive - 'A');
        const std::uint64_t cluster = space.ok() ? space->cluster_size : 0;
        totals.free_bytes += round_up(job.target_size, cluster);
    }
    std::uint64_t room = totals.free_bytes;
    bool split_mode_set = opt_.split_mode != SplitMode::kNone;
    if (const Flow f = split_room(job, room, split_mode_set); f != Flow::kNextFile) return f;
    const DirEntry& entry = job.entry;
    // An image replace keeps the old copy until the new one is whole; without
    // room for both, the old one must go first (a move by renaming needs none).
    const bool renames = opt_.copy_mode != CopyMode::kCopy && job.target_drive == job.source_drive;
    const bool in_place = entry.size <= room && entry.size > free_beside_old &&
                          job.modes.append_mode == AppendMode::kOff && !renames &&
                          !job.split.join && job.split.first_part_bytes == 0 &&
                          dos.drive_kind(job.target_drive - 'A') == platform::DriveKind::kImage;
    engine_.state().target.give_old_up_first(in_place);
    if (in_place) {
        p_.console.show_msg(
            "No room for %s beside its old copy: the old copy is replaced in place\n",
            entry.name.c_str());
    }
    if (entry.size <= room) return Flow::kNextFile;
    if (opt_.copy_mode != CopyMode::kCopy && job.target_drive == job.source_drive)
        return Flow::kNextFile;

    if (opt_.display_mode == DisplayMode::kWindows) {
        p_.console.clear_message_window(0);
        p_.run_screen.panel().free_space(static_cast<std::int64_t>(room));
    }
    int choice;  // position in "TDNS"
    if (split_mode_set) {
        choice = room == 0 ? 1 : 3;
    } else {
        p_.console.show_msg("Insufficient space on disk to hold file %s\n", entry.name.c_str());
        p_.console.show_msg("   Space needed = %ld, available %ld\n", static_cast<long>(entry.size),
                            static_cast<long>(room));
        // An empty disk too small for the file: another disk would be too,
        // and each D would only make one more blank image.
        const auto whole = dos.disk_space(job.target_drive - 'A');
        if (whole.ok() && whole->free_bytes == whole->total_bytes &&
            entry.size > whole->total_bytes) {
            p_.console.show_msg("%s can never fit on one disk of drive %c:\n", entry.name.c_str(),
                                job.target_drive);
            constexpr int kWithoutD[] = {0, 2, 3};  // T, N, S as positions in "TDNS"
            const int answer =
                opt_.mount_more
                    ? 1
                    : p_.console.ask_choice("TNS", "%s",
                                            "   <T>=terminate  <N>=Try next file  <S>plit: ");
            choice = answer >= 0 && answer < 3 ? kWithoutD[answer] : answer;
        } else {
            choice =
                opt_.mount_more
                    ? 1
                    : p_.console.ask_choice(
                          "TDNS", "%s",
                          "   <T>=terminate  <D>=Use another Disk  <N>=Try next file  <S>plit: ");
        }
    }
    if (choice == 3 && room == 0) choice = 1;  // nothing of it fits here: another disk
    switch (choice) {
        case 2:  // N
            p_.console.report_line("%s skipped-insufficient space\n", entry.name.c_str());
            p_.exit_code = 1;
            return Flow::kAfterFile;
        case 1:  // D
            if (!mounter_.mount_next_disk()) return Flow::kEndSpec;
            return Flow::kRetryTarget;
        case 3:  // S: the first part takes the room there is
            job.split.first_part_bytes = room;
            return Flow::kNextFile;
        default:  // T or Esc
            p_.console.report_line("%s skipped-insufficient space\n", entry.name.c_str());
            p_.exit_code = 1;
            return Flow::kEndSpec;
    }
}

// A host disk far from full is measured again only now and then: until
// the copies since the last measure could have brought it near the file's
// size, every room check would decide the same. The full screen shows the
// figure, so there it is always measured; splits and images always are.
std::uint64_t MainRun::target_free_bytes(const FileJob& job) {
    constexpr std::uint64_t kMargin = 64u << 20;
    constexpr std::uint64_t kBlock = 4096;  // what a file may take beyond its size
    constexpr int kFilesPerMeasure = 256;
    platform::Dos& dos = p_.dos();
    RunState::FreeEstimate& estimate = run_.free_estimate;
    const bool estimated =
        opt_.display_mode != DisplayMode::kWindows && opt_.split_mode == SplitMode::kNone &&
        !job.split.join &&
        dos.drive_kind(job.target_drive - 'A') == platform::DriveKind::kHostDirectory;
    if (!estimated || estimate.drive != job.target_drive || estimate.files >= kFilesPerMeasure ||
        estimate.bytes / 2 < job.entry.size + kMargin) {
        estimate = {job.target_drive, drive_free_bytes(dos, job.target_drive), 0};
        if (!estimated) estimate.drive = 0;
    }
    ++estimate.files;
    const std::uint64_t free = estimate.bytes;
    estimate.bytes -= std::min(estimate.bytes, round_up(job.entry.size, kBlock) + kBlock);
    return free;
}

// The split decision before the room check: `room` becomes the size of the
// first part where a split point is given, and `split_mode_set` tells the
// room check to split (or ask for a disk) without asking.
MainRun::Flow MainRun::split_room(FileJob& job, std::uint64_t& room, bool& split_mode_set) {
    // A split file read back onto a diskette is written as parts again if
    // it does not all fit; when it does, it keeps its joined name.
    if (job.split.join &&
        (opt_.split_mode == SplitMode::kNone || opt_.split_mode == SplitMode::kWhenFull) &&
        p_.dos().drive_kind(job.target_drive - 'A') == platform::DriveKind::kImage) {
        job.split.first_part_bytes = room;
        job.split.single_part_takes_name = true;
        split_mode_set = true;
        return Flow::kNextFile;
    }
    if (opt_.split_mode == SplitMode::kAtOffset) {
        room = static_cast<std::uint64_t>(std::max<std::int32_t>(opt_.split_at, 0));
    } else if (opt_.split_mode == SplitMode::kAtLine) {
        std::uint64_t offset = 0;
        if (line_offset(p_.dos(), job.source_file, opt_.split_at, offset) != LineOffset::kFound) {
            job.words.skip_reason = "Split error";
            return Flow::kAfterFile;
        }
        room = offset;
    } else {
        return Flow::kNextFile;
    }
    // A split point of no bytes copies the file whole: it must never ask
    // for disk after disk.
    if (room == 0) room = job.entry.size;
    return Flow::kNextFile;
}

// A part of a split file is written under a name of its own; an old file
// of that name goes through the existing-target rules like any target.
bool MainRun::part_target(FileJob& job, const std::string& part_path) {
    if (!p_.dos().get_attributes(part_path).ok()) return true;
    FileWords words;
    const TargetDecision decision = targets_.check(part_path, job.entry, words, job.modes);
    if (decision.continuous_replace) run_.replace_all = true;
    if (decision.outcome != TargetOutcome::kGoOn || decision.merge_delete) {
        p_.console.show_msg("%s not replaced by a part of %s (%s)\n", part_path.c_str(),
                            job.source_file.c_str(),
                            words.skip_reason.empty() ? "Esc" : words.skip_reason.c_str());
        return false;
    }
    if (opt_.save_dups || decision.save_dups == SaveOld::kByAnswer) {
        std::string saved;
        if (!targets_.save_old_copy(part_path, saved)) return false;
    }
    return true;
}

void MainRun::start_activity_line(const FileJob& job) {
    RunTotals& totals = p_.totals;
    const DirEntry& entry = job.entry;
    ++totals.files_done;
    const std::string& name = job.modes.append_mode != AppendMode::kOff ? entry.name : job.new_name;
    if (opt_.display_mode == DisplayMode::kWindows || opt_.short_lines) {
        p_.console.report_line("%-12s%8ld  ", name.c_str(), static_cast<long>(entry.size));
    } else {
        std::string date, time;
        format_dos_date_time(entry.date, entry.time, date, time);
        p_.console.report_line("%3ld. %-12s%8ld  %7s %6s  ", static_cast<long>(totals.files_done),
                               name.c_str(), static_cast<long>(entry.size), date.c_str(),
                               time.c_str());
        if (entry.access_date != 0) {
            std::string access, unused;
            format_dos_date_time(entry.access_date, 0, access, unused);
            p_.console.report_line("%7s ", access.c_str());
        }
    }
    if (opt_.display_mode == DisplayMode::kWindows) {
        StatusPanel& panel = p_.run_screen.panel();
        panel.elapsed(elapsed_seconds(totals));
        p_.console.clear_message_window(0);
        panel.disks(totals.disk_count);
        panel.files_done(totals.files_done);
        panel.chars_done(totals.chars_done);  // the total before this file
        panel.free_space_grouped(static_cast<std::int64_t>(totals.free_bytes));
    }
    totals.chars_done += static_cast<std::int64_t>(entry.size);
}

MainRun::Flow MainRun::move_by_rename(FileJob& job, bool& renamed) {
    platform::Dos& dos = p_.dos();
    renamed = false;
    if (opt_.copy_mode == CopyMode::kAskToDelete) return Flow::kNextFile;
    platform::Status moved;
    if (job.target_exists && job.modes.append_mode == AppendMode::kOff) {
        // One step from the source to the target's place, so no moment
        // passes without either of them.
        moved = dos.replace(job.source_file, job.target_file, job.carried_name);
        if (!moved.ok() && moved.error() == platform::kAccessDenied) {
            dos.set_attributes(job.target_file, 0);
            moved = dos.replace(job.source_file, job.target_file, job.carried_name);
        }
    } else if (job.target_exists) {
        return Flow::kNextFile;  // appending goes through the copy
    } else {
        moved = dos.rename(job.source_file, job.target_file, job.carried_name);
    }
    if (!moved.ok()) return Flow::kNextFile;
    renamed = true;
    if (opt_.descriptions) descriptions_.keep_description(job.source_file, job.target_file);
    if (!opt_.reset_target_attr && !(job.entry.attr & platform::kAttrArchive)) {
        job.entry.attr |= platform::kAttrArchive;
        const platform::Status set = dos.set_attributes(job.target_file, job.entry.attr);
        if (!set.ok()) {
            p_.console.show_msg("Set of attribute failed for %s (%d)\n", job.target_file.c_str(),
                                static_cast<int>(set.error()));
            if (!opt_.batch) p_.keys.wait_key();
            p_.exit_code = 1;
            return Flow::kEndSpec;
        }
    }
    return Flow::kNextFile;
}

MainRun::Flow MainRun::copy(FileJob& job) {
    for (;;) {
        CopyResult result = CopyResult::kDone;
        // Files done earlier whose held data has gone out since are safe.
        if (!p_.dos().holds_changes()) p_.held_files.clear();
        if (job.is_member && !job.merge_delete) {
            std::string source;
            result = copy_member(job, source);
        } else if (!job.merge_delete) {
            std::string source = job.source_file;
            engine_.split_hooks.part_target = [this, &job](const std::string& part) {
                return part_target(job, part);
            };
            result = engine_.copy_file(source, job.target_file, job.entry, job.modes.append_mode,
                                       job.carried_name, job.split);
        }
        if (result == CopyResult::kDone && !job.merge_delete && p_.dos().holds_changes())
            p_.held_files.push_back(job.target_file);
        // A full target is met like a full directory: another disk may be put in.
        if (result == CopyResult::kDiskFull) result = CopyResult::kNoEntry;
        if (result == CopyResult::kFatal) {
            // The run ends on a fatal copy (a tenth part, no memory): never as
            // a success.
            p_.exit_code = 1;
            return Flow::kEnding;
        }
        if (result == CopyResult::kDone) {
            // Only a file that arrived takes its description along.
            if (opt_.descriptions && !job.merge_delete) {
                descriptions_.keep_description(job.source_file, job.target_file);
            }
            return after_good_copy(job, false);
        }
        if (result == CopyResult::kNoEntry) {
            p_.console.report_line("...\n");
            p_.console.clear_message_window(0);
            p_.console.show_msg("Insufficient directory space on disk or disk full. File %s\n",
                                job.new_name.c_str());
            const int answer =
                p_.console.ask_choice("TD", "%s", "   <T>=terminate  <D>=Use another Disk : ");
            if (answer != 1) {
                p_.exit_code = 1;
                return Flow::kEndSpec;
            }
            switch (mounter_.mount_for_full_directory()) {
                case NewDiskResult::kEnding:
                    return Flow::kEnding;
                case NewDiskResult::kCommandError:
                    return Flow::kCommandError;
                case NewDiskResult::kNoDirectory:
                    return Flow::kEndSpec;
                case NewDiskResult::kMounted:
                    break;
            }
            p_.console.report_line(
                "%s ... ",
                (job.modes.append_mode != AppendMode::kOff ? job.entry.name : job.new_name)
                    .c_str());
            continue;
        }
        // The engine has shown why; the run must not end as a success.
        p_.exit_code = 1;
        ++p_.totals.files_failed;
        if (!run_.continuous_errors && !opt_.batch) {
            p_.console.show_msg("Press <C>ontinuous, <ESC> exit, or any other key to continue.\n");
            const int key = p_.keys.wait_key();
            if (key == kKeyEsc) return Flow::kEnding;
            if (key == 'C' || key == 'c') run_.continuous_errors = true;
            p_.console.clear_message_window(0);
        }
        p_.console.report_line("copy error!\n");
        return Flow::kAfterFile;
    }
}

// A member is copied from the copy the archiver extracts, which is removed
// again whatever the copy's outcome.
CopyResult MainRun::copy_member(FileJob& job, std::string& source) {
    const auto extracted = zip_work_.extract(run_.zip_path, job.zip_member);
    if (!extracted) return CopyResult::kFailed;
    source = *extracted;
    const CopyResult result = engine_.copy_file(source, job.target_file, job.entry,
                                                job.modes.append_mode, job.carried_name);
    zip_work_.remove_copy(*extracted);
    return result;
}

// Links only ever come from host drives; they stay links where the target
// is one too.
bool MainRun::links_stay_links(char target_drive) const {
    return p_.dos().drive_kind(target_drive - 'A') == platform::DriveKind::kHostDirectory;
}

// A link goes over as a link, as cp -a and rsync -a copy it: what it points
// at is never read, and a move removes only the link itself.
MainRun::Flow MainRun::copy_link(FileJob& job) {
    const platform::Status made =
        p_.dos().copy_link(job.source_file, job.target_file, job.carried_name);
    if (made.ok()) return after_good_copy(job, false);
    const int err = made.error();
    p_.console.show_msg("Error %d (%s) creating output file %s\n", err, dos_error_text(err),
                        job.target_file.c_str());
    p_.exit_code = 1;
    ++p_.totals.files_failed;
    p_.console.report_line("copy error!\n");
    return Flow::kAfterFile;
}

MainRun::Flow MainRun::after_good_copy(FileJob& job, bool source_gone) {
    platform::Dos& dos = p_.dos();
    bool source_in_place = !source_gone;
    bool member_kept = false;
    if (!source_gone && (opt_.copy_mode == CopyMode::kMove ||
                         opt_.copy_mode == CopyMode::kAskToDelete || job.merge_delete)) {
        bool remove = true;
        if (opt_.copy_mode == CopyMode::kAskToDelete) {
            if (job.is_member) {
                p_.console.show_msg("/PX specified.  Delete the source file in the .ZIP file?\n");
            } else {
                p_.console.show_msg("/PX specified.  Delete the source file %s?\n",
                                    job.source_file.c_str());
            }
            const int answer = p_.console.ask_choice(
                "YNCO", "%s", "<Y>es  <N>o  <C>ont src del  Cont n<O> src del");
            remove = answer == 0 || answer == 2;
            if (answer == 2) opt_.copy_mode = CopyMode::kMove;
            if (answer == 3) opt_.copy_mode = CopyMode::kCopy;
        }
        if (remove && !job.is_member && source_changed_since_copy(job)) {
            p_.console.show_msg("%s changed while it was copied: it is kept\n",
                                job.source_file.c_str());
            p_.exit_code = 1;
            result_line(job, true);
            return Flow::kAfterFile;
        }
        if (remove && job.is_member) {
            // A member that stays in its archive was copied, not moved.
            if (zip_work_.delete_member(run_.zip_path, job.zip_member)) {
                source_in_place = false;
            } else {
                p_.exit_code = 1;
                member_kept = true;
            }
        } else if (remove) {
            if (!delete_file(dos, job.source_file).ok()) {
                p_.console.show_msg("DOS error deleting file %s\n", job.source_file.c_str());
                p_.keys.wait_key();
                p_.exit_code = 1;
                return Flow::kEndSpec;
            }
            source_in_place = false;
        }
    }
    if (opt_.reset_archive && source_in_place && !job.is_member &&
        (job.entry.attr & platform::kAttrArchive)) {
        job.entry.attr &= static_cast<std::uint8_t>(~platform::kAttrArchive);
        const platform::Status set = dos.set_attributes(job.source_file, job.entry.attr);
        if (!set.ok()) {
            p_.console.show_msg("Reset of ARCHIVE attribute failed for %s (%d)\n",
                                job.source_file.c_str(), static_cast<int>(set.error()));
            p_.keys.wait_key();
            p_.exit_code = 1;
            return Flow::kEndSpec;
        }
    }
    if (opt_.reset_target_attr) descriptions_.reset_attr(job.target_file);
    result_line(job, member_kept);
    return Flow::kAfterFile;
}

// A source written to while it was copied holds data the copy lacks (an
// append, a rewrite): it must not be removed. Only the copy engine's own
// copies are looked at; a link or a merge deletion read no data.
bool MainRun::source_changed_since_copy(const FileJob& job) {
    if (job.merge_delete || platform::is_link(job.entry.kind)) return false;
    const CopyState& copied = engine_.state();
    if (copied.split_output || copied.split_input_counter != 0) return false;
    auto file = p_.dos().open(job.source_file, platform::OpenMode::kRead);
    if (!file.ok()) return false;  // the removal reports what is wrong
    const auto size = (*file)->seek(0, platform::File::Whence::kEnd);
    if (!size.ok() || *size != copied.source_bytes_read) return true;
    const auto exact = (*file)->exact_time();
    if (exact && copied.source_exact_time)
        return exact->seconds != copied.source_exact_time->seconds ||
               exact->nanoseconds != copied.source_exact_time->nanoseconds;
    const auto stamp = (*file)->get_date_time();
    return !stamp.ok() || *stamp != copied.source_stamp;
}

void MainRun::result_line(FileJob& job, bool kept_source) {
    std::string& result = job.words.result_word;
    result = opt_.test ? "*" : "";
    result += job.merge_delete                                    ? "Deleted"
              : opt_.copy_mode == CopyMode::kMove && !kept_source ? "Moved"
                                                                  : "Copied";
    p_.console.report_line("%s-%s\n", result.c_str(), job.words.state_word.c_str());
    if (job.is_member) {
        p_.console.highlight_next = true;
        p_.console.report_line(" In ZIP %s\n", run_.zip_path.c_str());
    }
}

}  // namespace zefra
