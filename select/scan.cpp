/*
 * Turns one source item into a stream of candidate files, one per call of next_candidate. Each
 * call first handles a pending restart and, under /S, the start of the next drive's tree. It then
 * draws from one of three sources: the tree walk (tree_next and enter_next_directory, fed by the
 * directory store), the list reader's hooks, or a single directory (dir_next). The flags and
 * directory strings kept in the object let each call resume where the previous one stopped. Under
 * a drive list, a source that runs out restarts the scan on the next listed drive.
 */
#include "select/scan.h"

#include "console/keys.h"
#include "platform/host/work_files.h"
#include "select/dos_path.h"
#include "select/match.h"

namespace zefra {
namespace {

// A work file of a copy in progress, or one a killed run left behind: never
// a file to select.
bool own_work_file(const DirEntry& entry) {
    // Both conditions must hold: the name has the work-file form and the host name is identical to
    // it, so an entry whose host name differs is not skipped here.
    return platform::is_work_file_name(entry.name) && entry.host_name == entry.name;
}

// The list reader's answers as the scan's: a list that cannot go on ends
// the item as a directory read to its end does.
ScanResult scan_result_of(ListResult result) {
    switch (result) {
        case ListResult::kOk:
            return ScanResult::kCandidate;
        case ListResult::kNotUsable:
            return ScanResult::kListUnusable;
        case ListResult::kCannotOpen:
        case ListResult::kFinished:
            return ScanResult::kNoMoreCandidates;
    }
    // Reached only for a value outside the listed enumerators, which then ends the item.
    return ScanResult::kNoMoreCandidates;
}

}  // namespace

Scanner::Scanner(platform::Dos& dos, Console& console, const CopyOptions& options)
    : dos_(dos), console_(console), options_(options), dir_search_(dos), tree_search_(dos) {}

void Scanner::set_source_base(const std::string& dir, bool named_dir) {
    base_dir_ = dir;
    base_named_dir_ = named_dir;
    // Kept as a plain length, so "C:\SRC" gives 6.
    ds_base_length_ = dir.size();
}

void Scanner::discard_tree() {
    store_.discard();
    tree_search_.close();
}

bool Scanner::drive_list_present() const {
    // Drives are walked one tree after another, so only under /S.
    return options_.subdirs && options_.drive_list_given && !options_.drive_list.empty();
}

bool Scanner::is_candidate(const std::string& name, const std::string& pattern) const {
    // Under the in-zips option any .ZIP file passes whatever the pattern, so "DATA.ZIP" is taken
    // even with "*.TXT".
    if (options_.in_zips && match_name(name, "*.ZIP") == NameMatch::kMatches) return true;
    return match_name(name, pattern) == NameMatch::kMatches;
}

// A waiting key interrupts the scan with the prompt; true when it was Esc.
bool Scanner::key_check() {
    // In batch or ignore mode the keyboard is never read, so typed keys stay queued.
    if (options_.batch || options_.key_mode == KeyMode::kIgnore) return false;
    Keys& keys = console_.keys();
    if (!keys.key_waiting()) return false;
    console_.clear_message_window(0);
    console_.show_msg("  Press <ESC> to exit, <F3> to enter DOS cmd. any other key to continue.\n");
    const int key = keys.wait_key();
    console_.clear_message_window(key);
    return key == kKeyEsc;
}

ScanResult Scanner::next_candidate(std::string& source_dir, const std::string& pattern,
                                   DirEntry& entry) {
    for (;;) {
        // A restart resets every per-search flag. base_dir_ is filled from source_dir only when
        // set_source_base left it empty.
        if (restart_) {
            restart_ = false;
            stopped_ = false;
            first_search_ = true;
            new_drive_ = true;
            new_directory_ = true;
            dir_search_.close();
            list_dir_ = source_dir;
            if (base_dir_.empty()) base_dir_ = source_dir;
            // Only without /S is the list rewound; under /S it is consulted through list_matches
            // instead.
            if (list_mode_ && !options_.subdirs) hooks.list_reset();
        }
        // If the drive list is used up, the item ends before any tree is started.
        if (new_drive_ && options_.subdirs) {
            new_drive_ = false;
            if (drive_list_present() &&
                drive_index_ >= static_cast<int>(options_.drive_list.size())) {
                return ScanResult::kNoMoreCandidates;
            }
            start_drive(source_dir);
        }
        // Once the /L: file has been delivered, every later call ends the item.
        if (last_file_met_) return ScanResult::kNoMoreCandidates;

        ScanResult result;
        if (options_.subdirs) {
            const TreeStep step = tree_next(source_dir, pattern, entry);
            // Esc means the whole item, not just this drive's tree.
            if (step == TreeStep::kStopped) {
                stopped_ = true;
                return ScanResult::kNoMoreCandidates;
            }
            result = step == TreeStep::kCandidate ? ScanResult::kCandidate
                                                  : ScanResult::kNoMoreCandidates;
        } else if (list_mode_) {
            // The reader keeps its own directory: a best-fit take that moved
            // source_dir in between must not move the list's place.
            result = scan_result_of(hooks.list_next(list_dir_, entry));
            if (result == ScanResult::kListUnusable) return result;
            if (result == ScanResult::kCandidate) source_dir = list_dir_;
        } else {
            result = dir_next(source_dir, pattern, entry);
        }

        if (result == ScanResult::kCandidate) {
            // The /L: test runs after the file is chosen, so the last file itself is still
            // delivered and only later calls stop.
            if (options_.last_file_given &&
                match_name(entry.name, options_.last_file) == NameMatch::kMatches) {
                last_file_met_ = true;
                hooks.last_file_met();
            }
            return ScanResult::kCandidate;
        }
        // A source that ran out with listed drives left sets restart_. The loop then resets the
        // flags and, with new_drive_ true, start_drive moves to the next drive. drive_list_present
        // needs /S, so this applies only to tree scans.
        if (drive_list_present() && drive_index_ < static_cast<int>(options_.drive_list.size())) {
            restart_ = true;
            continue;
        }
        return ScanResult::kNoMoreCandidates;
    }
}

// A new tree: on the next drive of the list, from the source directory when
// the item named one or under /DS, else from the drive's root.
void Scanner::start_drive(std::string& source_dir) {
    discard_tree();
    tree_started_ = false;
    new_directory_ = true;
    if (drive_list_present()) {
        // The letter is upper-cased, and the index advances before the tree is walked, so
        // drive_index counts drives started. For example, the list "cd" yields 'C' first and the
        // index becomes 1.
        const char letter = dos_upper(std::string(1, options_.drive_list[drive_index_]))[0];
        ++drive_index_;
        // Only paths that begin with a drive letter are switched to the new drive; a path without
        // one stays on the current drive.
        if (has_drive(source_dir)) source_dir[0] = letter;
        if (has_drive(base_dir_)) base_dir_[0] = letter;
    }
    tree_drive_ = has_drive(source_dir) ? dos_upper(source_dir.substr(0, 1))[0]
                                        : drive_letter(dos_.current_drive());
    // Otherwise the start directory is left to store_.start, which receives only tree_drive_.
    if (base_named_dir_ || options_.dir_copy_mode == DirCopyMode::kSubtree)
        store_.set_start_directory(base_dir_);
}

std::string Scanner::tree_start(const std::string& source_dir) const {
    // This makes the same choice as start_drive. For example, "D:\X\" from an item that named no
    // directory gives "D:\".
    if (base_named_dir_ || options_.dir_copy_mode == DirCopyMode::kSubtree) return base_dir_;
    const char drive = has_drive(source_dir) ? dos_upper(source_dir.substr(0, 1))[0]
                                             : drive_letter(dos_.current_drive());
    return std::string(1, drive) + ":\\";
}

ScanResult Scanner::dir_next(std::string& source_dir, const std::string& pattern, DirEntry& entry) {
    for (;;) {
        SearchResult found;
        if (first_search_) {
            first_search_ = false;
            // scan_dir_ is fixed at the first search, so later calls keep reading this directory
            // even if the caller changed source_dir.
            scan_dir_ = source_dir;
            add_backslash(scan_dir_);
            hooks.directory_entered(scan_dir_);
            // A synchronisation stopped by Esc ends the scan.
            if (options_.sync && !hooks.enter_directory(scan_dir_)) {
                // Resetting first_search_ makes a later call search the directory afresh.
                first_search_ = true;
                stopped_ = true;
                return ScanResult::kNoMoreCandidates;
            }
            // With pattern_scan the search returns every file, and the is_candidate test below
            // does all the name filtering.
            const std::string spec = scan_dir_ + (options_.pattern_scan ? "*.*" : pattern);
            found = dir_search_.find_first(spec, kSearchFiles, entry);
        } else {
            found = dir_search_.find_next(entry);
        }
        // Any result other than kFound, an unreadable directory included, ends this directory's
        // files.
        if (found != SearchResult::kFound) {
            first_search_ = true;
            return ScanResult::kNoMoreCandidates;
        }
        if (entry.attr & platform::kAttrDirectory) continue;
        if (own_work_file(entry)) continue;
        // Excluded files stay out whatever else would take them in.
        if (options_.exclude_on && hooks.exclude(scan_dir_ + entry.name) != ExcludeResult::kKeep)
            continue;
        // /O without a list lets every file through here, so the selection's omit test can drop
        // the files that match the source pattern.
        const bool every_file = options_.omit_on && options_.omit_list.empty();
        if (every_file || is_candidate(entry.name, pattern)) {
            source_dir = scan_dir_;
            return ScanResult::kCandidate;
        }
    }
}

Scanner::TreeStep Scanner::enter_next_directory(std::string& source_dir) {
    std::string dir;
    // The first call takes the tree's start directory; each later call pops a stored directory
    // until the store is empty.
    if (!tree_started_) {
        tree_started_ = true;
        dir = store_.start(tree_drive_);
    } else if (!store_.next(dir)) {
        return TreeStep::kDone;
    }
    tree_dir_ = add_backslash(dir);
    source_dir = tree_dir_;
    // The previous directory's search is closed, and tree_first_read_ makes the next read a
    // find_first on the new directory.
    tree_search_.close();
    tree_first_read_ = true;
    console_.highlight_next = true;
    console_.report_line("Dir=%s\n", tree_dir_.c_str());
    hooks.directory_entered(tree_dir_);
    if (options_.sync || options_.copy_empty_dirs) {
        // A false answer ends the walk; next_candidate records it as stopped.
        if (!hooks.enter_directory(tree_dir_)) return TreeStep::kStopped;
    }
    return TreeStep::kEntered;
}

Scanner::TreeStep Scanner::tree_next(std::string& source_dir, const std::string& pattern,
                                     DirEntry& entry) {
    for (;;) {
        if (new_directory_) {
            const TreeStep entered = enter_next_directory(source_dir);
            if (entered != TreeStep::kEntered) return entered;
            new_directory_ = false;
        }
        // Keys are checked before every entry is read, so Esc is seen between files. The stored
        // directories are then dropped.
        if (key_check()) {
            discard_tree();
            return TreeStep::kStopped;
        }
        SearchResult found;
        // The flag is captured before it is cleared, so an unreadable directory is reported once,
        // at its first read.
        const bool first_read = tree_first_read_;
        if (tree_first_read_) {
            tree_first_read_ = false;
            found = tree_search_.find_first(tree_dir_ + "*.*", kSearchFilesAndDirs, entry);
        } else {
            found = tree_search_.find_next(entry);
        }
        if (first_read && found == SearchResult::kNoDirectory)
            hooks.unreadable_directory(tree_dir_);
        if (found != SearchResult::kFound) {
            // Exhausted or unreadable: on with the next stored directory.
            new_directory_ = true;
            continue;
        }
        if (entry.attr & platform::kAttrDirectory) {
            // Any name starting with '.' is skipped, "." and ".." among them. Other subdirectories
            // are stored by full path and visited later.
            if (!entry.name.empty() && entry.name.front() != '.')
                store_.add(tree_dir_ + entry.name);
            continue;
        }
        if (own_work_file(entry)) continue;
        if (options_.exclude_on) {
            const ExcludeResult excluded = hooks.exclude(tree_dir_ + entry.name);
            if (excluded == ExcludeResult::kLeaveOut) continue;
            if (excluded == ExcludeResult::kRestOfDirectory) {
                // The rest of this directory is left out; subdirectories
                // already stored are still visited.
                tree_search_.close();
                new_directory_ = true;
                continue;
            }
        }
        // source_dir is set before the name tests, so it may change even when the entry is not
        // delivered.
        source_dir = tree_dir_;
        if (options_.omit_on && options_.omit_list.empty()) return TreeStep::kCandidate;
        // In list mode under /S the list's patterns replace the item pattern, and is_candidate
        // with its ZIP rule is not consulted.
        if (list_mode_) {
            if (hooks.list_matches(entry.name)) return TreeStep::kCandidate;
            continue;
        }
        if (is_candidate(entry.name, pattern)) return TreeStep::kCandidate;
    }
}

}  // namespace zefra
