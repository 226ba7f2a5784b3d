// Target directory creation: before files are written into a directory,
// make sure it exists on the disk now in the drive, asking the user, checking
// room and offering another disk as needed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/ask.h"
#include "console/messages.h"
#include "options/copy_options.h"
#include "options/run_totals.h"
#include "platform/dos/dos.h"

namespace zefra {

// The directories a tree copy makes after its source: the last `count`
// components of a target path stand for the last `count` of `source_dir`
// ("C:\SRC\SUB\"), and are found and made under those directories' own
// names.
struct CarriedDirs {
    std::string source_dir;
    std::size_t count = 0;
};

class TargetDirs {
  public:
    // Asks for the next target disk; true when one was mounted.
    using MountNextDisk = std::function<bool()>;

    TargetDirs(platform::Dos& dos, Console& console, const CopyOptions& options,
               const RunTotals& totals, int& exit_code);

    // True when the directory exists or was created (in test mode: would
    // be); false when the user answered N or Esc, or when there was no room
    // and no new disk (exit code 1). `path` becomes the DOS path of the
    // directory meant, its carried components named as the target disk
    // lists them.
    bool prepare_target_dir(std::string& path, bool test, const CarriedDirs& carried = {});
    bool prepare_target_dir(const std::string& path, bool test) {
        std::string resolved = path;
        return prepare_target_dir(resolved, test);
    }

    // Creates every missing directory along the path, the last
    // `host_names.size()` under those names, and names them in `path` as the
    // disk lists them. A refusal other than access denied (the name is
    // taken) ends the program with exit code 1.
    void create_dirs(std::string& path, const std::vector<std::string>& host_names);
    void create_dirs(const std::string& path) {
        std::string made = path;
        create_dirs(made, {});
    }

    // The directory scan entered another source directory: its first missing
    // target directory is reported again in test mode.
    void reset_test_report() { reported_in_test_ = false; }

    // A test pass is over: the real pass tests every directory again, since
    // the test pass only pretended to make them.
    void forget_last_prepared() {
        last_path_.clear();
        last_disk_count_ = -1;
    }

    MountNextDisk mount_next_disk;  // default: no disk offered (false)
    AskChoice ask;                  // default: the console's question

  private:
    bool directory_exists(const std::string& path) const;
    // Step of the preparation once the directory is known to be missing;
    // true when it was made (in test mode: would be).
    bool make_missing(std::string& dir, bool test, const std::vector<std::string>& host_names);
    // The own names of the carried source directories, outermost first.
    const std::vector<std::string>& host_names_of(const CarriedDirs& carried);
    // Names the carried components of `dir` as the directories that exist
    // hold them; false when one of them is missing.
    bool resolve_carried(std::string& dir, const std::vector<std::string>& host_names);

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    const RunTotals& totals_;
    int& exit_code_;

    std::string last_path_;      // last path found or made, and the disk it was on
    std::string last_resolved_;  // what it named on that disk
    CarriedDirs names_of_;       // whose host names names_ holds
    std::vector<std::string> names_;
    // A tree walk moves between neighbouring directories: what the last
    // directory's components were found to be ({key, name}) is asked again
    // for most of the next. Source paths to host names, and target parents
    // with a host name to the name found there (on the disk counted).
    using Memo = std::vector<std::pair<std::string, std::string>>;
    Memo host_memo_, carried_memo_;
    int carried_memo_disk_ = -1;
    int last_disk_count_ = -1;
    bool stop_asking_ = false;  // answered S: create without asking for the rest of the run
    bool reported_in_test_ = false;
};

}  // namespace zefra
