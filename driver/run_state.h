// The state of the main run between passes and specifications; what
// belongs to one file travels in its FileJob.
#pragma once

#include <cstdint>
#include <string>

#include "platform/command/zip_directory.h"
#include "select/dir_entry.h"

namespace zefra {

struct RunState {
    std::string source_dir;    // resolved source directory, ending in '\'
    std::string source_name;   // file-name pattern of the current specification
    std::string target_dir;    // resolved target directory
    std::string target_name;   // new-name part of the target; empty keeps each name
    std::string target_base;   // current target directory, made again on a new disk
    char target_drive = 'C';   // the target drive of the latest file (a new disk goes there)
    std::string source_label;  // volume labels read from the two drives
    std::string target_label;
    // A drive's label as last read: it holds until a new disk or a key (a
    // disk may have been changed while the user was asked).
    struct LabelMemo {
        char drive = 0;  // none yet
        int disk_count = 0;
        std::uint64_t keys_read = 0;
        std::string label;
    };
    LabelMemo label_memos[2];
    bool list_input = false;         // the specification names an input list ('@')
    bool source_is_dir = false;      // the specification named a directory
    bool erase_done = false;         // the /D- erase has been done
    bool continuous_errors = false;  // copy errors no longer pause
    bool replace_all = false;        // C answered: every later target is replaced
    // ZIP member delivery under /IZ: an archive is open; its members come
    // as files of their own, each starting from the archive's entry.
    bool in_zip = false;
    std::string zip_path;
    DirEntry zip_entry;
    // Best-fit deferral under /FI, /SN, /SO: files held back, then taken.
    enum class Fill { kOff, kCollecting, kTaking };
    Fill fill_state = Fill::kOff;
    std::uint64_t fill_capacity = 0;
    // The free space of a host target drive as last measured, less what the
    // copies since may have taken.
    struct FreeEstimate {
        char drive = 0;  // none yet
        std::uint64_t bytes = 0;
        int files = 0;  // files since the measure
    } free_estimate;
};

}  // namespace zefra
