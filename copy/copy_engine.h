// The copy engine: copies one selected file to its target path with the
// requested sharing mode, appending when asked, carrying the date stamp and
// protection attributes, and showing progress in the status panel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "console/ask.h"
#include "console/messages.h"
#include "copy/copy_state.h"
#include "copy/split_names.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"
#include "select/dir_entry.h"

namespace zefra {

// Results of copy_file and open_target.
enum class CopyResult {
    kDone,
    kFailed,    // message shown; next file
    kNoEntry,   // access denied and no such file: a full directory or disk
    kDiskFull,  // the target filled up; nothing of it is left
    kFatal,     // the run ends
};

// The status panel fields the engine writes in window mode. Each takes a
// layout string ("0319%") and, for numbers, the value right-aligned in 8.
struct CopyPanel {
    std::function<void(const char* layout)> put_layout;
    std::function<void(const char* layout, std::uint64_t value)> show_number;
};

// How one file is split or joined; the run decides it before the copy.
struct SplitJob {
    // The source is the first part of a split file: its later parts follow
    // it into the one target.
    std::optional<FirstPart> join;
    // Bytes of the first output part; 0 writes the target whole. Later parts
    // take what their disk has free.
    std::uint64_t first_part_bytes = 0;
    // A join written to a diskette as parts: when all of it went into the
    // first part, that part takes the joined name.
    bool single_part_takes_name = false;
};

// What splitting asks of the run.
struct SplitHooks {
    // The existing-target step for a part's own name: true to write it (an
    // old file of that name may be replaced), false when it is to be kept.
    std::function<bool(const std::string& part_path)> part_target;
    // Asks for the next target disk at a split point: true when one is ready.
    std::function<bool()> mount_next_disk;
    // The user put another disk into a source drive while a join looked
    // for a part.
    std::function<void(char drive)> source_disk_changed;
    // Bytes of a joined file's later part, for the run's totals.
    std::function<void(std::uint64_t bytes)> later_part_read;
};

class CopyEngine {
  public:
    CopyEngine(platform::Dos& dos, Console& console, const CopyOptions& options);

    // Copies `source_path` to `target_path`, appended under an `append_mode`
    // of 1 (/AP) or 2 (/AZ), a new target made under `host_name` when given
    // (see Dos::create). `entry` is the source's entry; its size is raised
    // when more bytes were written than it said. Returns kDone, kFailed,
    // kNoEntry, kDiskFull or kFatal. A result other than kDone leaves no
    // partial target, and an old target is replaced only by a complete copy;
    // of a split target, the parts finished on earlier disks stay. `split`
    // joins a split source (`source_path` then names the part being read) or
    // writes the target as parts. The source is never changed.
    CopyResult copy_file(std::string& source_path, const std::string& target_path, DirEntry& entry,
                         AppendMode append_mode, std::string_view host_name = {},
                         const SplitJob& split = {});

    // Opens the target for writing (state().target). kDone, kFailed (message
    // shown) or kNoEntry (access denied and the target does not exist).
    CopyResult open_target(const std::string& target_path, AppendMode append_mode,
                           std::string_view host_name = {});

    CopyState& state() { return state_; }

    // Whether a full source path is a part of a split file this run has
    // already joined.
    bool part_joined(const std::string& path) const { return state_.joined_parts.contains(path); }
    bool any_part_joined() const { return !state_.joined_parts.empty(); }

    CopyPanel panel;  // window mode only
    AskChoice ask;    // default: the console's question
    SplitHooks split_hooks;

  private:
    bool window_mode() const { return options_.display_mode == DisplayMode::kWindows; }
    void blank_progress();
    bool obtain_buffer();
    CopyResult open_source(const std::string& source_path);
    CopyResult start_copy(const std::string& source_path,
                          std::pair<std::uint16_t, std::uint16_t>& stamp);
    CopyResult open_output(const std::string& name, std::string_view host_name,
                           AppendMode append_mode);
    // Split output and split input (split_copy.cpp).
    CopyResult copy_split(std::string& source_path, const std::string& target_path, DirEntry& entry,
                          AppendMode append_mode, std::string_view host_name, const SplitJob& job);
    CopyResult open_part(const std::string& target_path);
    CopyResult split_point(const std::string& target_path, std::uint16_t date);
    CopyResult next_source_part(std::string& source_path, const std::string& first_path,
                                const FirstPart& part, std::uint16_t first_date,
                                std::uint16_t& time);
    void note_part_read(const std::string& path);
    CopyResult copy_data(const std::string& source_path, const std::string& target_path,
                         DirEntry& entry);
    CopyResult finish_target(const std::string& target_path, const DirEntry& entry,
                             std::uint16_t date, std::uint16_t time);
    CopyResult position_for_append(const std::string& name, AppendMode append_mode);
    // Closes both files; a failed copy's target is taken away again.
    CopyResult fail(CopyResult result);

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    CopyState state_;
};

}  // namespace zefra
