// The state of the main run between passes, specifications and files.
#pragma once

#include <string>

#include "options/file_words.h"
#include "platform/command/zip_directory.h"
#include "select/dir_entry.h"

namespace zefra {

struct RunState {
    std::string source_dir;   // resolved source directory, ending in '\'
    std::string source_name;  // file-name pattern of the current specification
    std::string target_dir;   // resolved target directory
    std::string target_name;  // new-name part of the target; empty keeps each name
    std::string target_file;  // the current file's target directory, then with its new name
    std::string target_base;  // current target directory, made again on a new disk
    std::string source_file;  // source_dir and the entry's name
    std::string new_name;     // the name the file gets at the target
    // The source's own name the target is made under when the copy keeps
    // the name (no new-name pattern); empty otherwise.
    std::string carried_name;
    DirEntry entry;  // the current file
    char source_drive = 'C';
    char target_drive = 'C';
    std::string source_label;  // volume labels read from the two drives
    std::string target_label;
    FileWords words;             // skip reason, state and result words of the current file
    bool list_input = false;     // the specification names an input list ('@')
    bool source_is_dir = false;  // the specification named a directory
    // ZIP member delivery under /IZ: an archive is open, and the entry is
    // its member `zip_member` while `is_member` holds.
    bool in_zip = false;
    bool is_member = false;
    std::string zip_path;
    platform::ZipMember zip_member;
    // Best-fit deferral under /FI, /SN, /SO: 0 off, 1 collecting, 4 taking.
    int fill_state = 0;
    std::uint64_t fill_capacity = 0;
    bool erase_done = false;         // the /D- erase has been done
    bool sync_done = false;          // /DY sync done for the current directory
    bool continuous_errors = false;  // copy errors no longer pause
    bool prompted = false;           // the existing-target question was answered
    // Facts the existing-target step hands to the transfer.
    bool target_exists = false;
    std::uint64_t target_size = 0;
    bool merge_delete = false;  // /ME: the source is only deleted
};

}  // namespace zefra
