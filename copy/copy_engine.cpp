/*
 * Copies one file whole: start_copy gets the shared transfer buffer, opens the source (retrying on
 * a sharing conflict when the user asks) and reads its date stamp; open_output opens the target,
 * lifting its protection under /RO or /SF and positioning for /AP or /AZ; copy_data moves the
 * bytes with copy_many; finish_target stamps, closes, restores attributes and commits the target.
 * All of them share state_, which holds the buffer, both files, the split counters and the
 * progress flag. Any failure after the source is open goes through fail, which closes the source
 * and abandons the target. Split or joined copies branch off to copy_split before any of this.
 */
#include "copy/copy_engine.h"

#include <algorithm>
#include <new>

#include "console/error_text.h"

namespace zefra {
namespace {

using platform::DosError;
using platform::File;

// The attributes that need /RO or /SF: finish_target puts them back on the target only when the
// source has one of them and one of those options is set.
constexpr std::uint8_t kProtectionBits =
    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;
// The byte /AZ looks for at the end of the file being appended to.
constexpr unsigned char kCtrlZ = 0x1A;

// Source sharing by /SH: none, /SHN, /SHR, /SHA.
platform::ShareMode share_mode_of(SourceShare share) {
    switch (share) {
        case SourceShare::kDenyAll:
            return platform::ShareMode::kDenyAll;
        case SourceShare::kDenyWrite:
            return platform::ShareMode::kDenyWrite;
        case SourceShare::kDenyNone:
            return platform::ShareMode::kDenyNone;
        case SourceShare::kPlain:
            break;
    }
    // SourceShare::kPlain, and any value outside the cases above, gets DOS compatibility mode.
    return platform::ShareMode::kCompat;
}

// DOS open and create answer 5 for sharing and lock conflicts; the extended
// error alone tells them apart.
int as_dos_open_error(DosError err) {
    // Folding both into 5 means open_source and open_output need test only kAccessDenied for their
    // retry and protection paths, and the messages show that code.
    if (err == platform::kSharingViolation || err == platform::kLockViolation)
        return platform::kAccessDenied;
    return err;
}

}  // namespace

// ask starts as the console's question but is public, so a caller may replace it before copying.
CopyEngine::CopyEngine(platform::Dos& dos, Console& console, const CopyOptions& options)
    : ask(console_ask(console)), dos_(dos), console_(console), options_(options), state_(dos) {}

void CopyEngine::blank_progress() {
    // progress_shown set to ' ' marks the field as blank, so start_copy and copy_file blank it
    // again only after copy_data has shown something.
    if (panel.put_layout) panel.put_layout("0319+        ");
    state_.progress_shown = ' ';
}

bool CopyEngine::obtain_buffer() {
    // The buffer is made once and reused for every later file.
    if (state_.buffer != nullptr) return true;
    try {
        // Left uninitialised: it only carries bytes that copy_many reads in before writing them
        // out.
        state_.buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunkSize);
    } catch (const std::bad_alloc&) {
        console_.report_line(" -- memory error\n");
        console_.show_msg(
            "ERROR - Insufficient memory for ZEFRA processing (%d). <PRESS ANY KEY>\n", -1);
        console_.keys().play_sound(3);
        // In batch mode nobody waits for a key; the false result makes start_copy return kFatal,
        // which ends the run.
        if (!options_.batch) console_.keys().wait_key();
        return false;
    }
    // chunk_size is set only after the allocation succeeds, so copy_data never sees a size without
    // a buffer.
    state_.chunk_size = kChunkSize;
    return true;
}

// The buffer ready, the source open and its date stamp read: the start of
// every copy, whole or split.
CopyResult CopyEngine::start_copy(const std::string& source_path,
                                  std::pair<std::uint16_t, std::uint16_t>& stamp) {
    if (window_mode() && state_.progress_shown != ' ') blank_progress();
    if (!obtain_buffer()) return CopyResult::kFatal;
    // Nothing is open before this, so open_source's failure is returned as it is, without fail.
    if (const CopyResult opened = open_source(source_path); opened != CopyResult::kDone)
        return opened;
    const auto read = state_.source->get_date_time();
    if (!read.ok()) {
        console_.show_msg("DOS error %d getting file's date stamp %s\n",
                          static_cast<int>(read.error()), source_path.c_str());
        return fail(CopyResult::kFailed);
    }
    stamp = read.value();
    return CopyResult::kDone;
}

// A whole-file copy clears the split counters so that copy_data does not limit requests to a
// part's size.
CopyResult CopyEngine::copy_file(std::string& source_path, const std::string& target_path,
                                 DirEntry& entry, AppendMode append_mode,
                                 std::string_view host_name, const SplitJob& split) {
    if (split.join || split.first_part_bytes > 0)
        return copy_split(source_path, target_path, entry, append_mode, host_name, split);
    state_.part_names_made = 0;
    state_.split_input_counter = 0;
    state_.split_output = false;
    state_.split_countdown = 0;
    std::pair<std::uint16_t, std::uint16_t> stamp;
    if (const CopyResult opened = start_copy(source_path, stamp); opened != CopyResult::kDone)
        return opened;
    const auto [date, time] = stamp;
    state_.source_stamp = stamp;
    state_.source_exact_time = state_.source->exact_time();
    state_.source_bytes_read = 0;

    if (const CopyResult opened = open_target(target_path, append_mode, host_name);
        opened != CopyResult::kDone)
        return fail(opened);
    if (const CopyResult copied = copy_data(source_path, target_path, entry);
        copied != CopyResult::kDone)
        return fail(copied);
    // The source is closed before finish_target, so a failure there leaves fail only the target to
    // abandon.
    state_.target.keep_exact_time(state_.source->exact_time());
    state_.source->close();
    state_.source.reset();

    if (const CopyResult finished = finish_target(target_path, entry, date, time);
        finished != CopyResult::kDone)
        return fail(finished);

    if (window_mode() && state_.progress_shown != ' ') blank_progress();
    if (state_.split_output) console_.report_line("    %s -- ", target_path.c_str());
    return CopyResult::kDone;
}

// Loops only while the folded error is access denied, the run is not batch and the answer is R
// (position 0); Esc gives kChoiceEsc, which is not 0, so it also ends in kFailed.
CopyResult CopyEngine::open_source(const std::string& source_path) {
    for (;;) {
        auto opened =
            dos_.open(source_path, platform::OpenMode::kRead, share_mode_of(options_.share_mode));
        if (opened.ok()) {
            state_.source = std::move(opened.value());
            return CopyResult::kDone;
        }
        const int err = as_dos_open_error(opened.error());
        console_.show_msg("\nError %d (%s) reading input file %s\n", err, dos_error_text(err),
                          source_path.c_str());
        console_.keys().play_sound(3);
        if (err != platform::kAccessDenied || options_.batch) return CopyResult::kFailed;
        if (ask("RN", "Press <R> to retry file access, otherwise <N>? ") != 0)
            return CopyResult::kFailed;
    }
}

CopyResult CopyEngine::open_target(const std::string& target_path, AppendMode append_mode,
                                   std::string_view host_name) {
    return open_output(target_path, host_name, append_mode);
}

// Makes at most two opens: the first plain; after access denied, and only under /RO or /SF, a
// second once lift_protection succeeds. Without either option, a target that cannot be found means
// the denial came from a full directory or disk, so kNoEntry is returned instead of the protection
// message. Any other error, or a second denial, ends in kFailed.
CopyResult CopyEngine::open_output(const std::string& name, std::string_view host_name,
                                   AppendMode append_mode) {
    const bool append = append_mode != AppendMode::kOff;
    for (int attempt = 0;; ++attempt) {
        const int err = as_dos_open_error(state_.target.open(name, append, attempt > 0, host_name));
        if (err == platform::kOk) break;
        if (err != platform::kAccessDenied || attempt > 0) {
            console_.show_msg("Error %d (%s) creating output file %s\n", err, dos_error_text(err),
                              name.c_str());
            return CopyResult::kFailed;
        }
        if (!options_.read_only && !options_.sys_hidden) {
            if (!dos_.get_attributes(name).ok()) return CopyResult::kNoEntry;
            console_.show_msg("Target file %s protected. Need /RO or /SF parameter.\n",
                              name.c_str());
            return CopyResult::kFailed;
        }
        const platform::Status lifted = state_.target.lift_protection(name, append);
        if (!lifted.ok()) {
            const int code = lifted.error();
            console_.show_msg("DOS error %d (%s) setting attribute for %s\n", code,
                              dos_error_text(code), name.c_str());
            return CopyResult::kFailed;
        }
    }
    // Only an open that the target reports as kAppend needs positioning at the end.
    if (state_.target.kind() != TargetOutput::Kind::kAppend) return CopyResult::kDone;
    return position_for_append(name, append_mode);
}

// Finds where appended data begins. Example: an /AZ target of 100 bytes ending in Ctrl-Z gives
// start 99 and the file positioned at byte 99, so the first write replaces the Ctrl-Z. If the last
// byte is anything else, the one-byte read has already left the position at the end, so start
// stays 100.
CopyResult CopyEngine::position_for_append(const std::string& name, AppendMode append_mode) {
    File& file = state_.target.file();
    const auto end = file.seek(0, File::Whence::kEnd);
    if (!end.ok()) {
        const int err = end.error();
        console_.show_msg("\nError %d (%s) positioning to end of output file %s\n", err,
                          dos_error_text(err), name.c_str());
        return CopyResult::kFailed;
    }
    std::uint64_t start = *end;
    bool over_ctrl_z = false;
    if (append_mode == AppendMode::kAppendDropCtrlZ && start > 0) {
        // /AZ: a final Ctrl-Z marks the end of a text file; the new data
        // takes its place.
        bool positioned = false;
        unsigned char last = 0;
        // An empty file is skipped by the check above, so seeking to -1 from the end is never
        // needed for it.
        if (file.seek(-1, File::Whence::kEnd).ok()) {
            const auto got = file.read(&last, 1);
            positioned = got.ok() && *got == 1;
        }
        if (positioned && last == kCtrlZ && file.seek(-1, File::Whence::kEnd).ok()) {
            --start;
            over_ctrl_z = true;
        }
        // A probe that failed part-way must not leave the data to be written
        // over the file's last byte.
        if (!positioned && !file.seek(0, File::Whence::kEnd).ok()) {
            console_.show_msg("\nError %d (%s) positioning to end of output file %s\n",
                              static_cast<int>(platform::kSeekError),
                              dos_error_text(platform::kSeekError), name.c_str());
            return CopyResult::kFailed;
        }
    }
    // Records the offset and whether the Ctrl-Z was overwritten, for the target to use later.
    state_.target.set_append_start(start, over_ctrl_z);
    return CopyResult::kDone;
}

CopyResult CopyEngine::copy_data(const std::string& source_path, const std::string& target_path,
                                 DirEntry& entry) {
    // Each chunk needs a step of its own only for the progress field and at
    // split points; otherwise the rest of the file goes in one request, one
    // byte past its size so that the end shows at once.
    const bool by_chunk = state_.split_output || (window_mode() && panel.show_number);
    std::uint64_t written = 0;
    for (;;) {
        state_.request_size = state_.chunk_size;
        // At a split point the request shrinks to what is left of the current part.
        if (state_.split_output && state_.split_countdown > 0) {
            state_.request_size = static_cast<std::size_t>(
                std::min<std::uint64_t>(state_.request_size, state_.split_countdown));
        }
        std::uint64_t request = state_.request_size;
        // The check avoids unsigned wrap-around when the source has grown beyond what entry said.
        // Example: entry.size 100000 with nothing written asks for 100001 bytes; a read of 100000
        // differs from the request, so the loop ends after one call.
        if (!by_chunk && entry.size >= written) {
            request = std::max<std::uint64_t>(request, entry.size - written + 1);
        }
        const File::Transfer t = state_.target.file().copy_many(*state_.source, state_.buffer.get(),
                                                                state_.chunk_size, request);
        // A read error is checked before the write results, since nothing valid was read.
        if (t.read_error != platform::kOk) {
            console_.show_msg("DOS Read error %d on input file %s.\n",
                              static_cast<int>(t.read_error), source_path.c_str());
            return CopyResult::kFailed;
        }
        if (t.read == 0) break;
        state_.source_bytes_read += t.read;
        // A write that stops short with no error is taken as a full disk, as DOS reports it.
        const bool short_write = t.write_error == platform::kOk && t.written < t.read;
        if (t.write_error == platform::kDiskFull || short_write) {
            console_.show_msg("Insufficient space on target volume for file %s\n",
                              target_path.c_str());
            return CopyResult::kDiskFull;
        }
        if (t.write_error != platform::kOk) {
            console_.show_msg("DOS Write error %d on output file %s.\n",
                              static_cast<int>(t.write_error), target_path.c_str());
            return CopyResult::kFailed;
        }

        written += t.written;
        if (window_mode() && panel.show_number) {
            panel.show_number("0319%", written);
            // Once the file proves larger than its entry said, the size field is updated as well.
            if (written > entry.size) panel.show_number("0309%", written);
        }
        if (written > entry.size) entry.size = written;

        // Marks that the progress field holds a number, so that the next copy blanks it first.
        if (by_chunk ? t.read == request : written >= state_.chunk_size)
            state_.progress_shown = 'x';
        // A read shorter than the request means the end of the source; the split countdown only
        // drops by full reads.
        if (t.read != request) break;
        if (state_.split_output) state_.split_countdown -= t.read;
    }
    if (window_mode() && state_.progress_shown != ' ' && panel.show_number)
        panel.show_number("0319%", written);
    return CopyResult::kDone;
}

CopyResult CopyEngine::finish_target(const std::string& target_path, const DirEntry& entry,
                                     std::uint16_t date, std::uint16_t time) {
    // With reset_date set the target keeps the date of the copy itself.
    if (!options_.reset_date) {
        const platform::Status stamped = state_.target.set_date_time(date, time);
        if (!stamped.ok()) {
            console_.show_msg("DOS error %d setting file's date stamp %s\n",
                              static_cast<int>(stamped.error()), target_path.c_str());
            return CopyResult::kFailed;
        }
    }
    // A full disk may first show when the file is closed.
    const platform::Status closed = state_.target.close();
    // Checked before the general error so a full disk gives kDiskFull, not a write error.
    if (closed.error() == platform::kDiskFull) {
        console_.show_msg("Insufficient space on target volume for file %s\n", target_path.c_str());
        return CopyResult::kDiskFull;
    }
    if (!closed.ok()) {
        console_.show_msg("DOS Write error %d on output file %s.\n",
                          static_cast<int>(closed.error()), target_path.c_str());
        return CopyResult::kFailed;
    }

    if ((options_.read_only || options_.sys_hidden) && (entry.attr & kProtectionBits) != 0) {
        // Archive is added to the source's attributes; written_path names the file actually
        // written, which may differ from target_path.
        const std::uint8_t attr = entry.attr | platform::kAttrArchive;
        const platform::Status set = dos_.set_attributes(state_.target.written_path(), attr);
        if (!set.ok()) {
            console_.show_msg("DOS error %d changing file attribute on %s\n",
                              static_cast<int>(set.error()), target_path.c_str());
            return CopyResult::kFailed;
        }
    }

    // Commit comes last, so an old target is replaced only after the data, stamp and attributes
    // are all in place.
    const platform::Status put = state_.target.commit();
    if (!put.ok()) {
        const int err = put.error();
        console_.show_msg("Error %d (%s) creating output file %s\n", err, dos_error_text(err),
                          target_path.c_str());
        return CopyResult::kFailed;
    }
    return CopyResult::kDone;
}

// Returns its argument unchanged so callers can write return fail(result); the source is closed
// only when one is open.
CopyResult CopyEngine::fail(CopyResult result) {
    if (state_.source) {
        state_.source->close();
        state_.source.reset();
    }
    state_.target.abandon();
    return result;
}

}  // namespace zefra
