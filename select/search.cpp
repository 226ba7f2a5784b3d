/*
 * Wraps one platform directory search per object, so several searches can run side by side.
 * find_first maps a failed start to either an empty directory or an unreadable one, then reads the
 * first entry through find_next. fill_entry copies each found entry into a DirEntry.
 */
#include "select/search.h"

#include "select/dos_path.h"

namespace zefra {

void fill_entry(const platform::FoundEntry& found, DirEntry& entry) {
    entry.attr = found.attr;
    entry.time = found.time;
    entry.date = found.date;
    entry.size = found.size;
    entry.name = found.name;
    entry.access_date = found.access_date;
    entry.host_name = found.host_name;
    entry.kind = found.kind;
    entry.id = found.id;
    std::string program;
    // Bytes are copied up to the first blank or NUL, so "EDIT" followed by blanks gives "EDIT".
    for (const std::uint8_t c : found.access_program) {
        if (c == ' ' || c == '\0') break;
        program += static_cast<char>(c);
    }
    entry.access_program = dos_upper(program);
}

SearchResult Search::find_first(const std::string& spec, std::uint8_t attribute, DirEntry& entry) {
    // The old search is dropped first, so a failed start leaves no active search.
    search_.reset();
    auto started = dos_.find_first(spec, attribute, platform::SearchKind::kDirectoryEntry);
    if (!started.ok()) {
        const platform::DosError e = started.error();
        // Not found or no more files means a readable but empty match; any other error means the
        // directory cannot be read.
        return e == platform::kFileNotFound || e == platform::kNoMoreFiles
                   ? SearchResult::kNothingFound
                   : SearchResult::kNoDirectory;
    }
    search_ = std::move(started.value());
    return find_next(entry);
}

SearchResult Search::find_next(DirEntry& entry) {
    if (!search_) return SearchResult::kNothingFound;
    auto found = search_->next();
    if (!found.ok()) {
        // Any error from next ends the search, so every later find_next answers kNothingFound.
        search_.reset();
        return SearchResult::kNothingFound;
    }
    fill_entry(*found, entry);
    return SearchResult::kFound;
}

}  // namespace zefra
