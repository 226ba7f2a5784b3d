// What the source of a /DY run holds, read once before anything on the
// target is deleted: every source directory of the run with the names of
// its entries, and whether its listing was read to the end. A directory
// whose listing failed is never taken for an empty one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace zefra {

// The keys under which a source and a target entry are the same: its DOS
// name and its own (host or long) name, ASCII case folded. Any shared key
// counts, so a doubt keeps the target.
std::vector<std::string> sync_match_keys(const std::string& dos_name, std::string_view own_name);

struct SourceDir {
    bool readable = false;        // the listing was read to its end
    std::set<std::string> names;  // match keys of every entry (files, directories, links)
    // Subdirectories walked into, by each of their match keys: full path
    // ending in '\'.
    std::map<std::string, std::string> subdirs;
    std::vector<std::string> own_keys;  // the directory's own match keys
};

class SourceSnapshot {
  public:
    // Reads `start` (a full DOS path) and, with `tree`, every directory
    // below it; linked directories are never walked into.
    void read(platform::Dos& dos, const std::string& start, bool tree);
    // Reads one more directory (one the scan met that the snapshot lacks).
    const SourceDir& add(platform::Dos& dos, const std::string& dir);

    // The directory of that full path ('\' at the end), or nullptr.
    const SourceDir* find(const std::string& dir) const;
    const std::map<std::string, SourceDir>& dirs() const { return dirs_; }
    // Every listing was read to its end.
    bool complete() const { return complete_; }

  private:
    SourceDir& read_one(platform::Dos& dos, const std::string& dir,
                        std::vector<std::string>& below);

    std::map<std::string, SourceDir> dirs_;
    bool complete_ = true;
};

}  // namespace zefra
