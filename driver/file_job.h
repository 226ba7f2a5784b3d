// One file of the main run as a value: made for each candidate the scan
// delivers and handed through the file step, the transfer, the copy, the
// result line and the after-file step. Nothing in it outlives the file.
#pragma once

#include <cstdint>
#include <string>

#include "copy/copy_engine.h"
#include "copy/existing_target.h"
#include "options/file_words.h"
#include "platform/command/zip_directory.h"
#include "select/dir_entry.h"

namespace zefra {

struct FileJob {
    DirEntry entry;           // the file as the scan delivered it
    std::string source_file;  // the source directory and the entry's name
    std::string new_name;     // the name the file gets at the target
    std::string target_file;  // the file's target directory, then with its new name
    // The source's own name the target is made under when the copy keeps
    // the name (no new-name pattern); empty otherwise.
    std::string carried_name;
    char source_drive = 'C';
    char target_drive = 'C';
    FileWords words;  // skip reason, state and result words
    // The run's modes, as the existing-target step leaves them for this file.
    FileModes modes;
    // What the existing-target step decided for the transfer.
    bool prompted = false;  // the question was answered: no /P question
    bool target_exists = false;
    std::uint64_t target_size = 0;
    bool merge_delete = false;         // /ME: the source is only deleted
    SaveOld save_dups = SaveOld::kNo;  // as the existing-target step decided
    SplitJob split;                    // how the file is split or joined
    bool from_fill = false;            // taken from the held-back fill list
    // A member of the open archive (/IZ), delivered under the entry.
    bool is_member = false;
    platform::ZipMember zip_member;
};

}  // namespace zefra
