// Synchronising deletions (/DY): target files that no source directory
// feeding their directory holds, and, under /S, target directories without
// a source counterpart. Decided only from complete reads of the source,
// made once per target directory before anything is copied into it, and
// only reported in test mode.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/messages.h"
#include "disk/erase.h"
#include "disk/format_prompts.h"
#include "disk/sync_source.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"

namespace zefra {

// Results of the synchronisation.
enum class SyncResult { kDone, kStopped };

// Why the sync of a source item cannot be made safe; empty when it can.
// Several source directories feeding one target directory from different
// specifications, lists or drives would each see only their own names.
std::string sync_refusal(const std::string& source_spec, const CopyOptions& options);

class SyncDeleter {
  public:
    // `placement` is the copy's own rule: the target directory ('\' at the
    // end) the files of a source directory go to.
    using Placement = std::function<std::string(const std::string& source_dir)>;

    SyncDeleter(platform::Dos& dos, Console& console, const CopyOptions& options,
                DriveEraser& eraser, int& exit_code);

    // A new source item: reads the source from `start` (the whole tree with
    // `tree`) and forgets which target directories were synchronised.
    void start(const std::string& start, bool tree, Placement placement);

    // Deletes the target files missing in every source directory that feeds
    // the target directory of `source_dir`; once per target directory.
    // kDone, or kStopped when Esc ended it.
    SyncResult sync_delete_files(const std::string& source_dir);

    // Removes the directories below the target directory that have no source
    // counterpart; `target_dir` itself (the one the user named) always
    // stays. kDone, or kStopped when Esc ended it.
    SyncResult sync_delete_dirs(const std::string& target_dir);

    DiskPrompts prompts;

  private:
    struct Pending {
        std::string target;             // ending in '\'
        std::vector<std::string> from;  // its source counterparts
    };
    // A waiting key: the prompt; true for Esc.
    bool stopped_by_key();
    void delete_file(const std::string& dir, const platform::FoundEntry& file);
    std::vector<platform::FoundEntry> subdirectories(const std::string& dir);
    // Source directories whose files go to `target` (never empty: the
    // source directory itself at least, read now when the snapshot lacks it).
    std::vector<const SourceDir*> feeding(const std::string& target, const std::string& source);
    void unreadable(const std::string& source, const std::string& target, const char* what);

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    DriveEraser& eraser_;
    int& exit_code_;
    Placement placement_;
    std::string start_;
    SourceSnapshot source_;
    std::map<std::string, std::vector<std::string>> feeds_;  // target dir -> source dirs
    std::set<std::string> synced_;                           // target dirs done
};

}  // namespace zefra
