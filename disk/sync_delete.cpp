/*
 * Deletes target files and directories that have no counterpart in a snapshot of the source, one
 * source item at a time. start reads the snapshot and groups source directories under the target
 * directory placement maps each to; sync_delete_files then compares a target directory, once, with
 * the union of names of every source directory feeding it, and sync_delete_dirs walks the target
 * tree depth first, matching subdirectories to source directories by name keys and removing
 * unmatched ones through the eraser. Any unreadable source directory blocks deletion in what it
 * feeds, and a waiting key can stop either pass.
 */
#include "disk/sync_delete.h"

#include <algorithm>

#include "select/dos_path.h"

namespace zefra {
namespace {

// Plain directories only: hidden and system ones stay, as hidden and
// system files do.
constexpr std::uint8_t kPlainDirectories = platform::kAttrDirectory;
// Any of these bits marks an entry as not a plain file; subdirectories must have the directory bit
// alone among them.
constexpr std::uint8_t kNotPlainFile = platform::kAttrDirectory | platform::kAttrHidden |
                                       platform::kAttrSystem | platform::kAttrVolume;

// True when any match key of a target entry is among the source names.
bool shares_key(const std::vector<std::string>& keys, const std::set<std::string>& names) {
    return std::any_of(keys.begin(), keys.end(),
                       [&names](const std::string& key) { return names.count(key) != 0; });
}

}  // namespace

std::string sync_refusal(const std::string& source_spec, const CopyOptions& options) {
    if (!options.sync) return {};
    if (source_spec.find(',') != std::string::npos)
        return "Cannot use the /DY switch with multiple input file specifications\n";
    if (source_spec.find('@') != std::string::npos)
        return "Cannot use the /DY switch with an input file list\n";
    // A not_all_drives value of 0 is refused like an explicit drive list.
    if (options.drive_list_given || options.not_all_drives == 0)
        return "Cannot use the /DY switch with /DR\n";
    return {};
}

SyncDeleter::SyncDeleter(platform::Dos& dos, Console& console, const CopyOptions& options,
                         DriveEraser& eraser, int& exit_code)
    : prompts(console_prompts(console)),
      dos_(dos),
      console_(console),
      options_(options),
      eraser_(eraser),
      exit_code_(exit_code) {}

void SyncDeleter::start(const std::string& start, bool tree, Placement placement) {
    start_ = start;
    add_backslash(start_);
    placement_ = std::move(placement);
    source_.read(dos_, start_, tree);
    feeds_.clear();
    // Every directory read is grouped now, so several source directories placed into one target
    // are all known before the first is compared.
    for (const auto& [path, dir] : source_.dirs()) feeds_[placement_(path)].push_back(path);
    // Clearing lets a target directory be handled again for the new item.
    synced_.clear();
}

bool SyncDeleter::stopped_by_key() {
    // Batch runs and the ignore key mode never pause; a missing key_waiting seam counts as no key.
    if (options_.batch || options_.key_mode == KeyMode::kIgnore) return false;
    if (!prompts.key_waiting || !prompts.key_waiting()) return false;
    console_.clear_message_window(0);
    console_.show_msg("  Press <ESC> to exit, <F3> to enter DOS cmd. any other key to continue.\n");
    const int key = prompts.wait_key();
    console_.clear_message_window(0);
    // Only Esc stops; any other key, F3 and F1 served by wait_key, lets the pass continue.
    return key == kKeyEsc;
}

void SyncDeleter::unreadable(const std::string& source, const std::string& target,
                             const char* what) {
    console_.show_msg("Source directory %s not read completely, %s %s\n", source.c_str(), what,
                      target.c_str());
    // Sets exit code 1 but the run goes on.
    exit_code_ = 1;
}

std::vector<const SourceDir*> SyncDeleter::feeding(const std::string& target,
                                                   const std::string& source) {
    std::vector<std::string>& paths = feeds_[target];
    // The calling directory is appended when start's grouping missed it, so the list is never
    // empty.
    if (std::find(paths.begin(), paths.end(), source) == paths.end()) paths.push_back(source);
    std::vector<const SourceDir*> dirs;
    for (const std::string& path : paths) {
        const SourceDir* dir = source_.find(path);
        dirs.push_back(dir != nullptr ? dir : &source_.add(dos_, path));
    }
    return dirs;
}

SyncResult SyncDeleter::sync_delete_files(const std::string& source_dir) {
    std::string source = source_dir;
    add_backslash(source);
    const std::string target = placement_(source);
    // Later calls for the same target do nothing, even from another source directory feeding it.
    if (!synced_.insert(target).second) return SyncResult::kDone;

    const std::vector<const SourceDir*> from = feeding(target, source);
    std::set<std::string> names;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (!from[i]->readable) {
            // feeds_[target] lines up with from index by index, so it names the unreadable source.
            unreadable(feeds_[target][i], target, "no files deleted from");
            return SyncResult::kDone;
        }
        names.insert(from[i]->names.begin(), from[i]->names.end());
    }

    // Attribute 0: plain, read-only and archived files; hidden and system
    // files are never seen, so never deleted.
    auto search = dos_.find_first(target + "*.*", 0, platform::SearchKind::kHandle);
    if (!search.ok()) return SyncResult::kDone;  // no target directory yet, or nothing in it
    // Deletions wait until the search has ended, so no file is removed while the search is open.
    std::vector<platform::FoundEntry> extra;
    for (auto e = (*search)->next(); e.ok(); e = (*search)->next()) {
        if ((e->attr & kNotPlainFile) != 0) continue;
        if (shares_key(sync_match_keys(e->name, e->host_name), names)) continue;
        extra.push_back(std::move(*e));
    }
    for (const platform::FoundEntry& file : extra) {
        // Checked before each file: Esc leaves the rest in place, while files already deleted stay
        // deleted.
        if (stopped_by_key()) return SyncResult::kStopped;
        if (options_.test) {
            console_.report_line("%-12s -- Deleted-not in source\n", file.name.c_str());
        } else {
            delete_file(target, file);
        }
    }
    return SyncResult::kDone;
}

void SyncDeleter::delete_file(const std::string& dir, const platform::FoundEntry& file) {
    const std::string path = dir + file.name;
    const platform::Result<std::uint8_t> attr = dos_.get_attributes(path);
    bool cleared = false;
    // A read-only bit is cleared first; cleared records whether it must be put back.
    if (attr.ok() && (*attr & platform::kAttrReadOnly) != 0) {
        cleared = dos_.set_attributes(path, *attr & ~platform::kAttrReadOnly).ok();
    }
    if (dos_.remove(path).ok()) {
        console_.report_line("%-12s -- Deleted-not in source\n", file.name.c_str());
        return;
    }
    // A file that stays keeps what it had.
    if (cleared) dos_.set_attributes(path, *attr);
    console_.show_msg("Unable to remove %s from %s\n", file.name.c_str(), dir.c_str());
    // The remaining files are still tried.
    exit_code_ = 1;
}

std::vector<platform::FoundEntry> SyncDeleter::subdirectories(const std::string& dir) {
    std::vector<platform::FoundEntry> found;
    auto search = dos_.find_first(dir + "*.*", kPlainDirectories, platform::SearchKind::kHandle);
    if (!search.ok()) return found;
    for (auto e = (*search)->next(); e.ok(); e = (*search)->next()) {
        if ((e->attr & kNotPlainFile) != platform::kAttrDirectory) continue;
        // A linked directory is the link's own business, never walked.
        if (e->kind != platform::EntryKind::kRegular) continue;
        // Drops '.', '..', any other name starting with a dot, and empty names.
        if (e->name.empty() || e->name.front() == '.') continue;
        found.push_back(std::move(*e));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return found;
}

SyncResult SyncDeleter::sync_delete_dirs(const std::string& target_dir) {
    std::string named = target_dir;
    add_backslash(named);
    // /DL puts every source directory right below the named directory,
    // under its last component; the other modes place the tree's start
    // and keep the shape below it.
    const bool last_names = options_.dir_copy_mode == DirCopyMode::kLastNode;
    const std::string top = last_names ? named : placement_(start_);
    // By last names: each directory of the tree under each of its own keys.
    std::multimap<std::string, std::string> by_name;
    if (last_names) {
        for (const auto& [path, dir] : source_.dirs()) {
            for (const std::string& key : dir.own_keys) by_name.emplace(key, path);
        }
    }
    std::vector<Pending> pending{Pending{top, {}}};
    // Under /DL the start feeds the named directory only when placement maps it there; otherwise
    // its matches come from by_name alone.
    if (placement_(start_) == top) pending.back().from.push_back(start_);

    while (!pending.empty()) {
        if (stopped_by_key()) return SyncResult::kStopped;
        const Pending here = std::move(pending.back());
        pending.pop_back();
        // Last names apply only at the named directory; deeper levels match through their feeders'
        // subdirectory maps.
        const bool by_last_name = last_names && here.target == named;

        // What lies below an unread source directory is unknown: nothing
        // below its counterpart is judged. By last names, any directory of
        // the tree could be the counterpart.
        std::string unread;
        for (const std::string& path : here.from) {
            const SourceDir* dir = source_.find(path);
            // A path missing from the snapshot counts as unread too.
            if (dir == nullptr || !dir->readable) {
                unread = path;
                break;
            }
        }
        if (unread.empty() && by_last_name) {
            for (const auto& [path, dir] : source_.dirs()) {
                if (!dir.readable) {
                    unread = path;
                    break;
                }
            }
        }
        if (!unread.empty()) {
            unreadable(unread, here.target, "no directories removed below");
            // Nothing below this target is pushed, so its whole subtree is left as it is.
            continue;
        }

        std::vector<Pending> kept;
        for (const platform::FoundEntry& sub : subdirectories(here.target)) {
            const std::vector<std::string> keys = sync_match_keys(sub.name, sub.host_name);
            Pending next{here.target + sub.name + "\\", {}};
            bool other_kind = false;  // the source has the name, but not as a directory
            auto take = [&next](const std::string& path) {
                if (std::find(next.from.begin(), next.from.end(), path) == next.from.end())
                    next.from.push_back(path);
            };
            for (const std::string& path : here.from) {
                // Every path in here.from passed the snapshot lookup above, so find returns
                // non-null.
                const SourceDir& dir = *source_.find(path);
                for (const std::string& key : keys) {
                    const auto at = dir.subdirs.find(key);
                    if (at != dir.subdirs.end()) {
                        take(at->second);
                    } else if (dir.names.count(key) != 0) {
                        // A file of the same name keeps the target directory but gives it nothing
                        // to be walked against.
                        other_kind = true;
                    }
                }
            }
            if (by_last_name) {
                for (const std::string& key : keys) {
                    const auto [first, last] = by_name.equal_range(key);
                    for (auto at = first; at != last; ++at) take(at->second);
                }
            }
            if (!next.from.empty()) {
                kept.push_back(std::move(next));
                continue;
            }
            if (other_kind) continue;
            // Checked again right before each removal, which cannot be undone.
            if (stopped_by_key()) return SyncResult::kStopped;
            std::string path = next.target;
            path.pop_back();
            // Any other result lets the walk go on to the next subdirectory.
            if (eraser_.remove_tree_at(path) == RemoveTreeResult::kStopped)
                return SyncResult::kStopped;
        }
        // Depth first, in name order.
        pending.insert(pending.end(), std::make_move_iterator(kept.rbegin()),
                       std::make_move_iterator(kept.rend()));
    }
    return SyncResult::kDone;
}

}  // namespace zefra
