// Diskette formatting: before a target diskette is used, make sure it can be
// read, formatting it (full, or quick with /FQ) when it cannot. Works only on
// drives that have block-device services (diskette drives); every other
// drive is taken as usable.
#pragma once

#include <functional>
#include <string>

#include "console/messages.h"
#include "disk/format_images.h"
#include "disk/format_prompts.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"

namespace zefra {

// Results of FormatDisk, quick_format_disk, get_drive_kind and
// disk_is_formatted. The numbers show in error messages.
enum class FormatResult {
    kDone = 0,
    kFlawed = 1,           // formatted, with bad sectors
    kUnusable = -1,        // bad track in the system area, or its write failed
    kNotFormattable = -2,  // not a diskette drive of a known kind
    kOldDos = -3,          // DOS older than 3.20
    kWriteProtected = -4,
    kNotReady = -5,
    kNoMemory = -6,
};

// The number an error message shows for a result.
constexpr int format_result_code(FormatResult result) {
    return static_cast<int>(result);
}

class DiskFormatter {
  public:
    // Called once per cylinder before it is formatted.
    using Progress = std::function<void(int cylinder, int cylinders)>;

    DiskFormatter(platform::Dos& dos, Console& console, const CopyOptions& options);

    // The target drive recorded when the target was resolved; only that
    // drive is ever prepared.
    void record_target_drive(char letter);

    // True when the disk may be used (readable, formatted now, or not a
    // formattable drive); false when it cannot, and the caller asks for
    // another. Esc at a prompt after a failed full format ends the program
    // (exit code 255).
    bool prepare_target_disk(char letter);

    // kDone with the drive's kind in `kind`, or kNotFormattable, kOldDos
    // (DOS too old); `params` receives the drive's device parameters.
    FormatResult get_drive_kind(char letter, platform::DeviceParams& params, DisketteKind& kind);
    // kDone with `formatted` set when sector 0 can be read, else the result
    // of get_drive_kind.
    FormatResult disk_is_formatted(char letter, bool& formatted);
    // Full format with the drive kind's set at the density; `total` receives
    // the data sectors, `flawed` the sectors of clusters marked bad.
    FormatResult FormatDisk(char letter, bool high_density, const Progress& progress, int& total,
                            int& flawed);
    // Empties FAT and root of a formatted diskette, keeping bad-cluster
    // marks and the volume label. kFlawed when bad clusters were found.
    FormatResult quick_format_disk(char letter, int& total, int& flawed);

    // The progress line: window 6 in window mode, standard output otherwise.
    void format_progress(int cylinder, int cylinders);

    DiskPrompts prompts;
    // Window mode: writes the progress text at row 1, column 0 of the
    // message window.
    std::function<void(const std::string& text)> window_progress;

  private:
    // How a step of prepare_target_disk ends.
    enum class Step {
        kUsable,     // the disk may be used
        kNotUsable,  // it may not: another is to be asked for
        kGoOn,       // after the /FQ step a full format, after it a new start
    };

    platform::BlockDevice* device_of(char letter);
    // The /FQ step of a readable disk.
    Step quick_step(char drive);
    // The full format and its prompts.
    Step full_step(char drive, bool high_density);
    // Esc ends the program; any other key goes on.
    bool key_or_end();

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    char target_drive_ = 0;
};

}  // namespace zefra
