/*
 * Builds a snapshot of source directories from DOS searches: each directory's name keys, a
 * key-to-path map of its walkable subdirectories, the keys its parent listing gave it, and whether
 * its listing ended cleanly. read walks from the start, the whole tree in name order when asked,
 * add reads one more directory later, and a completeness flag turns false once any listing fails.
 */
#include "disk/sync_source.h"

#include "platform/ascii.h"
#include "select/dos_path.h"

namespace zefra {
namespace {

// Hidden, system and read-only entries and directories are all listed, so each becomes a source
// name.
constexpr std::uint8_t kEverything = platform::kAttrReadOnly | platform::kAttrHidden |
                                     platform::kAttrSystem | platform::kAttrDirectory;

// An empty directory answers "no more files" (or "not found") at once;
// only those mean the listing is complete.
bool nothing_there(platform::DosError e) {
    return e == platform::kNoMoreFiles || e == platform::kFileNotFound;
}

}  // namespace

std::vector<std::string> sync_match_keys(const std::string& dos_name, std::string_view own_name) {
    std::vector<std::string> keys{dos_name};
    std::string own(own_name);
    platform::ascii_upper_in_place(own);
    // E.g. DOS name 'LONGFI~1.TXT' with host name 'LongFile.txt' gives 'LONGFI~1.TXT' and
    // 'LONGFILE.TXT'; an empty host name, or one equal after upper-casing, adds nothing.
    if (!own.empty() && own != dos_name) keys.push_back(std::move(own));
    return keys;
}

void SourceSnapshot::read(platform::Dos& dos, const std::string& start, bool tree) {
    dirs_.clear();
    complete_ = true;
    std::string first = start;
    add_backslash(first);
    // The start's own name, which /DL gives its target directory.
    if (first.size() > 3) {
        const std::string path = first.substr(0, first.size() - 1);
        const platform::Result<std::string> own = dos.host_name(path);
        dirs_[first].own_keys =
            sync_match_keys(path.substr(path.rfind('\\') + 1), own.ok() ? *own : "");
    }
    std::vector<std::string> pending{first};
    while (!pending.empty()) {
        const std::string dir = std::move(pending.back());
        pending.pop_back();
        std::vector<std::string> below;
        read_one(dos, dir, below);
        // Sorted names pushed last-first: the walk goes in name order.
        if (tree) pending.insert(pending.end(), below.rbegin(), below.rend());
    }
}

const SourceDir& SourceSnapshot::add(platform::Dos& dos, const std::string& dir) {
    std::string path = dir;
    std::vector<std::string> below;
    return read_one(dos, add_backslash(path), below);
}

const SourceDir* SourceSnapshot::find(const std::string& dir) const {
    const auto at = dirs_.find(dir);
    return at == dirs_.end() ? nullptr : &at->second;
}

SourceDir& SourceSnapshot::read_one(platform::Dos& dos, const std::string& dir,
                                    std::vector<std::string>& below) {
    SourceDir& out = dirs_[dir];
    // The parent's listing gave the directory its own keys: they stay.
    std::vector<std::string> own_keys = std::move(out.own_keys);
    out = SourceDir{};
    out.own_keys = std::move(own_keys);
    std::map<std::string, std::vector<std::string>> subdirs;  // path -> its keys
    auto search = dos.find_first(dir + "*.*", kEverything, platform::SearchKind::kHandle);
    if (!search.ok()) {
        // Other errors mark the directory unreadable and the snapshot incomplete.
        out.readable = nothing_there(search.error());
        complete_ = complete_ && out.readable;
        return out;
    }
    for (;;) {
        auto entry = (*search)->next();
        if (!entry.ok()) {
            // Here only no-more-files means complete; not-found counts only on the first search.
            out.readable = entry.error() == platform::kNoMoreFiles;
            break;
        }
        if (entry->name == "." || entry->name == "..") continue;
        if ((entry->attr & platform::kAttrVolume) != 0) continue;
        const std::vector<std::string> keys = sync_match_keys(entry->name, entry->host_name);
        out.names.insert(keys.begin(), keys.end());
        // Linked directories stay names but are never walked.
        if ((entry->attr & platform::kAttrDirectory) != 0 &&
            entry->kind == platform::EntryKind::kRegular) {
            subdirs[dir + entry->name + "\\"] = keys;
        }
    }
    complete_ = complete_ && out.readable;
    // Subdirectories come out sorted by path, so below is in name order.
    for (auto& [path, keys] : subdirs) {
        for (const std::string& key : keys) out.subdirs.emplace(key, path);
        dirs_[path].own_keys = keys;
        below.push_back(path);
    }
    return out;
}

}  // namespace zefra
