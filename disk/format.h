// Diskette formatting: before a target diskette is used, make sure it can be
// read, formatting it (full, or quick with /FQ) when it cannot. Works only on
// drives that have block-device services (diskette drives); every other
// drive is taken as usable.
#pragma once

#include <functional>
#include <string>

#include "console/messages.h"
#include "disk/format_prompts.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"

namespace zefra {

// Results of FormatDisk, quick_format_disk, get_drive_kind and
// disk_is_formatted.
enum : int {
    kFormatDone = 0,
    kFormatFlawed = 1,           // formatted, with bad sectors
    kFormatUnusable = -1,        // bad track in the system area, or its write failed
    kFormatNotFormattable = -2,  // not a diskette drive of a known kind
    kFormatOldDos = -3,          // DOS older than 3.20
    kFormatWriteProtected = -4,
    kFormatNotReady = -5,
    kFormatNoMemory = -6,
};

class DiskFormatter {
  public:
    // Called once per cylinder before it is formatted.
    using Progress = std::function<void(int cylinder, int cylinders)>;

    DiskFormatter(platform::Dos& dos, Console& console, const CopyOptions& options);

    // The target drive recorded when the target was resolved; only that
    // drive is ever prepared.
    void record_target_drive(char letter);

    // 0: the disk may be used (readable, formatted now, or not a
    // formattable drive); -1: it cannot, the caller asks for another. Esc at
    // a prompt after a failed full format ends the program (exit code 255).
    int prepare_target_disk(char letter);

    // Drive kind 1..5, or -2 (not formattable), -3 (DOS too old); `params`
    // receives the drive's device parameters.
    int get_drive_kind(char letter, platform::DeviceParams& params);
    // 1 when sector 0 can be read, 0 when not, or a negative result.
    int disk_is_formatted(char letter);
    // Full format with the drive kind's set at the density; `total` receives
    // the data sectors, `flawed` the sectors of clusters marked bad.
    int FormatDisk(char letter, bool high_density, const Progress& progress, int& total,
                   int& flawed);
    // Empties FAT and root of a formatted diskette, keeping bad-cluster
    // marks and the volume label. 1 when bad clusters were found.
    int quick_format_disk(char letter, int& total, int& flawed);

    // The progress line: window 6 in window mode, standard output otherwise.
    void format_progress(int cylinder, int cylinders);

    DiskPrompts prompts;
    // Window mode: writes the progress text at row 1, column 0 of the
    // message window.
    std::function<void(const std::string& text)> window_progress;

  private:
    platform::BlockDevice* device_of(char letter);
    // The /FQ step of a readable disk: 0 or -1 to return, 1 to go on with
    // a full format.
    int quick_step(char drive);
    // The full format and its prompts: 0 to return, 1 to start again.
    int full_step(char drive, bool high_density);
    // Esc ends the program; any other key goes on.
    bool key_or_end();

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    char target_drive_ = 0;
};

}  // namespace zefra
