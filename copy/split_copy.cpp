// Split output and split input: a target written as numbered parts across
// disks, and the parts of a split file read back into one target.
#include <algorithm>

#include "console/error_text.h"
#include "copy/copy_engine.h"

namespace zefra {
namespace {

// Below this a disk is not worth a part: the user is asked for another.
constexpr std::uint64_t kLeastPartRoom = 1000;

// Errors that mean a part is not in the drive (rather than unreadable).
bool part_missing(platform::DosError err) {
    // Only these four errors lead to the "place disk" prompt; any other open error goes through
    // open_source and its retry.
    return err == platform::kFileNotFound || err == platform::kPathNotFound ||
           err == platform::kNotReady || err == platform::kInvalidDrive;
}

char drive_letter_of(const platform::Dos& dos, const std::string& path) {
    // Clearing bit 0x20 uppercases the letter, so "b:" gives 'B'. Without a prefix the current
    // drive is used, counted from 0 for A.
    if (path.size() >= 2 && path[1] == ':') return static_cast<char>(path[0] & ~0x20);
    return static_cast<char>('A' + dos.current_drive());
}

std::uint64_t free_bytes(const platform::Dos& dos, char letter) {
    const auto space = dos.disk_space(letter - 'A');
    // A failed query counts as 0 free bytes, which split_point treats as a full disk.
    return space.ok() ? space->free_bytes : 0;
}

}  // namespace

void CopyEngine::note_part_read(const std::string& path) {
    state_.any_split_joined = true;
    // Recorded for the run, so that parts met later by the scan are not copied again on their own.
    state_.joined_parts.insert(path);
}

CopyResult CopyEngine::copy_split(std::string& source_path, const std::string& target_path,
                                  DirEntry& entry, AppendMode append_mode,
                                  std::string_view host_name, const SplitJob& job) {
    // The split counters belong to one file and are reset here. Output is split only when the job
    // gives a first-part size, and that size is the first countdown.
    state_.part_names_made = 0;
    state_.split_input_counter = 0;
    state_.split_output = job.first_part_bytes > 0;
    state_.split_countdown = job.first_part_bytes;
    state_.output_part = 1;
    if (state_.split_output) console_.report_line(" splitting file...\n");
    std::pair<std::uint16_t, std::uint16_t> stamp;
    if (const CopyResult opened = start_copy(source_path, stamp); opened != CopyResult::kDone)
        return opened;
    const std::uint16_t date = stamp.first;
    // The date stays the first part's for the whole join; the time is replaced by each later
    // part's time word.
    std::uint16_t time = stamp.second;
    // Kept because source_path is changed to each successive part.
    const std::string first_path = source_path;
    if (job.join) {
        state_.split_input_counter = 1;
        state_.restored_ext_char = job.join->restored;
        note_part_read(source_path);
    }

    // A joined target is written whole into a work file (host drives) or
    // removed again on failure (images), like any copy: no partial file is
    // ever left under the joined name.
    const CopyResult opened = state_.split_output
                                  ? open_part(target_path)
                                  : open_output(target_path, host_name, append_mode);
    if (opened != CopyResult::kDone) return fail(opened);

    std::uint64_t written = 0;
    std::uint64_t part_read = 0;  // bytes of the current source part
    for (;;) {
        // A countdown of 0 at the top means the current part is full. It is closed and the next
        // one opened before any further read.
        if (state_.split_output && state_.split_countdown == 0) {
            if (const CopyResult next = split_point(target_path, date); next != CopyResult::kDone)
                return fail(next);
        }
        std::size_t request = state_.chunk_size;
        if (state_.split_output)
            request =
                static_cast<std::size_t>(std::min<std::uint64_t>(request, state_.split_countdown));
        state_.request_size = request;
        const platform::File::Transfer t =
            state_.target.file().copy_from(*state_.source, state_.buffer.get(), request);
        if (t.read_error != platform::kOk) {
            console_.show_msg("DOS Read error %d on input file %s.\n",
                              static_cast<int>(t.read_error), source_path.c_str());
            return fail(CopyResult::kFailed);
        }
        // A write that stores fewer bytes than were read, without an error, is treated as a full
        // disk.
        const bool short_write = t.write_error == platform::kOk && t.written < t.read;
        if (t.write_error == platform::kDiskFull || short_write) {
            console_.show_msg("Insufficient space on target volume for file %s\n",
                              target_path.c_str());
            return fail(CopyResult::kDiskFull);
        }
        if (t.write_error != platform::kOk) {
            console_.show_msg("DOS Write error %d on output file %s.\n",
                              static_cast<int>(t.write_error), target_path.c_str());
            return fail(CopyResult::kFailed);
        }
        written += t.written;
        part_read += t.read;
        if (window_mode() && panel.show_number) {
            panel.show_number("0319%", written);
            if (written > entry.size) panel.show_number("0309%", written);
        }
        // With joined input the total grows past the first part's listed size. For example, parts
        // of 360000 and 200000 bytes leave entry.size at 560000.
        if (written > entry.size) entry.size = written;
        // A full read means more may follow. A source whose length is an exact multiple of the
        // request ends on a later read of 0 bytes, which takes the part-end path below.
        if (t.read == request) {
            state_.progress_shown = 'x';
            if (state_.split_output) state_.split_countdown -= t.read;
            continue;
        }
        // This source part has ended.
        if (state_.split_input_counter > 1 && split_hooks.later_part_read)
            split_hooks.later_part_read(part_read);
        part_read = 0;
        // Without a join, or when the part's time word marks it as the last, the copy ends here.
        if (!job.join || !part_has_successor(time)) break;
        if (const CopyResult next =
                next_source_part(source_path, first_path, *job.join, date, time);
            next != CopyResult::kDone)
            return fail(next);
    }
    if (window_mode() && state_.progress_shown != ' ' && panel.show_number)
        panel.show_number("0319%", written);
    // The exact time comes from the last source opened.
    state_.target.keep_exact_time(state_.source->exact_time());
    state_.source->close();
    state_.source.reset();

    std::string written_name = target_path;
    if (state_.split_output) {
        written_name = make_part_name(state_.output_part, target_path).path;
        // The last part's time word may differ from the source's. The exact time is then dropped,
        // so that the word is the stamp written.
        const std::uint16_t last_time = last_part_time_word(time);
        if (last_time != time) state_.target.keep_exact_time(std::nullopt);
        time = last_time;
    }
    if (const CopyResult finished = finish_target(written_name, entry, date, time);
        finished != CopyResult::kDone)
        return fail(finished);

    // Only when no split point was reached is the single part renamed to the target's own name.
    if (job.single_part_takes_name && state_.output_part == 1) {
        // All of the joined data fitted on this disk: it is no part any more.
        const platform::Status named = dos_.replace(written_name, target_path, host_name);
        if (!named.ok()) {
            const int err = named.error();
            console_.show_msg("Error %d (%s) creating output file %s\n", err, dos_error_text(err),
                              target_path.c_str());
            return CopyResult::kFailed;
        }
        written_name = target_path;
    }
    if (window_mode() && state_.progress_shown != ' ') blank_progress();
    if (state_.split_output) console_.report_line("    %s -- ", written_name.c_str());
    if (job.join) {
        console_.report_line("Split input...\n");
        console_.report_line("  %s has %8ld characters  \n", entry.name.c_str(),
                             static_cast<long>(entry.size));
        console_.report_line("%21s", "");
    }
    return CopyResult::kDone;
}

CopyResult CopyEngine::open_part(const std::string& target_path) {
    const PartName part = make_part_name(state_.output_part, target_path);
    // Saved for split_point, which builds the part's time word from it.
    state_.saved_ext_char = part.replaced;
    // A part has a name of its own: whatever has that name is judged by the
    // existing-target rules, never overwritten unasked.
    if (split_hooks.part_target && !split_hooks.part_target(part.path)) {
        console_.show_msg("Unable to split file to new disk - %s\n", target_path.c_str());
        return CopyResult::kFailed;
    }
    ++state_.part_names_made;
    // The "split to" line is shown only while the count of parts opened matches the part number.
    if (state_.part_names_made == state_.output_part)
        console_.report_line("    split to: %s\n", part.path.c_str());
    // No host name and no append, so each part is written as a new file.
    return open_output(part.path, {}, AppendMode::kOff);
}

CopyResult CopyEngine::split_point(const std::string& target_path, std::uint16_t date) {
    const std::string part_path = make_part_name(state_.output_part, target_path).path;
    // The stamp is set on the still-open part, before the close below.
    if (!options_.reset_date) {
        const platform::Status stamped =
            state_.target.set_date_time(date, part_time_word(state_.saved_ext_char));
        if (!stamped.ok()) {
            console_.show_msg("DOS error %d setting file's date stamp %s\n",
                              static_cast<int>(stamped.error()), part_path.c_str());
            return CopyResult::kFailed;
        }
    }
    const platform::Status closed = state_.target.close();
    if (!closed.ok()) {
        if (closed.error() == platform::kDiskFull) {
            console_.show_msg("Insufficient space on target volume for file %s\n",
                              part_path.c_str());
            return CopyResult::kDiskFull;
        }
        console_.show_msg("DOS Write error %d on output file %s.\n",
                          static_cast<int>(closed.error()), part_path.c_str());
        return CopyResult::kFailed;
    }
    // The part is committed before the disk may be changed, so a full part is complete before the
    // next disk is asked for.
    if (const platform::Status put = state_.target.commit(); !put.ok()) {
        const int err = put.error();
        console_.show_msg("Error %d (%s) creating output file %s\n", err, dos_error_text(err),
                          part_path.c_str());
        return CopyResult::kFailed;
    }

    const char drive = drive_letter_of(dos_, target_path);
    // Below kLeastPartRoom a new disk is asked for and its free space taken as it is. For example,
    // a mounted disk with 500 free bytes is used; only 0 makes the loop ask again.
    do {
        state_.split_countdown = free_bytes(dos_, drive);
        if (state_.split_countdown < kLeastPartRoom) {
            console_.show_msg("Disk full, provide new disk to complete copy\n");
            if (!split_hooks.mount_next_disk || !split_hooks.mount_next_disk()) {
                console_.show_msg("Unable to split file to new disk - %s\n", target_path.c_str());
                return CopyResult::kFailed;
            }
            state_.split_countdown = free_bytes(dos_, drive);
        }
    } while (state_.split_countdown == 0);

    // The counter is raised before the check, so the part that fails is kMaxSplitParts + 1. Every
    // key but Esc is ignored while waiting.
    if (++state_.output_part > kMaxSplitParts) {
        console_.keys().play_sound(3);
        console_.show_msg(" Critical error.  File cannot be be split into more than 9 parts.\n");
        console_.show_msg(" Press ESC to exit.\n");
        while (console_.keys().wait_key() != kKeyEsc) {
        }
        return CopyResult::kFatal;
    }
    return open_part(target_path);
}

CopyResult CopyEngine::next_source_part(std::string& source_path, const std::string& first_path,
                                        const FirstPart& part, std::uint16_t first_date,
                                        std::uint16_t& time) {
    state_.source->close();
    state_.source.reset();
    // n is the number of the part wanted, counted from 1 for the first.
    const int n = ++state_.split_input_counter;
    const char drive = drive_letter_of(dos_, first_path);
    if (n > kMaxSplitParts) {
        // A ninth part that claims a successor: there can be none.
        console_.show_msg("Unable to locate remaining part of split file %s\n", first_path.c_str());
        console_.show_msg("Terminating copy of this file\n");
        return CopyResult::kFailed;
    }
    const std::string name = successor_name(first_path, part, n);
    for (;;) {
        auto opened = dos_.open(name, platform::OpenMode::kRead, platform::ShareMode::kCompat);
        // Only an error that means the part is not in the drive falls through to the prompt.
        if (!opened.ok() && !part_missing(opened.error())) {
            // There, but unreadable: the usual open with its retry.
            if (const CopyResult again = open_source(name); again != CopyResult::kDone)
                return again;
            opened = std::move(state_.source);
        }
        if (opened.ok()) {
            const auto stamp = opened.value()->get_date_time();
            // A part of another date belongs to another split file.
            if (stamp.ok() && stamp.value().first == first_date) {
                state_.source = std::move(opened.value());
                time = stamp.value().second;
                source_path = name;
                note_part_read(name);
                return CopyResult::kDone;
            }
        }
        console_.show_msg("Need remaining part of split file.  Name = %s\n", name.c_str());
        console_.show_msg("Press any key after placing disk in drive %c:.\n", drive);
        // Esc ends this file. Any other key clears the message, tells the hook that the source
        // disk changed and tries the same name again.
        if (console_.keys().wait_key() == kKeyEsc) {
            console_.show_msg("Unable to locate remaining part of split file %s\n", name.c_str());
            console_.show_msg("Terminating copy of this file\n");
            return CopyResult::kFailed;
        }
        console_.clear_message_window(0);
        if (split_hooks.source_disk_changed) split_hooks.source_disk_changed(drive);
    }
}

}  // namespace zefra
