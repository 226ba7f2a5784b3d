// The stream of candidate files of one source item: from one directory,
// from whole trees (/S) visited through the directory name store, from
// several drives in turn (/DR), or from a list file. Each call of
// next_candidate delivers one file; the selection tests decide about it.
#pragma once

#include <functional>
#include <string>

#include "console/messages.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"
#include "select/dir_entry.h"
#include "select/dir_store.h"
#include "select/exclude.h"
#include "select/list_file.h"
#include "select/search.h"

namespace zefra {

// Results of next_candidate.
enum class ScanResult { kCandidate, kNoMoreCandidates, kListUnusable };

// What the scan asks of other modules. Every default lets the scan run alone.
struct ScanHooks {
    // Exclude test of a file's full path. Called only under /EX.
    std::function<ExcludeResult(const std::string& path)> exclude = [](const std::string&) {
        return ExcludeResult::kKeep;
    };
    // List mode without /S: the next file of the list into (dir, entry), as
    // ListReader::next answers.
    std::function<ListResult(std::string& dir, DirEntry& entry)> list_next =
        [](std::string&, DirEntry&) { return ListResult::kFinished; };
    // List mode without /S: rewind the list for a new scan.
    std::function<void()> list_reset = [] {};
    // List mode under /S: whether a name matches any pattern of the list.
    std::function<bool(const std::string& name)> list_matches = [](const std::string&) {
        return false;
    };
    // The scan enters a source directory (tree scan under /DY or /DCA, the
    // single-directory scan under /DY): the matching target directory is
    // built, made under /DCA, and synchronised under /DY. True when the scan
    // goes on; false ends it: the directory could not be made under /DCA, or
    // Esc stopped the synchronisation.
    std::function<bool(const std::string& source_dir)> enter_directory = [](const std::string&) {
        return true;
    };
    // A directory of the tree that cannot be read: its files are lost to
    // the run, which must say so and fail.
    std::function<void(const std::string& dir)> unreadable_directory = [](const std::string&) {};
    // Every source directory the scan enters, before its first file.
    std::function<void(const std::string& source_dir)> directory_entered = [](const std::string&) {
    };
    // The /L: file has just been met (best-fit collection turns to taking).
    std::function<void()> last_file_met = [] {};
};

class Scanner {
  public:
    Scanner(platform::Dos& dos, Console& console, const CopyOptions& options);

    // The starting directory of a source item (its resolved directory) and
    // whether the item named a directory; under /S the tree starts there when
    // it did or under /DS, else at the drive's root. Given for every item,
    // before its first call, as is set_list_mode.
    void set_source_base(const std::string& dir, bool named_dir);
    // Length of the source base directory, remembered for /DS target paths.
    std::size_t ds_base_length() const { return ds_base_length_; }

    // List mode: the source item is a list file.
    void set_list_mode(bool on) { list_mode_ = on; }

    // Asks the next call to begin a new search (a new item, a new input disk).
    void restart() { restart_ = true; }
    // The next tree starts on the first drive of the /DR: list again.
    void restart_drive_list() { drive_index_ = 0; }
    // Where the drive list stands: drives whose trees were started.
    int drive_index() const { return drive_index_; }

    // kCandidate: `entry` is the next file and `source_dir` its directory
    // (each scan keeps its own place, so a best-fit take that changed
    // source_dir between calls does not disturb it).
    // kNoMoreCandidates: the item is done (or Esc, or the /L: file was the
    // last). kListUnusable: the list file failed (its message is shown).
    ScanResult next_candidate(std::string& source_dir, const std::string& pattern, DirEntry& entry);

    // Ends a tree: forgets the stored directories and the running search.
    void discard_tree();

    // The directory a tree of the current item starts from: the item's
    // directory when it named one or under /DS, else its drive's root.
    std::string tree_start(const std::string& source_dir) const;
    // The last item's scan was ended early (Esc, or an entered directory
    // that stopped it) rather than run out.
    bool stopped() const { return stopped_; }

    ScanHooks hooks;

  private:
    // Steps of the tree walk.
    enum class TreeStep {
        kCandidate,  // tree_next: `entry` is the next file
        kEntered,    // enter_next_directory: the next stored directory is open
        kDone,       // no stored directory is left
        kStopped,    // Esc, or a /DCA directory could not be made
    };

    ScanResult dir_next(std::string& source_dir, const std::string& pattern, DirEntry& entry);
    TreeStep tree_next(std::string& source_dir, const std::string& pattern, DirEntry& entry);
    TreeStep enter_next_directory(std::string& source_dir);
    void start_drive(std::string& source_dir);
    bool key_check();
    bool drive_list_present() const;
    bool is_candidate(const std::string& name, const std::string& pattern) const;

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;

    bool restart_ = true;
    int drive_index_ = 0;         // position in the /DR: list
    bool last_file_met_ = false;  // the /L: file was delivered: nothing follows it
    bool first_search_ = true;    // single-directory scan
    bool new_drive_ = true;
    bool new_directory_ = true;    // tree scan
    bool tree_started_ = false;    // the tree's first directory was handed out
    bool tree_first_read_ = true;  // the current tree directory is not read yet
    bool list_mode_ = false;
    bool stopped_ = false;
    char tree_drive_ = 'C';

    std::string base_dir_;
    bool base_named_dir_ = false;
    std::size_t ds_base_length_ = 0;

    std::string scan_dir_;  // directory of the single-directory scan
    std::string tree_dir_;  // directory being read by the tree scan
    std::string list_dir_;  // directory of the list reader's last file

    DirStore store_;
    Search dir_search_;
    Search tree_search_;
};

}  // namespace zefra
