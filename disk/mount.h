// Mounting further target disks: when the target disk is full, ask for the
// next diskette in the same drive, make sure it is formatted, check its
// volume label against /VL:, erase it for /D- or /D2 and make the current
// target directory on it. Also the volume label of a drive's disk.
#pragma once

#include <functional>
#include <string>

#include "console/messages.h"
#include "disk/erase.h"
#include "disk/format.h"
#include "disk/format_prompts.h"
#include "options/copy_options.h"
#include "options/run_totals.h"
#include "platform/dos/dos.h"

namespace zefra {

// The label of the disk in a drive (1 = A:, 0 = the current drive) without
// the dot a search shows in an 11-character label: true when there is one,
// false (and an empty label) when there is none.
bool read_volume_label(platform::Dos& dos, int drive_number, std::string& label);

// Results of mount_for_full_directory.
enum class NewDiskResult {
    kMounted,
    kEnding,        // Esc at the key prompt: the run ends
    kCommandError,  // Esc at the label question
    kNoDirectory,   // the target directory cannot be made: the specification ends
};

// What the main run keeps about the target and lends to the mounting.
struct MountHooks {
    std::function<char()> target_drive;             // upper-case letter of the target drive
    std::function<std::string()> target_path;       // the resolved target path
    std::function<std::string()> target_directory;  // the directory made again on a new disk
    std::function<void()> set_erase_done;           // the /D- erase has been done
    // prepare_target_dir (path, test mode): true when the directory is ready.
    std::function<bool(const std::string& path, bool test)> prepare_target_dir;
};

class DiskMounter {
  public:
    DiskMounter(platform::Dos& dos, Console& console, const CopyOptions& options, RunTotals& totals,
                DiskFormatter& formatter, DriveEraser& eraser);

    // True when a usable disk is in the drive and the target directory is
    // ready; false when the user pressed Esc or the directory was not made.
    bool mount_next_disk();

    // The shorter sequence for a target whose directory is full: no
    // "Disk # %d mounted" line, its own key prompt.
    NewDiskResult mount_for_full_directory();

    // The /VL: check of the disk in the target drive. The drive comes from
    // the target path when it names one; `label` receives what was read.
    // True when the label matches (or none is required), false for Esc.
    bool check_volume_label(const std::string& target_path, char& target_drive, std::string& label);

    MountHooks hooks;
    DiskPrompts prompts;

  private:
    // Moves an image drive on to the disk the user put in.
    void next_disk(char drive);
    // Steps after the label check: the /D- erase and the target directory;
    // true when the directory is ready.
    bool erase_and_prepare();

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    RunTotals& totals_;
    DiskFormatter& formatter_;
    DriveEraser& eraser_;
};

}  // namespace zefra
