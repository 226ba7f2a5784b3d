// The transfer of one file: room on the target, the activity line, move by
// renaming or copy, removal of the source, the archive bit, the result line.
#include <cinttypes>

#include "console/error_text.h"
#include "console/format.h"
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

MainRun::Flow MainRun::transfer() {
    if (!opt_.test && !run_.merge_delete) {
        if (const Flow f = room_on_target(); f != Flow::kNextFile) return f;
    }
    start_activity_line();

    if (run_.target_exists && (opt_.save_dups || save_dups_ == 2)) {
        std::string saved;
        if (targets_.save_old_copy(run_.target_file, saved) != 0) return Flow::kAfterFile;
        run_.words.state_word = "Saved old";
        run_.target_exists = false;
    }
    if (p_.console.stop_requested) return Flow::kEnding;
    if (opt_.test) {
        result_line();
        return Flow::kAfterFile;
    }
    if (run_.target_drive == run_.source_drive && opt_.copy_mode != 1 && !run_.merge_delete) {
        bool renamed = false;
        if (const Flow f = move_by_rename(renamed); f != Flow::kNextFile) return f;
        if (renamed) return after_good_copy(true);
    }
    if (platform::is_link(run_.entry.kind) && !run_.merge_delete &&
        links_stay_links(run_.target_drive)) {
        return copy_link();
    }
    return copy();
}

MainRun::Flow MainRun::room_on_target() {
    platform::Dos& dos = p_.dos();
    RunTotals& totals = p_.totals;
    engine_.state().split_countdown = 0;
    totals.free_bytes = drive_free_bytes(dos, run_.target_drive);
    if (run_.target_exists && !(opt_.save_dups || save_dups_ == 2)) {
        // The old copy's clusters come free when it is replaced.
        const auto space = dos.disk_space(run_.target_drive - 'A');
        const std::uint64_t cluster = space.ok() ? space->cluster_size : 0;
        totals.free_bytes += round_up(run_.target_size, cluster);
    }
    const DirEntry& entry = run_.entry;
    if (entry.size <= totals.free_bytes) return Flow::kNextFile;
    if (opt_.copy_mode != 1 && run_.target_drive == run_.source_drive) return Flow::kNextFile;

    if (opt_.windows == 1) {
        p_.console.clear_message_window(0);
        p_.run_screen.panel().free_space(static_cast<std::int64_t>(totals.free_bytes));
    }
    int choice;  // position in "TDNS"
    if (opt_.split_mode != 0) {
        choice = totals.free_bytes == 0 ? 1 : 3;
    } else {
        p_.console.show_msg("Insufficient space on disk to hold file %s\n", entry.name.c_str());
        p_.console.show_msg("   Space needed = %ld, available %ld\n", static_cast<long>(entry.size),
                            static_cast<long>(totals.free_bytes));
        // An empty disk too small for the file: another disk would be too,
        // and each D would only make one more blank image.
        const auto whole = dos.disk_space(run_.target_drive - 'A');
        if (whole.ok() && whole->free_bytes == whole->total_bytes &&
            entry.size > whole->total_bytes) {
            p_.console.show_msg("%s can never fit on one disk of drive %c:\n", entry.name.c_str(),
                                run_.target_drive);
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
    switch (choice) {
        case 2:  // N
            p_.console.report_line("%s skipped-insufficient space\n", entry.name.c_str());
            p_.exit_code = 1;
            return Flow::kAfterFile;
        case 1:  // D
            if (mounter_.mount_next_disk() != 0) return Flow::kEndSpec;
            return Flow::kRetryTarget;
        case 3:  // S
            unavailable("Splitting a file across disks");
            p_.console.report_line("%s skipped-insufficient space\n", entry.name.c_str());
            p_.exit_code = 1;
            return Flow::kAfterFile;
        default:  // T or Esc
            p_.console.report_line("%s skipped-insufficient space\n", entry.name.c_str());
            p_.exit_code = 1;
            return Flow::kEndSpec;
    }
}

void MainRun::start_activity_line() {
    RunTotals& totals = p_.totals;
    const DirEntry& entry = run_.entry;
    ++totals.files_done;
    const std::string& name = opt_.append_mode != 0 ? entry.name : run_.new_name;
    if (opt_.windows == 1 || opt_.short_lines) {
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
    if (opt_.windows == 1) {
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

MainRun::Flow MainRun::move_by_rename(bool& renamed) {
    platform::Dos& dos = p_.dos();
    renamed = false;
    if (opt_.copy_mode == 2) return Flow::kNextFile;
    platform::Status moved;
    if (run_.target_exists && opt_.append_mode == 0) {
        // One step from the source to the target's place, so no moment
        // passes without either of them.
        moved = dos.replace(run_.source_file, run_.target_file, run_.carried_name);
        if (!moved.ok() && moved.error() == platform::kAccessDenied) {
            dos.set_attributes(run_.target_file, 0);
            moved = dos.replace(run_.source_file, run_.target_file, run_.carried_name);
        }
    } else if (run_.target_exists) {
        return Flow::kNextFile;  // appending goes through the copy
    } else {
        moved = dos.rename(run_.source_file, run_.target_file, run_.carried_name);
    }
    if (!moved.ok()) return Flow::kNextFile;
    renamed = true;
    if (opt_.descriptions) descriptions_.keep_description(run_.source_file, run_.target_file);
    if (!opt_.reset_target_attr && !(run_.entry.attr & platform::kAttrArchive)) {
        run_.entry.attr |= platform::kAttrArchive;
        const platform::Status set = dos.set_attributes(run_.target_file, run_.entry.attr);
        if (!set.ok()) {
            p_.console.show_msg("Set of attribute failed for %s (%d)\n", run_.target_file.c_str(),
                                static_cast<int>(set.error()));
            if (!opt_.batch) p_.keys.wait_key();
            p_.exit_code = 1;
            return Flow::kEndSpec;
        }
    }
    return Flow::kNextFile;
}

MainRun::Flow MainRun::copy() {
    for (;;) {
        int result = kCopyDone;
        if (!run_.merge_delete) {
            std::string source = run_.source_file;
            result = engine_.copy_file(source, run_.target_file, run_.entry, run_.carried_name);
        }
        if (result == kCopyDiskFull) result = kCopyNoEntry;
        if (result < 0) return Flow::kEnding;
        if (result == kCopyDone) {
            // Only a file that arrived takes its description along.
            if (opt_.descriptions && !run_.merge_delete) {
                descriptions_.keep_description(run_.source_file, run_.target_file);
            }
            return after_good_copy(false);
        }
        if (result == kCopyNoEntry) {
            p_.console.report_line("...\n");
            p_.console.clear_message_window(0);
            p_.console.show_msg("Insufficient directory space on disk or disk full. File %s\n",
                                run_.new_name.c_str());
            const int answer =
                p_.console.ask_choice("TD", "%s", "   <T>=terminate  <D>=Use another Disk : ");
            if (answer != 1) {
                p_.exit_code = 1;
                return Flow::kEndSpec;
            }
            switch (mounter_.mount_for_full_directory()) {
                case kNewDiskEnding:
                    return Flow::kEnding;
                case kNewDiskCommandError:
                    return Flow::kCommandError;
                case kNewDiskNoDirectory:
                    return Flow::kEndSpec;
                default:
                    break;
            }
            p_.console.report_line(
                "%s ... ", (opt_.append_mode != 0 ? run_.entry.name : run_.new_name).c_str());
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

// Links only ever come from host drives; they stay links where the target
// is one too.
bool MainRun::links_stay_links(char target_drive) const {
    return p_.dos().drive_kind(target_drive - 'A') == platform::DriveKind::kHostDirectory;
}

// A link goes over as a link, as cp -a and rsync -a copy it: what it points
// at is never read, and a move removes only the link itself.
MainRun::Flow MainRun::copy_link() {
    const platform::Status made =
        p_.dos().copy_link(run_.source_file, run_.target_file, run_.carried_name);
    if (made.ok()) return after_good_copy(false);
    const int err = made.error();
    p_.console.show_msg("Error %d (%s) creating output file %s\n", err, dos_error_text(err),
                        run_.target_file.c_str());
    p_.exit_code = 1;
    ++p_.totals.files_failed;
    p_.console.report_line("copy error!\n");
    return Flow::kAfterFile;
}

MainRun::Flow MainRun::after_good_copy(bool source_gone) {
    platform::Dos& dos = p_.dos();
    bool source_in_place = !source_gone;
    if (!source_gone && (opt_.copy_mode == 0 || opt_.copy_mode == 2 || run_.merge_delete)) {
        bool remove = true;
        if (opt_.copy_mode == 2) {
            p_.console.show_msg("/PX specified.  Delete the source file %s?\n",
                                run_.source_file.c_str());
            const int answer = p_.console.ask_choice(
                "YNCO", "%s", "<Y>es  <N>o  <C>ont src del  Cont n<O> src del");
            remove = answer == 0 || answer == 2;
            if (answer == 2) opt_.copy_mode = 0;
            if (answer == 3) opt_.copy_mode = 1;
        }
        if (remove) {
            if (!delete_file(dos, run_.source_file).ok()) {
                p_.console.show_msg("DOS error deleting file %s\n", run_.source_file.c_str());
                p_.keys.wait_key();
                p_.exit_code = 1;
                return Flow::kEndSpec;
            }
            source_in_place = false;
        }
    }
    if (opt_.reset_archive && source_in_place && (run_.entry.attr & platform::kAttrArchive)) {
        run_.entry.attr &= static_cast<std::uint8_t>(~platform::kAttrArchive);
        const platform::Status set = dos.set_attributes(run_.source_file, run_.entry.attr);
        if (!set.ok()) {
            p_.console.show_msg("Reset of ARCHIVE attribute failed for %s (%d)\n",
                                run_.source_file.c_str(), static_cast<int>(set.error()));
            p_.keys.wait_key();
            p_.exit_code = 1;
            return Flow::kEndSpec;
        }
    }
    if (opt_.reset_target_attr) descriptions_.reset_attr(run_.target_file);
    result_line();
    return Flow::kAfterFile;
}

void MainRun::result_line() {
    std::string& result = run_.words.result_word;
    result = opt_.test ? "*" : "";
    result += run_.merge_delete ? "Deleted" : opt_.copy_mode == 0 ? "Moved" : "Copied";
    p_.console.report_line("%s-%s\n", result.c_str(), run_.words.state_word.c_str());
}

}  // namespace zefra
