// The check of the target diskette before it is used, with the prompts that
// follow a format that did not succeed.
#include "disk/format.h"
#include "disk/format_images.h"
#include "platform/ascii.h"
#include "platform/system.h"

namespace zefra {
namespace {

constexpr int kProgramEndedExit = 255;
enum { kDiskUsed = 0, kStartAgain = 1 };

}  // namespace

bool DiskFormatter::key_or_end() {
    if (prompts.read_key() != kKeyEsc) return true;
    prompts.end_program(kProgramEndedExit);
    return false;
}

int DiskFormatter::prepare_target_disk(char letter) {
    const char drive = platform::ascii_upper(letter);
    if (target_drive_ != 0 && drive != target_drive_) return 0;
    if (options_.format_off || options_.test) return 0;
    for (;;) {
        platform::DeviceParams params;
        const int kind = get_drive_kind(drive, params);
        if (kind < 0) return 0;
        const bool high = high_density_for(kind, options_.format_low);
        const int formatted = disk_is_formatted(drive);
        if (formatted < 0) {
            console_.show_msg("Error checking disk format.  rc = %d", formatted);
            prompts.read_key();
            prompts.end_program(kProgramEndedExit);
            return -1;
        }
        if (formatted == 1) {
            if (options_.quick_format) {
                const int quick = quick_step(drive);
                if (quick <= 0) return quick;
            } else if (!options_.format_all) {
                return 0;
            }
        }
        const int full = full_step(drive, high);
        if (full != kStartAgain) return full;
    }
}

int DiskFormatter::quick_step(char drive) {
    int total = 0, flawed = 0;
    const int result = quick_format_disk(drive, total, flawed);
    switch (result) {
        case kFormatDone:
            console_.highlight_next = true;
            console_.report_line("Disk in %c: successfully Quick Formatted \n", drive);
            return 0;
        case kFormatFlawed:
            console_.show_msg("%d sectors total, %d flawed\n", total, flawed);
            return 0;
        case kFormatNotReady:
        case kFormatWriteProtected:
            console_.show_msg(result == kFormatNotReady ? "Drive was not ready.\n"
                                                        : "Diskette was write-protected.\n");
            if (prompts.read_key() == kKeyEsc) return -1;
            if (platform::BlockDevice* device = device_of(drive)) device->rescan();
            return 1;
        case kFormatUnusable:
            console_.show_msg("Diskette is unusable. Verify correct density diskette!\n");
            return -1;
        default:
            console_.show_msg("Unexpected error %d from FormatDisk\n", result);
            prompts.read_key();
            return -1;
    }
}

int DiskFormatter::full_step(char drive, bool high_density) {
    console_.clear_message_window(0);
    console_.show_msg("ZEFRA is formatting target diskette...\n");
    int total = 0, flawed = 0, all_cylinders = 0;
    const int result = FormatDisk(
        drive, high_density,
        [this, &all_cylinders](int cylinder, int cylinders) {
            all_cylinders = cylinders;
            format_progress(cylinder, cylinders);
        },
        total, flawed);
    // Kept lines end at the full count, which the progress never reaches.
    if (options_.display_mode != DisplayMode::kWindows && !platform::stdout_is_terminal() &&
        (result == kFormatDone || result == kFormatFlawed))
        console_.printf("  %3d cylinders of %3d formatted\n", all_cylinders, all_cylinders);
    console_.clear_message_window(0);
    if (result != kFormatDone)
        console_.report_line("Error formatting diskette in drive %c...\n", drive);

    platform::BlockDevice* device = device_of(drive);
    switch (result) {
        case kFormatDone:
            console_.highlight_next = true;
            console_.report_line("Disk in %c: successfully formatted \n", drive);
            return kDiskUsed;
        case kFormatFlawed:
            console_.show_msg("%d sectors total, %d flawed\n", total, flawed);
            return kDiskUsed;
        case kFormatNotReady:
        case kFormatWriteProtected:
            console_.show_msg(
                result == kFormatNotReady
                    ? "Drive was not ready. Press any key to try again or (Esc) to end\n"
                    : "Diskette is write-protected. Press any key to try again or (Esc) to end.\n");
            if (!key_or_end()) return -1;
            // The same diskette again, as the user may have put it right.
            if (device != nullptr) device->rescan();
            return kStartAgain;
        case kFormatUnusable:
            console_.show_msg("Diskette is unusable. Verify correct density diskette!\n");
            console_.show_msg("Place a new diskette in drive and press any key when ready\n");
            if (!key_or_end()) return -1;
            console_.clear_message_window(0);
            if (device != nullptr) device->next_disk();
            return kStartAgain;
        default:
            console_.show_msg("Unexpected error %d from FormatDisk\n", result);
            console_.show_msg("Press any key to try another disk, or ESC to end\n");
            if (!key_or_end()) return -1;
            console_.clear_message_window(0);
            console_.show_msg("Press any key after mounting disk\n");
            prompts.read_key();
            console_.clear_message_window(0);
            if (device != nullptr) device->next_disk();
            return kStartAgain;
    }
}

}  // namespace zefra
