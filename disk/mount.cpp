/*
 * Asks for each further target disk in the same drive, moves an image drive on to it, lets the
 * formatter prepare it, checks its volume label and then erases it and remakes the target
 * directory through hooks lent by the main run. The two mount sequences share the label check and
 * erase_and_prepare, and each raises the disk count before its first prompt.
 */
#include "disk/mount.h"

#include "platform/ascii.h"
#include "select/dos_path.h"

namespace zefra {

bool read_volume_label(platform::Dos& dos, int drive_number, std::string& label) {
    label.clear();
    // Zero takes DOS's current drive, used as an index without subtracting 1.
    const int drive = drive_number > 0 ? drive_number - 1 : dos.current_drive();
    if (drive < 0 || drive > 25) return false;
    const std::string spec = std::string(1, drive_letter(drive)) + ":\\*.*";
    auto search = dos.find_first(spec, platform::kAttrVolume, platform::SearchKind::kHandle);
    if (!search.ok()) return false;
    for (auto found = (*search)->next(); found.ok(); found = (*search)->next()) {
        // Only entries carrying the volume bit count; the first one gives the label.
        if ((found->attr & platform::kAttrVolume) == 0) continue;
        // A search shows an 11-character label as an 8.3 name.
        label = found->name;
        // E.g. 'BACKUP01.DSK' becomes 'BACKUP01DSK'; only the first dot is removed.
        if (const std::size_t dot = label.find('.'); dot != std::string::npos) label.erase(dot, 1);
        return true;
    }
    return false;
}

DiskMounter::DiskMounter(platform::Dos& dos, Console& console, const CopyOptions& options,
                         RunTotals& totals, DiskFormatter& formatter, DriveEraser& eraser)
    : prompts(console_prompts(console)),
      dos_(dos),
      console_(console),
      options_(options),
      totals_(totals),
      formatter_(formatter),
      eraser_(eraser) {}

void DiskMounter::next_disk(char drive) {
    const int number = drive_number(drive);
    if (number < 0) return;
    platform::Result<platform::BlockDevice*> device = dos_.block_device(number);
    if (device.ok()) (*device)->next_disk();
}

bool DiskMounter::mount_next_disk() {
    ++totals_.disk_count;
    const char drive = platform::ascii_upper(hooks.target_drive());
    for (;;) {
        console_.show_msg("Press any key after placing disk in drive %c:.  <F3> for DOS command\n",
                          drive);
        // Esc abandons the mount with the count already raised; a disk the formatter cannot
        // prepare brings the prompt back.
        if (prompts.wait_key() == kKeyEsc) return false;
        next_disk(drive);
        if (formatter_.prepare_target_disk(drive)) break;
    }
    console_.clear_message_window(0);
    console_.report_line("Disk # %d mounted\n", totals_.disk_count);
    char label_drive = drive;
    std::string label;
    // A copy, so the label check may overwrite it from the target path.
    if (!check_volume_label(hooks.target_path(), label_drive, label)) return false;
    return erase_and_prepare();
}

NewDiskResult DiskMounter::mount_for_full_directory() {
    ++totals_.disk_count;
    const char drive = platform::ascii_upper(hooks.target_drive());
    // A fresh diskette of a numbered image series is blank, so the disk is
    // checked (and formatted) here too.
    for (;;) {
        console_.clear_message_window(0);
        console_.show_msg("Press any key after inserting new disk in drive %c:\n", drive);
        if (prompts.wait_key() == kKeyEsc) return NewDiskResult::kEnding;
        console_.clear_message_window(0);
        next_disk(drive);
        if (formatter_.prepare_target_disk(drive)) break;
    }
    char label_drive = drive;
    std::string label;
    // A refusal here is told apart from Esc at the key prompt.
    if (!check_volume_label(hooks.target_path(), label_drive, label)) {
        return NewDiskResult::kCommandError;
    }
    return erase_and_prepare() ? NewDiskResult::kMounted : NewDiskResult::kNoDirectory;
}

bool DiskMounter::check_volume_label(const std::string& target_path, char& target_drive,
                                     std::string& label) {
    if (options_.volume_label.empty()) return true;
    const bool names_drive = target_path.size() > 1 && target_path[1] == ':';
    for (;;) {
        if (names_drive) target_drive = platform::ascii_upper(target_path[0]);
        // A failed read leaves the label empty, which never matches because an empty required
        // label returned earlier.
        read_volume_label(dos_, drive_number(target_drive) + 1, label);
        if (label == options_.volume_label) return true;
        console_.show_msg("Disk in drive %c does not match desired volume label\n",
                          names_drive ? target_path[0] : target_drive);
        console_.show_msg("In drive: %s  Needed: %s\n", label.empty() ? "NONE" : label.c_str(),
                          options_.volume_label.c_str());
        // With the single letter R at position 0, any other answer, Esc included, ends the check
        // with false.
        if (prompts.ask("R", "Press <R>emount when new disk has been mounted, or ESC to quit") !=
            0) {
            return false;
        }
    }
}

bool DiskMounter::erase_and_prepare() {
    // Test mode deletes nothing.
    if (options_.erase_target && !options_.test) {
        if (hooks.set_erase_done) hooks.set_erase_done();
        // With erase_later_disks the first disk is not erased, though the erase-done hook still
        // runs.
        if (!(options_.erase_later_disks && totals_.disk_count == 1)) {
            eraser_.erase_drive(platform::ascii_upper(hooks.target_drive()));
        }
    }
    // Also runs in test mode, which the hook receives.
    return hooks.prepare_target_dir(hooks.target_directory(), options_.test);
}

}  // namespace zefra
