/*
 * Empties a diskette-image drive and removes directory trees, deleting each directory's files and
 * recursing into its subdirectories. erase_drive asks once before emptying a drive past B, makes
 * that drive current and walks it from the root with erase_directory. remove_tree_at saves the
 * current drive and directories, runs remove_tree and then restores them. Both walks read all of a
 * level's entries before deleting any, enter a directory before working in it and step up to its
 * parent before removing it. remove_tree also reports each file, honours test mode and stops on
 * Esc or on a subtree it could not remove.
 */
#include "disk/erase.h"

#include "select/dos_path.h"

namespace zefra {
namespace {

// Files, hidden and system entries and directories.
constexpr std::uint8_t kSearchAll = platform::kAttrReadOnly | platform::kAttrHidden |
                                    platform::kAttrSystem | platform::kAttrDirectory;
// Status passed to end_program when a directory cannot be removed.
constexpr int kRemoveFailedExit = 2;
// ask's result for the first choice of "YN" counts as yes.
enum { kYes = 0 };

// add_backslash works on a local copy, so the caller's dir is left unchanged.
std::string child(const std::string& dir, const std::string& name) {
    std::string path = dir;
    return add_backslash(path) + name;
}

// The directory above a full path ("A:\X\Y" -> "A:\X", "A:\X" -> "A:\");
// empty for a root.
std::string parent_of(const std::string& dir) {
    // Paths of three characters or fewer, such as A:\, are taken as roots.
    if (dir.size() <= 3) return {};
    const std::size_t cut = dir.find_last_of('\\');
    if (cut == std::string::npos) return {};
    // A cut at index 2 or lower is the root's own backslash: A:\X has cut 2 and gives A:\.
    return cut <= 2 ? dir.substr(0, 3) : dir.substr(0, cut);
}

bool is_root(const std::string& dir) {
    return dir.size() <= 3;
}

// Every entry of a directory, read before any is deleted: each level has a
// search of its own, so the recursion never disturbs the level above.
std::vector<platform::FoundEntry> entries_of(platform::Dos& dos, const std::string& dir) {
    std::vector<platform::FoundEntry> found;
    auto search = dos.find_first(child(dir, "*.*"), kSearchAll, platform::SearchKind::kHandle);
    if (!search.ok()) return found;
    for (auto e = (*search)->next(); e.ok(); e = (*search)->next()) {
        // Skips . and .. (and any name starting with a dot), so the walk never climbs back up.
        if (!e->name.empty() && e->name[0] == '.') continue;
        if ((e->attr & platform::kAttrVolume) != 0) continue;
        found.push_back(std::move(*e));
    }
    return found;
}

}  // namespace

DriveEraser::DriveEraser(platform::Dos& dos, Console& console, const CopyOptions& options)
    : prompts(console_prompts(console)), dos_(dos), console_(console), options_(options) {}

// An entry counts as a subdirectory to enter only when its true name equals the parent's true name
// plus the entry name. Any other directory entry is handled like a file.
bool DriveEraser::own_subdirectory(const std::string& dir, const std::string& dir_true,
                                   const std::string& name) const {
    if (dir_true.empty()) return false;
    const platform::Result<std::string> resolved = dos_.true_name(child(dir, name));
    return resolved.ok() && *resolved == child(dir_true, name);
}

bool DriveEraser::erase_drive(char letter) {
    const char drive = dos_upper(std::string(1, letter))[0];
    const int target = drive_number(drive);
    // Only diskette images are ever emptied; the run refuses a host drive
    // first, this keeps any other way from reaching one.
    if (target >= 0 && dos_.drive_kind(target) == platform::DriveKind::kHostDirectory) return true;
    // The answer is remembered in erase_allowed_, so later drives past B are not asked about
    // again.
    if (drive > 'B') {
        if (ask_erase_) {
            ask_erase_ = false;
            erase_allowed_ =
                prompts.ask("YN", format_text("Caution - are you SURE you want to delete all "
                                              "files on drive %c\n",
                                              drive)) == kYes;
        }
        if (!erase_allowed_) return true;
    }
    const int saved = dos_.current_drive();
    if (target >= 0) dos_.set_current_drive(target);
    // A bad letter, or a drive change that did not take effect, stops the erase here, before
    // anything is deleted.
    if (target < 0 || dos_.current_drive() != target) {
        console_.show_msg("Set drive default failed.");
        return false;
    }
    console_.highlight_next = true;
    console_.report_line("Deleting files from drive %c:\n", drive);
    erase_directory(std::string(1, drive) + ":\\");
    dos_.set_current_drive(saved);
    return true;
}

void DriveEraser::erase_directory(const std::string& dir) {
    // Nothing is deleted in a directory that cannot be entered.
    if (!dos_.change_directory(dir).ok()) return;
    const platform::Result<std::string> dir_true = dos_.true_name(dir);
    for (const platform::FoundEntry& entry : entries_of(dos_, dir)) {
        const std::string path = child(dir, entry.name);
        // Any directory, whatever its other attribute bits: the drive is to
        // be empty afterwards.
        if ((entry.attr & platform::kAttrDirectory) != 0 &&
            own_subdirectory(dir, dir_true.ok() ? *dir_true : "", entry.name)) {
            erase_directory(path);
            continue;
        }
        // Only the read-only bit is cleared before deleting; hidden and system bits stay set.
        if ((entry.attr & platform::kAttrReadOnly) != 0) dos_.set_attributes(path, 0);
        dos_.remove(path);
    }
    // A root is never removed. Other directories are left for their parent first, because DOS will
    // not remove the current directory.
    if (is_root(dir)) return;
    dos_.change_directory(parent_of(dir));
    dos_.remove_directory(dir);
}

RemoveTreeResult DriveEraser::remove_tree_at(const std::string& path) {
    // Cleared on every call, so an Esc from an earlier tree does not stop this one.
    abort_ = false;
    const int saved_drive = dos_.current_drive();
    const int drive = has_drive(path) ? drive_number(path[0]) : saved_drive;
    // Both drives' current directories are saved, because remove_tree changes the directory on the
    // path's drive.
    const platform::Result<std::string> saved_dir = full_current_directory(dos_, drive);
    const platform::Result<std::string> saved_current = full_current_directory(dos_, saved_drive);
    if (drive != saved_drive) dos_.set_current_drive(drive);
    const RemoveTreeResult result = remove_tree(path);
    dos_.set_current_drive(saved_drive);
    // A directory that is gone now cannot be current again; DOS then keeps
    // the one it has.
    if (saved_dir.ok()) dos_.change_directory(*saved_dir);
    if (saved_current.ok()) dos_.change_directory(*saved_current);
    return result;
}

void DriveEraser::check_keyboard() {
    if (options_.batch || !prompts.key_waiting || !prompts.key_waiting()) return;
    console_.clear_message_window(0);
    console_.show_msg("  Press <ESC> to exit, <F3> to enter DOS cmd. any other key to continue.\n");
    const int key = prompts.wait_key();
    console_.clear_message_window(0);
    if (key == kKeyEsc) abort_ = true;
}

RemoveTreeResult DriveEraser::remove_tree(const std::string& path) {
    std::string given = path;
    if (given.size() > 3 && given.back() == '\\') given.pop_back();
    if (!dos_.change_directory(given).ok()) return RemoveTreeResult::kNotEntered;
    const int drive = has_drive(given) ? drive_number(given[0]) : dos_.current_drive();
    // The full path is read back after entering, so is_root, parent_of and child work on an
    // absolute path.
    const platform::Result<std::string> current = full_current_directory(dos_, drive);
    if (!current.ok()) return RemoveTreeResult::kNotEntered;
    const std::string dir = *current;
    const bool window = options_.display_mode == DisplayMode::kWindows;
    if (window && display.path) display.path(dir);

    const bool test = options_.test;
    const platform::Result<std::string> dir_true = dos_.true_name(dir);
    for (const platform::FoundEntry& entry : entries_of(dos_, dir)) {
        // Checked before each entry: Esc sets abort_, and the loop ends before that entry is
        // touched.
        check_keyboard();
        if (abort_) break;
        if ((entry.attr & platform::kAttrDirectory) != 0 &&
            own_subdirectory(dir, dir_true.ok() ? *dir_true : "", entry.name)) {
            const RemoveTreeResult below = remove_tree(child(dir, entry.name));
            if (window && display.path) display.path(dir);
            // A subtree that was not fully removed stops this level as well, so its parent is not
            // removed over it.
            if (below != RemoveTreeResult::kRemoved) {
                abort_ = true;
                break;
            }
            continue;
        }
        remove_file(dir, entry, test);
    }
    // The parent is made current even when stopping, so the current directory is never left inside
    // a half-removed tree.
    if (!is_root(dir)) dos_.change_directory(parent_of(dir));
    if (abort_) return RemoveTreeResult::kStopped;
    // A root is reported as removed so the caller goes on, although only its contents went.
    if (is_root(dir)) return RemoveTreeResult::kRemoved;

    if (!test) {
        const platform::Status removed = dos_.remove_directory(dir);
        if (!removed.ok()) {
            console_.show_msg("Error %d removing directory %s\n", static_cast<int>(removed.error()),
                              dir.c_str());
            prompts.wait_key();
            // A directory that cannot be removed ends the program with kRemoveFailedExit.
            prompts.end_program(kRemoveFailedExit);
            return RemoveTreeResult::kStopped;
        }
    }
    console_.highlight_next = true;
    console_.report_line(test ? "Dir %s will be removed\n" : "Dir %s removed\n", dir.c_str());
    return RemoveTreeResult::kRemoved;
}

void DriveEraser::remove_file(const std::string& dir, const platform::FoundEntry& file, bool test) {
    const std::string path = child(dir, file.name);
    platform::Status removed;
    if (!test) {
        // Every attribute is cleared before deleting, unlike erase_directory, which clears only
        // read-only.
        if (file.attr != 0) dos_.set_attributes(path, 0);
        removed = dos_.remove(path);
    }
    if (options_.display_mode == DisplayMode::kWindows && display.file) display.file(file);
    const long size = static_cast<long>(file.size);
    if (test) {
        console_.report_line("%-13s -- %6ld to be deleted\n", file.name.c_str(), size);
    } else if (removed.ok()) {
        console_.report_line("%-13s -- %6ld  deleted\n", file.name.c_str(), size);
    } else {
        // Never "deleted" for a file that is still there.
        console_.report_line("%-13s -- %6ld  not deleted, error %d\n", file.name.c_str(), size,
                             static_cast<int>(removed.error()));
    }
}

}  // namespace zefra
