// The check of the target diskette before it is used, with the prompts that
// follow a format that did not succeed.
#include "disk/format.h"
#include "disk/format_images.h"
#include "platform/ascii.h"
#include "platform/system.h"

namespace zefra {
namespace {

// The exit code end_program gets when the user presses Esc at a prompt, or when the format check
// fails.
constexpr int kProgramEndedExit = 255;

}  // namespace

// True on any key but Esc. Esc calls end_program and returns false, and callers then return
// kNotUsable.
bool DiskFormatter::key_or_end() {
    if (prompts.read_key() != kKeyEsc) return true;
    prompts.end_program(kProgramEndedExit);
    return false;
}

bool DiskFormatter::prepare_target_disk(char letter) {
    const char drive = platform::ascii_upper(letter);
    // Only the recorded target drive is ever checked; before one is recorded, any drive is.
    if (target_drive_ != 0 && drive != target_drive_) return true;
    // With formatting turned off or in test mode, the disk is taken as it is.
    if (options_.format_off || options_.test) return true;
    // Each pass starts again from the drive kind, since a prompt may have led to a rescan or a new
    // diskette.
    for (;;) {
        platform::DeviceParams params;
        DisketteKind kind{};
        // A drive that is not a diskette drive of a known kind, or a DOS too old, counts as usable
        // without any check.
        if (get_drive_kind(drive, params, kind) != FormatResult::kDone) return true;
        const bool high = high_density_for(kind, options_.format_low);
        bool formatted = false;
        // A failed check ends the program after a key, whatever key is pressed.
        if (const FormatResult checked = disk_is_formatted(drive, formatted);
            checked != FormatResult::kDone) {
            console_.show_msg("Error checking disk format.  rc = %d", format_result_code(checked));
            prompts.read_key();
            prompts.end_program(kProgramEndedExit);
            return false;
        }
        // A readable disk is used as it is unless /FQ or format_all asks for more; a disk that is
        // not readable always gets the full format.
        if (formatted) {
            if (options_.quick_format) {
                const Step quick = quick_step(drive);
                // A kGoOn from the quick step, given after a not-ready or write-protected disk and
                // a key other than Esc, falls through to a full format in this same pass.
                if (quick != Step::kGoOn) return quick == Step::kUsable;
            } else if (!options_.format_all) {
                return true;
            }
        }
        const Step full = full_step(drive, high);
        // kGoOn here loops back to check the drive again.
        if (full != Step::kGoOn) return full == Step::kUsable;
    }
}

// Turns the quick format's result into a step. Esc at its prompt gives kNotUsable without ending
// the program, and an unusable disk gives kNotUsable with no prompt.
DiskFormatter::Step DiskFormatter::quick_step(char drive) {
    int total = 0, flawed = 0;
    const FormatResult result = quick_format_disk(drive, total, flawed);
    switch (result) {
        case FormatResult::kDone:
            console_.highlight_next = true;
            console_.report_line("Disk in %c: successfully Quick Formatted \n", drive);
            return Step::kUsable;
        case FormatResult::kFlawed:
            console_.show_msg("%d sectors total, %d flawed\n", total, flawed);
            return Step::kUsable;
        case FormatResult::kNotReady:
        case FormatResult::kWriteProtected:
            console_.show_msg(result == FormatResult::kNotReady
                                  ? "Drive was not ready.\n"
                                  : "Diskette was write-protected.\n");
            if (prompts.read_key() == kKeyEsc) return Step::kNotUsable;
            // The drive is rescanned, so that the full format that follows sees the diskette as it
            // now is.
            if (platform::BlockDevice* device = device_of(drive)) device->rescan();
            return Step::kGoOn;
        case FormatResult::kUnusable:
            console_.show_msg("Diskette is unusable. Verify correct density diskette!\n");
            return Step::kNotUsable;
        // Any other result, such as kNotFormattable or kOldDos from the drive check, waits for a
        // key and gives up on this disk.
        default:
            console_.show_msg("Unexpected error %d from FormatDisk\n", format_result_code(result));
            prompts.read_key();
            return Step::kNotUsable;
    }
}

DiskFormatter::Step DiskFormatter::full_step(char drive, bool high_density) {
    console_.clear_message_window(0);
    console_.show_msg("ZEFRA is formatting target diskette...\n");
    int total = 0, flawed = 0, all_cylinders = 0;
    const FormatResult result = FormatDisk(
        drive, high_density,
        [this, &all_cylinders](int cylinder, int cylinders) {
            // Records the cylinder count for the final kept line; it stays 0 when no cylinder was
            // started.
            all_cylinders = cylinders;
            format_progress(cylinder, cylinders);
        },
        total, flawed);
    // Kept lines end at the full count, which the progress never reaches.
    if (options_.display_mode != DisplayMode::kWindows && !platform::stdout_is_terminal() &&
        (result == FormatResult::kDone || result == FormatResult::kFlawed))
        console_.printf("  %3d cylinders of %3d formatted\n", all_cylinders, all_cylinders);
    console_.clear_message_window(0);
    // Every result but kDone, kFlawed included, is reported with this error line before its own
    // message.
    if (result != FormatResult::kDone)
        console_.report_line("Error formatting diskette in drive %c...\n", drive);

    // Looked up after the format, for the rescan or disk change below; a null device skips that
    // step.
    platform::BlockDevice* device = device_of(drive);
    switch (result) {
        case FormatResult::kDone:
            console_.highlight_next = true;
            console_.report_line("Disk in %c: successfully formatted \n", drive);
            return Step::kUsable;
        case FormatResult::kFlawed:
            console_.show_msg("%d sectors total, %d flawed\n", total, flawed);
            return Step::kUsable;
        case FormatResult::kNotReady:
        case FormatResult::kWriteProtected:
            console_.show_msg(
                result == FormatResult::kNotReady
                    ? "Drive was not ready. Press any key to try again or (Esc) to end\n"
                    : "Diskette is write-protected. Press any key to try again or (Esc) to end.\n");
            // Esc ends the program; any other key retries with the same diskette.
            if (!key_or_end()) return Step::kNotUsable;
            // The same diskette again, as the user may have put it right.
            if (device != nullptr) device->rescan();
            return Step::kGoOn;
        case FormatResult::kUnusable:
            console_.show_msg("Diskette is unusable. Verify correct density diskette!\n");
            console_.show_msg("Place a new diskette in drive and press any key when ready\n");
            if (!key_or_end()) return Step::kNotUsable;
            console_.clear_message_window(0);
            // Unlike the not-ready case, the drive moves on to the next diskette, as the user was
            // told to put in a new one.
            if (device != nullptr) device->next_disk();
            return Step::kGoOn;
        // Any other result, such as kNotFormattable or kOldDos from the drive check, takes two key
        // prompts before the next diskette is tried.
        default:
            console_.show_msg("Unexpected error %d from FormatDisk\n", format_result_code(result));
            console_.show_msg("Press any key to try another disk, or ESC to end\n");
            if (!key_or_end()) return Step::kNotUsable;
            console_.clear_message_window(0);
            console_.show_msg("Press any key after mounting disk\n");
            prompts.read_key();
            console_.clear_message_window(0);
            if (device != nullptr) device->next_disk();
            return Step::kGoOn;
    }
}

}  // namespace zefra
