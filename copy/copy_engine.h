// The copy engine: copies one selected file to its target path with the
// requested sharing mode, appending when asked, carrying the date stamp and
// protection attributes, and showing progress in the status panel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/ask.h"
#include "console/messages.h"
#include "copy/copy_state.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"
#include "select/dir_entry.h"

namespace zefra {

// Results of copy_file and open_target.
enum : int {
    kCopyDone = 0,
    kCopyFailed = 1,      // message shown; next file
    kCopyNoEntry = 5,     // access denied and no such file: a full directory or disk
    kCopyDiskFull = -10,  // the target filled up; nothing of it is left
    kCopyFatal = -1,      // the run ends
};

// The status panel fields the engine writes in window mode. Each takes a
// layout string ("0319%") and, for numbers, the value right-aligned in 8.
struct CopyPanel {
    std::function<void(const char* layout)> put_layout;
    std::function<void(const char* layout, std::uint64_t value)> show_number;
};

class CopyEngine {
  public:
    CopyEngine(platform::Dos& dos, Console& console, const CopyOptions& options);

    // Copies `source_path` to `target_path`, appended under an `append_mode`
    // of 1 (/AP) or 2 (/AZ), a new target made under `host_name` when given (see Dos::create).
    // `entry` is the source's entry; its size is raised when more bytes were written than it said.
    // Returns kCopyDone, kCopyFailed, kCopyNoEntry, kCopyDiskFull or kCopyFatal. A result other
    // than kCopyDone leaves no partial target, and an old target is replaced only by a complete
    // copy. The source is never changed.
    int copy_file(std::string& source_path, const std::string& target_path, DirEntry& entry,
                  int append_mode, std::string_view host_name = {});

    // Opens the target for writing (state().target). 0, 1 (message shown) or
    // 5 (access denied and the target does not exist).
    int open_target(const std::string& target_path, int append_mode,
                    std::string_view host_name = {});

    CopyState& state() { return state_; }

    CopyPanel panel;  // window mode only
    AskChoice ask;    // default: the console's question

  private:
    bool window_mode() const { return options_.windows == 1; }
    void blank_progress();
    bool obtain_buffer();
    int open_source(const std::string& source_path);
    int copy_data(const std::string& source_path, const std::string& target_path, DirEntry& entry);
    int finish_target(const std::string& target_path, const DirEntry& entry, std::uint16_t date,
                      std::uint16_t time);
    int position_for_append(const std::string& name, int append_mode);
    // Closes both files; a failed copy's target is taken away again.
    int fail(int result);

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    CopyState state_;
};

}  // namespace zefra
