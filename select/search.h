// The program's own directory search: one Search object per search in
// progress, so a tree scan, a directory scan and a presence check can run
// interleaved without disturbing each other. On this system the
// redirection-list query always answers "not supported", so every search is
// a directory-entry search, which also yields the access tracker's bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "select/dir_entry.h"

namespace zefra {

// Search attribute of the scans: read-only, hidden and system files.
inline constexpr std::uint8_t kSearchFiles = 0x07;
// The same with directories.
inline constexpr std::uint8_t kSearchFilesAndDirs = 0x17;

// Results of find_first and find_next.
enum class SearchResult {
    kFound,
    kNothingFound,
    kNoDirectory,  // the directory or drive cannot be read
};

class Search {
  public:
    explicit Search(platform::Dos& dos) : dos_(dos) {}

    // Starts a search for `spec` (a path with a name pattern) and fills
    // `entry` with the first match: kFound, kNothingFound when nothing
    // matches, kNoDirectory when the directory or drive cannot be read.
    SearchResult find_first(const std::string& spec, std::uint8_t attribute, DirEntry& entry);
    // The next match of the search in progress: kFound, kNothingFound when
    // there are no more (or no search was started).
    SearchResult find_next(DirEntry& entry);
    // Ends the search in progress (a later find_next finds nothing).
    void close() { search_.reset(); }
    bool active() const { return search_ != nullptr; }

  private:
    platform::Dos& dos_;
    std::unique_ptr<platform::DirSearch> search_;
};

// Fills a DirEntry from what DOS found: the access program is the tracker's
// eight bytes cut at the first blank or NUL, upper-cased.
void fill_entry(const platform::FoundEntry& found, DirEntry& entry);

}  // namespace zefra
