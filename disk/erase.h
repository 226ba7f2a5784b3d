// Erasing target disks and trees: emptying a whole target drive before
// files are copied to it (/D-, /D2), and removing one directory tree on the
// target with a line for each file and directory (/DY), only reporting in
// test mode.
#pragma once

#include <functional>
#include <string>

#include "console/messages.h"
#include "disk/format_prompts.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"

namespace zefra {

// Results of remove_tree.
enum class RemoveTreeResult { kRemoved, kStopped, kNotEntered };

// The status panel fields remove_tree keeps current in window mode.
struct EraseDisplay {
    std::function<void(const std::string& dir)> path;            // source "Path:" field
    std::function<void(const platform::FoundEntry& file)> file;  // name, size, date and time
};

class DriveEraser {
  public:
    DriveEraser(platform::Dos& dos, Console& console, const CopyOptions& options);

    // Deletes every file and directory on the drive; the root stays. Drives
    // beyond B: are asked about once per run, and a refusal holds for the
    // rest of it. True when erased or declined; false when the drive could
    // not be made current.
    bool erase_drive(char letter);
    // Deletes everything below a directory, then the directory itself.
    // Failures leave what cannot be deleted in place.
    void erase_directory(const std::string& dir);

    // remove_tree with the abort flag cleared, the path's drive made current
    // for it, and the current drive and directories put back afterwards.
    RemoveTreeResult remove_tree_at(const std::string& path);
    // Removes a tree (a root keeps itself): kRemoved, kStopped (Esc), or
    // kNotEntered. A directory that stays after being emptied ends the
    // program (exit code 2).
    RemoveTreeResult remove_tree(const std::string& path);

    bool aborted() const { return abort_; }

    DiskPrompts prompts;
    EraseDisplay display;

  private:
    // Whether `name` in `dir` is a directory of its own rather than a link
    // to one elsewhere, which is never descended into.
    bool own_subdirectory(const std::string& dir, const std::string& dir_true,
                          const std::string& name) const;
    void remove_file(const std::string& dir, const platform::FoundEntry& file, bool test);
    // A key while deleting: the user may stop.
    void check_keyboard();

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    bool ask_erase_ = true;       // the drive question has not been asked yet
    bool erase_allowed_ = false;  // its answer was yes
    bool abort_ = false;          // Esc stopped remove_tree
};

}  // namespace zefra
