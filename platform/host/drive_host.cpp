// A host directory as a DOS drive: DOS paths resolve component by component
// through the 8.3 view of each host directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/dos/drive.h"
#include "platform/dos/short_names.h"
#include "platform/host/host_attrs.h"
#include "platform/host/host_dir_cache.h"
#include "platform/host/host_errors.h"
#include "platform/host/host_file.h"
#include "platform/host/long_paths.h"
#include "platform/host/look_ahead.h"

namespace zefra::platform {
namespace {

std::string join_host(const std::string& dir, const std::string& name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path.append(dir);
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name);
    return path;
}

std::string parent_host(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == 0 || slash == std::string::npos) return "/";
    return path.substr(0, slash);
}

// A path resolved on the host: the host path, the DOS names of its
// components, and whether the last component exists.
struct Resolved {
    std::string host;
    std::string parent;
    std::string host_name;  // last component's host name
    DosPath dos;
    bool exists = true;
    HostKind kind = HostKind::kDirectory;  // of the last component, when it exists
};

bool is_link_itself(const std::string& host_path) {
    struct stat st {};
    return stat_host_path(host_path, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// A carried name can only name an entry of the directory it is made in:
// never a path, never "." or "..".
bool usable_host_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

constexpr std::uint8_t kSelectable = kAttrHidden | kAttrSystem | kAttrDirectory;

// Times of the drive's entries, modified and accessed kept apart.
struct SearchStamps {
    StampMemo modified, accessed;
};

FoundEntry make_entry(const std::string& name, const struct stat& st, std::uint8_t attr,
                      SearchKind kind, SearchStamps& stamps) {
    FoundEntry entry;
    entry.name = name;
    entry.attr = attr;
    const DosStamp stamp = stamps.modified(st.st_mtime);
    entry.date = stamp.date;
    entry.time = stamp.time;
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    if (kind == SearchKind::kDirectoryEntry) entry.access_date = stamps.accessed(st.st_atime).date;
    return entry;
}

// Whether a listed entry is a directory; links are looked through.
bool is_directory(const std::string& host_path, HostKind kind) {
    if (kind == HostKind::kDirectory) return true;
    if (kind == HostKind::kFile) return false;
    struct stat st {};
    return stat_host_path(host_path, st) == 0 && S_ISDIR(st.st_mode);
}

// The look a search took at the last entry it delivered, one for walks and
// one for searches of one exact name (a copy looks at its target between
// finding its source and opening it). Opening that file for reading as the
// very next call on the drive, or within the same round of a walk, takes
// its kind and date from it instead of looking again (a copy opens what it
// just found).
struct LastLook {
    std::string host_path;
    struct stat st {};
    std::uint64_t call = 0;                // the drive's call count when it was taken
    std::uint64_t walk_round = 0;          // the walk's round then, 0 outside any
    std::shared_ptr<const DirHandle> dir;  // null: looked at by full path
};

// A search over a snapshot of one listing: entries are looked at (stat,
// attributes) only as they are delivered.
class HostSearch final : public DirSearch {
  public:
    HostSearch(std::string host_dir, HostDirCache::Listing listing, std::string pattern11,
               std::uint8_t attributes, SearchKind kind, bool with_dots,
               std::optional<ShortEntry> only, HostDirCache& calls, LastLook& last_look,
               SearchStamps& stamps, std::shared_ptr<const DirHandle> held = nullptr,
               std::shared_ptr<HostChanges> changes = nullptr,
               std::optional<AheadLook> given = std::nullopt)
        : changes_(std::move(changes)),
          given_(std::move(given)),
          calls_(calls),
          last_look_(last_look),
          stamps_(stamps),
          dir_(std::move(host_dir)),
          listing_(std::move(listing)),
          pattern_(std::move(pattern11)),
          attributes_(attributes),
          kind_(kind),
          dot_entries_(with_dots ? 2 : 0),
          only_(std::move(only)),
          walks_(!only_),
          walk_(walks_ ? calls.walk_began() : nullptr),
          at_(listing_->entries().begin()),
          dir_handle_(std::move(held)) {}

    Result<FoundEntry> next() override {
        // The caller's work on the last entry is done: directories are
        // checked again for the next.
        if (walks_) calls_.next_entry();
        while (dot_entries_ > 0) {
            const bool parent = dot_entries_-- == 1;
            const std::string name = parent ? ".." : ".";
            struct stat st {};
            if (!fcb_match(pattern_, fcb_name(name))) continue;
            if (stat_host_path(parent ? parent_host(dir_) : dir_, st) != 0) continue;
            FoundEntry found = make_entry(name, st, kAttrDirectory, kind_, stamps_);
            found.host_name = name;
            return found;
        }
        if (only_) {
            const ShortEntry e = std::move(*only_);
            only_.reset();
            at_ = listing_->entries().end();
            if (auto found = deliver(e)) return std::move(*found);
            return kNoMoreFiles;
        }
        if (matched_.size() - delivered_ <= LookAhead::kBatch / 2) match_more();
        // Looks ahead only while the program changes nothing between steps
        // (a rerun with nothing to do): each change would spoil them.
        if (changes_ != nullptr) {
            const std::uint64_t now = changes_->count.load(std::memory_order_acquire);
            if (now == changes_->seen_by_walks) ask_ahead();
            changes_->seen_by_walks = now;
        }
        for (;;) {
            if (delivered_ == matched_.size()) match_more();
            if (delivered_ == matched_.size()) return kNoMoreFiles;
            const auto [position, e] = std::move(matched_[delivered_++]);
            if (auto found = deliver(e, position)) return std::move(*found);
        }
    }

  private:
    // Matches the next entries of the walk, and asks for looks at those
    // it will look at.
    void match_more() {
        matched_.erase(matched_.begin(),
                       matched_.begin() + static_cast<std::ptrdiff_t>(delivered_));
        delivered_ = 0;
        // A walk through the directory looks at many entries: it holds the
        // directory open for them.
        if (dir_handle_ == nullptr) {
            dir_handle_ = calls_.handle(dir_);
            if (dir_handle_ == nullptr) dir_handle_ = std::make_shared<const DirHandle>(dir_);
        }
        const auto end = listing_->entries().end();
        for (std::size_t n = 0; n < LookAhead::kBatch && at_ != end;) {
            ShortEntry e = *at_++;
            if (!fcb_match(pattern_, fcb_name(e.dos_name)) || !wanted(e)) continue;
            matched_.emplace_back(matched_count_++, std::move(e));
            ++n;
        }
    }

    // Asks for looks at the matched entries not yet asked for, once those
    // asked for run low.
    void ask_ahead() {
        if (dir_handle_->fd() < 0) return;
        const std::size_t most = LookAhead::room(look_ahead_.get());
        std::vector<std::pair<std::size_t, std::string>> ahead;
        for (std::size_t i = delivered_; i < matched_.size() && ahead.size() < most; ++i) {
            const auto& [position, e] = matched_[i];
            if (position >= asked_until_ && LookAhead::lookable(e.kind))
                ahead.emplace_back(position, e.host_name);
        }
        if (ahead.size() < LookAhead::kFewest) return;
        asked_until_ = ahead.back().first + 1;
        if (look_ahead_ == nullptr)
            look_ahead_ = std::make_unique<LookAhead>(
                dir_handle_, std::shared_ptr<const ChangeCount>(changes_, &changes_->count));
        look_ahead_->ask(std::move(ahead));
    }

    // DOS: hidden, system and directory entries only when asked for.
    bool wanted(const ShortEntry& e) const {
        return e.kind != HostKind::kDirectory || (attributes_ & kAttrDirectory) != 0;
    }

    // `position`: the entry's place among those the walk matched.
    std::optional<FoundEntry> deliver(const ShortEntry& e, std::size_t position = 0) const {
        if (!wanted(e)) return std::nullopt;
        std::string path = join_host(dir_, e.host_name);
        const int dir_fd = dir_handle_ != nullptr ? dir_handle_->fd() : -1;
        const auto look = [&](struct stat& st, int flags) {
            return dir_fd >= 0 ? ::fstatat(dir_fd, e.host_name.c_str(), &st, flags)
                               : stat_host_path(path, st, flags);
        };
        struct stat st {};
        const std::optional<AheadLook> ahead = given_ ? std::move(given_)
                                               : look_ahead_ != nullptr
                                                   ? look_ahead_->take(position, e.host_name)
                                                   : std::nullopt;
        if (ahead) st = ahead->st;
        const bool seen = ahead ? ahead->stat_error == 0 : look(st, 0) == 0;
        const AttrValue* value = ahead && ahead->has_value ? &ahead->value : nullptr;
        if (e.kind == HostKind::kLink || e.kind == HostKind::kOther) {
            const EntryKind kind = kind_behind(e.kind, seen, st);
            // A walk never enters a linked directory, and nothing but a
            // regular file is ever opened: those show as what they are.
            if (kind != EntryKind::kLinkToFile && (walks_ || kind != EntryKind::kLinkToDirectory)) {
                struct stat own {};
                if (look(own, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
                return unopened_entry(e, own, kind);
            }
            if (!seen) return std::nullopt;
            std::optional<FoundEntry> found = looked_entry(e, std::move(path), dir_fd, st, value);
            if (found) found->kind = kind;
            return found;
        }
        if (!seen) return std::nullopt;  // gone since listed
        return looked_entry(e, std::move(path), dir_fd, st, value);
    }

    // What a link or special entry stands for, from a look through it.
    static EntryKind kind_behind(HostKind listed, bool seen, const struct stat& st) {
        if (listed == HostKind::kOther) return EntryKind::kSpecial;
        if (!seen) return EntryKind::kDanglingLink;
        if (S_ISDIR(st.st_mode)) return EntryKind::kLinkToDirectory;
        if (S_ISREG(st.st_mode)) return EntryKind::kLinkToFile;
        return EntryKind::kSpecial;
    }

    // `value`: the attribute value as looked at ahead, if it was.
    std::optional<FoundEntry> looked_entry(const ShortEntry& e, std::string path, int dir_fd,
                                           const struct stat& st,
                                           const AttrValue* value = nullptr) const {
        // A look that selects whatever the attributes are and needs only the
        // directory bit leaves the file's attributes unread.
        const bool attributes_wanted =
            kind_ != SearchKind::kLook || (kSelectable & ~attributes_) != 0;
        const std::uint8_t attr =
            !attributes_wanted ? static_cast<std::uint8_t>(S_ISDIR(st.st_mode) ? kAttrDirectory : 0)
            : value != nullptr ? attributes_from(*value, e.host_name, st)
                               : read_attributes_at(dir_fd, path, e.host_name, st, by_name_);
        last_look_ = {std::move(path), st, calls_.calls(), calls_.walk_round(),
                      dir_fd >= 0 ? dir_handle_ : nullptr};
        if ((attr & kSelectable & ~attributes_) != 0) return std::nullopt;
        FoundEntry found = make_entry(e.dos_name, st, attr, kind_, stamps_);
        found.host_name = e.host_name;
        found.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        return found;
    }

    // A link not looked through, or a special file: a file of no size,
    // hidden by the host's dot rule.
    std::optional<FoundEntry> unopened_entry(const ShortEntry& e, const struct stat& own,
                                             EntryKind kind) const {
        const std::uint8_t attr =
            kAttrArchive | (!e.host_name.empty() && e.host_name[0] == '.' ? kAttrHidden : 0);
        if ((attr & kSelectable & ~attributes_) != 0) return std::nullopt;
        FoundEntry found = make_entry(e.dos_name, own, attr, kind_, stamps_);
        found.size = 0;
        found.host_name = e.host_name;
        found.kind = kind;
        return found;
    }

    std::shared_ptr<HostChanges> changes_;    // null: nothing is looked at ahead
    mutable std::optional<AheadLook> given_;  // the exact entry, looked at ahead
    HostDirCache& calls_;
    LastLook& last_look_;
    SearchStamps& stamps_;
    std::string dir_;
    HostDirCache::Listing listing_;
    std::string pattern_;
    std::uint8_t attributes_;
    SearchKind kind_;
    int dot_entries_;                 // "." and ".." still to give
    std::optional<ShortEntry> only_;  // an exact name: the one entry it can be
    const bool walks_;                // no exact name: the whole listing is walked
    // Held while the walk lasts.
    std::shared_ptr<void> walk_;
    ShortListing::Entries::const_iterator at_;
    // Matched, each with its place among the matched; those from
    // delivered_ on are still to come.
    std::vector<std::pair<std::size_t, ShortEntry>> matched_;
    std::size_t delivered_ = 0;  // of matched_
    std::size_t matched_count_ = 0;
    std::unique_ptr<LookAhead> look_ahead_;
    std::size_t asked_until_ = 0;  // positions before it were asked for
    // A walk opens its directory at its first look; a look at one name
    // takes the drive's held directory when there is one.
    mutable std::shared_ptr<const DirHandle> dir_handle_;
    mutable bool by_name_ = true;  // the kernel reads xattrs by name in a directory
};

// The entry an exact name finds: a host name typed in full finds its
// entry; any other long name finds nothing (never a truncated neighbour).
// An 8.3 name can only be the entry of that name.
std::optional<ShortEntry> exact_entry(const ShortListing& listing, const std::string& name) {
    char dos[12];
    const std::size_t size = valid_dos_name_into(name, dos);
    return size != 0 ? listing.find_dos(std::string_view(dos, size)) : listing.find(name);
}

// Looks at one name after another in a directory, as the existing-target
// step makes them in a rerun (a mirror of the source lists its entries in
// the same order), take looks taken ahead in the listing's order, by the
// same rules as a walk's: only while the program changes nothing between
// them.
class TargetLooks {
  public:
    explicit TargetLooks(std::shared_ptr<HostChanges> changes) : changes_(std::move(changes)) {}

    // The look at `host_name` in `listing`, read through `held`, when one
    // was taken ahead; asks for the next ones while the program is quiet.
    std::optional<AheadLook> take(const ShortListing& listing,
                                  const std::shared_ptr<const DirHandle>& held,
                                  const std::string& host_name) {
        const std::uint64_t now = changes_->count.load(std::memory_order_acquire);
        const bool quiet = now == seen_;
        seen_ = now;
        // A copy that changes things between its looks never looks ahead.
        if ((!quiet && ahead_ == nullptr) || held == nullptr || held->fd() < 0) return std::nullopt;
        const std::optional<std::size_t> place = listing.place_of(host_name);
        if (!place) return std::nullopt;
        // Places are the listing's: another listing or directory starts over.
        if (ahead_ == nullptr || &listing != listing_ || ahead_->dir() != held.get()) {
            ahead_.reset();
            listing_ = &listing;
            asked_after_ = 0;
        }
        std::optional<AheadLook> look =
            ahead_ != nullptr ? ahead_->take(*place, host_name) : std::nullopt;
        if (quiet) ask(listing, held, *place);
        return look;
    }

  private:
    void ask(const ShortListing& listing, const std::shared_ptr<const DirHandle>& held,
             std::size_t place) {
        const std::size_t most = LookAhead::room(ahead_.get());
        std::vector<std::pair<std::size_t, std::string>> entries;
        const ShortListing::Entries after = listing.entries_after(std::max(place, asked_after_));
        for (auto it = after.begin(); it != after.end() && entries.size() < most; ++it) {
            const ShortEntry e = *it;
            if (LookAhead::lookable(e.kind)) entries.emplace_back(it.place(), e.host_name);
        }
        if (entries.size() < LookAhead::kFewest) return;
        asked_after_ = entries.back().first;
        if (ahead_ == nullptr)
            ahead_ = std::make_unique<LookAhead>(
                held, std::shared_ptr<const ChangeCount>(changes_, &changes_->count));
        // A target's look needs no attribute value.
        ahead_->ask(std::move(entries), false);
    }

    std::shared_ptr<HostChanges> changes_;
    std::uint64_t seen_ = ~std::uint64_t{0};
    // For comparison only: a listing's places are its own.
    const ShortListing* listing_ = nullptr;
    std::unique_ptr<LookAhead> ahead_;
    std::size_t asked_after_ = 0;  // places up to it were asked for
};

class HostDrive final : public Drive {
  public:
    HostDrive(std::string root, std::shared_ptr<const MachineFlags> flags)
        : root_(std::move(root)), flags_(std::move(flags)) {}

    DriveKind kind() const override { return DriveKind::kHostDirectory; }
    std::optional<std::string> host_root() const override { return root_; }
    // The user may have changed things while asked: look again.
    void disk_reset() override {
        cache_.check_again();
        changes_->count.fetch_add(1, std::memory_order_release);
    }

    Result<std::unique_ptr<DirSearch>> find_first(const DosPath& dir, const std::string& pattern,
                                                  std::uint8_t attributes,
                                                  SearchKind kind) override {
        cache_.next_call();
        std::string where;
        auto listing = directory_listing(dir, where);
        if (!listing.ok()) return listing.error();
        // Only a volume label is asked for: a host directory has none.
        if (attributes == kAttrVolume) return kNoMoreFiles;
        std::string fcb;
        std::optional<ShortEntry> only;
        const bool exact = !has_wildcards(pattern) && pattern != "." && pattern != "..";
        if (exact) {
            only = exact_entry(**listing, pattern);
            if (!only) return kNoMoreFiles;
            fcb = fcb_name(only->dos_name);
        } else {
            fcb = fcb_pattern(pattern);
        }
        auto held = exact ? cache_.handle(where) : nullptr;
        auto search = std::make_unique<HostSearch>(
            std::move(where), std::move(*listing), std::move(fcb), attributes, kind,
            !exact && !dir.empty() && (attributes & kAttrDirectory), std::move(only), cache_,
            last_looks_[exact ? 1 : 0], stamps_, std::move(held), changes_);
        auto first = search->next();
        if (!first.ok()) return first.error();
        // The search was consumed by one step: hand back one that starts
        // over with the same snapshot, so the caller's first next() sees it.
        return std::unique_ptr<DirSearch>(
            std::make_unique<FirstThen>(std::move(*first), std::move(search)));
    }

    Result<FoundEntry> look(const DosPath& dir, const std::string& name,
                            std::uint8_t attributes) override {
        if (has_wildcards(name) || name == "." || name == "..")
            return Drive::look(dir, name, attributes);
        cache_.next_call();
        // An entry whose host name is the very DOS name asked for bears it
        // whatever else the directory now holds (a name stays with its
        // entry even when it goes), and the look by that name shows the
        // entry as it is: the directory's check is left to the calls that
        // need it. Any other name, and one not seen there (the directory
        // itself may have gone), is looked up in the checked listing.
        std::string where;
        auto listing = directory_listing(dir, where, /*check=*/false);
        if (!listing.ok()) return listing.error();
        if (attributes == kAttrVolume) return kNoMoreFiles;
        auto only = exact_entry(**listing, name);
        if (only && only->host_name == only->dos_name) {
            auto found = look_in(where, *listing, *only, attributes);
            if (found.ok() || found.error() != kNoMoreFiles) return found;
        }
        const ShortListing* unchecked = listing->get();
        if (auto checked = cache_.listing(where); checked.ok())
            listing = std::move(checked);
        else
            listing = directory_listing(dir, where);
        if (!listing.ok()) return listing.error();
        if (listing->get() != unchecked) only = exact_entry(**listing, name);
        if (!only) return kNoMoreFiles;
        return look_in(std::move(where), *listing, *only, attributes);
    }

    Result<DosPath> resolve_directory(const DosPath& dir) override {
        cache_.next_call();
        auto r = resolve(dir, nullptr, /*with_dos=*/true);
        if (!r.ok()) return r.error() == kFileNotFound ? kPathNotFound : r.error();
        if (!r->exists || !is_directory(r->host, r->kind)) return kPathNotFound;
        return r->dos;
    }

    Status make_directory(const DosPath& path, std::string_view host_name) override {
        begin_change();
        if (path.empty()) return kAccessDenied;
        auto r = resolve_new(path, host_name);
        if (!r.ok()) return r.error();
        if (r->exists) return kAccessDenied;
        const HostAt at(r->host);
        if (!at.ok() || ::mkdirat(at.dir(), at.name(), 0777) != 0)
            return dos_error_from_errno(errno, kPathNotFound);
        cache_.added(r->parent, r->host_name, HostKind::kDirectory);
        return {};
    }

    Status remove_directory(const DosPath& path) override {
        begin_change();
        if (path.empty()) return kAccessDenied;
        auto r = resolve(path);
        if (!r.ok() || !r->exists || !is_directory(r->host, r->kind)) return kPathNotFound;
        if (r->kind == HostKind::kLink) return kAccessDenied;
        const HostAt at(r->host);
        if (!at.ok() || ::unlinkat(at.dir(), at.name(), AT_REMOVEDIR) != 0)
            return dos_error_from_errno(errno, kPathNotFound);
        cache_.removed(r->parent, r->host_name);
        cache_.forget_tree(r->host);
        directories_changed();
        return {};
    }

    Result<std::unique_ptr<File>> open(const DosPath& path, OpenMode mode,
                                       ShareMode share) override {
        if (mode != OpenMode::kRead) {
            begin_change();
        } else {
            cache_.next_call();
            // The open itself shows whether the listing still names a file
            // there; only when it does not is the directory looked at again.
            auto cached = walk(path, false, nullptr, false);
            if (cached.ok() && cached->exists && cached->kind == HostKind::kFile) {
                const LastLook* last = nullptr;
                for (const LastLook& l : last_looks_) {
                    const bool recent = l.call + 1 == cache_.calls() ||
                                        (l.walk_round != 0 && l.walk_round == cache_.walk_round());
                    if (recent && l.host_path == cached->host) last = &l;
                }
                const bool looked = last != nullptr;
                HostLook look;
                if (looked) {
                    look.st = last->st;
                    look.dir_fd = last->dir != nullptr ? last->dir->fd() : -1;
                    look.name = cached->host_name.c_str();  // the same path, so the same name
                }
                auto file = open_host_file(cached->host, mode, share, HostCreate::kNo, 0, flags_,
                                           looked ? &look : nullptr);
                if (file.ok() || (file.error() != kFileNotFound && file.error() != kPathNotFound))
                    return file;
            }
        }
        auto r = resolve(path);
        if (!r.ok()) return r.error();
        if (!r->exists) return kFileNotFound;
        if (r->kind == HostKind::kDirectory) return kAccessDenied;
        // A plain file read needs no look first; anything else does. We may
        // run as root, which the host would let write anything.
        if (mode != OpenMode::kRead || r->kind != HostKind::kFile) {
            struct stat st {};
            if (stat_host_path(r->host, st) != 0) return dos_error_from_errno(errno);
            if (S_ISDIR(st.st_mode)) return kAccessDenied;
            // A FIFO or device would block or do harm: DOS sees no file there.
            if (!S_ISREG(st.st_mode)) return kAccessDenied;
            if (mode != OpenMode::kRead && (st.st_mode & S_IWUSR) == 0) return kAccessDenied;
        }
        return open_host_file(r->host, mode, share, HostCreate::kNo, 0, flags_, nullptr,
                              mode != OpenMode::kRead ? change_count() : nullptr);
    }

    Result<std::unique_ptr<File>> create(const DosPath& path, std::uint8_t attr,
                                         std::string_view host_name) override {
        return create_file(path, attr, false, host_name);
    }

    Result<std::unique_ptr<File>> create_new(const DosPath& path, std::uint8_t attr,
                                             std::string_view host_name) override {
        return create_file(path, attr, true, host_name);
    }

    Result<std::uint8_t> get_attributes(const DosPath& path) override {
        cache_.next_call();
        if (path.empty()) return kAttrDirectory;
        auto r = resolve(path);
        if (!r.ok()) return r.error();
        if (!r->exists) return kFileNotFound;
        struct stat st {};
        if (stat_host_path(r->host, st) != 0) return dos_error_from_errno(errno);
        return read_attributes(r->host, r->host_name, st);
    }

    Status set_attributes(const DosPath& path, std::uint8_t attr) override {
        begin_change();
        if (path.empty()) return kAccessDenied;
        auto r = resolve(path);
        if (!r.ok()) return r.error();
        if (!r->exists) return kFileNotFound;
        // A link has no DOS attributes of its own, and what it points at
        // may lie outside everything the user named: leave both alone.
        if (r->kind == HostKind::kLink && is_link_itself(r->host)) return {};
        struct stat st {};
        if (stat_host_path(r->host, st) != 0) return dos_error_from_errno(errno);
        if ((attr & kAttrVolume) || ((attr & kAttrDirectory) && !S_ISDIR(st.st_mode)))
            return kAccessDenied;
        return write_attributes(r->host, st, attr);
    }

    Status rename(const DosPath& from, const DosPath& to, std::string_view host_name) override {
        return move_entry(from, to, false, host_name);
    }

    // One rename(2): the old file stays whole until the new one takes its
    // place. A read-only or directory target is refused as remove would.
    Status replace(const DosPath& from, const DosPath& to, std::string_view host_name) override {
        return move_entry(from, to, true, host_name);
    }

    Result<std::string> carried_name(const DosPath& dir, std::string_view host_name,
                                     const std::string& dos_name) override {
        cache_.next_call();
        if (!usable_host_name(host_name)) return dos_name;
        std::string where;
        auto listing = directory_listing(dir, where);
        if (!listing.ok()) return listing.error();
        if (auto e = (*listing)->find_host(host_name)) return e->dos_name;
        // DOS would take a name differing in case for the same file.
        if (auto e = (*listing)->find_host_folded(host_name)) return e->dos_name;
        return (*listing)->name_for(std::string(host_name));
    }

    Result<std::string> host_name(const DosPath& path) override {
        cache_.next_call();
        if (path.empty()) return std::string();
        auto r = resolve(path);
        if (!r.ok()) return r.error();
        if (!r->exists) return kFileNotFound;
        return r->host_name;
    }

    Status remove(const DosPath& path) override {
        begin_change();
        if (path.empty()) return kAccessDenied;
        auto r = resolve(path);
        if (!r.ok()) return r.error();
        if (!r->exists) return kFileNotFound;
        if (r->kind == HostKind::kDirectory) return kAccessDenied;
        const HostAt at(r->host);
        if (!at.ok()) return dos_error_from_errno(errno, kPathNotFound);
        // A link goes by itself, whatever it points at.
        if (r->kind == HostKind::kLink) {
            if (::unlinkat(at.dir(), at.name(), 0) != 0) return dos_error_from_errno(errno);
            cache_.removed(r->parent, r->host_name);
            directories_changed();  // it may have stood for a directory
            return {};
        }
        struct stat st {};
        if (::fstatat(at.dir(), at.name(), &st, 0) != 0) return dos_error_from_errno(errno);
        if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return kAccessDenied;
        if (::unlinkat(at.dir(), at.name(), 0) != 0) return dos_error_from_errno(errno);
        cache_.removed(r->parent, r->host_name);
        return {};
    }

    Result<std::string> read_link(const DosPath& path) override {
        cache_.next_call();
        if (path.empty()) return kAccessDenied;
        auto r = resolve(path);
        if (!r.ok()) return r.error();
        if (!r->exists) return kFileNotFound;
        if (r->kind != HostKind::kLink) return kInvalidFunction;
        const HostAt at(r->host);
        if (!at.ok()) return dos_error_from_errno(errno, kPathNotFound);
        std::string text(256, '\0');
        for (;;) {
            const ssize_t got = ::readlinkat(at.dir(), at.name(), text.data(), text.size());
            if (got < 0) return dos_error_from_errno(errno);
            if (static_cast<std::size_t>(got) < text.size()) {
                text.resize(static_cast<std::size_t>(got));
                return text;
            }
            text.resize(text.size() * 2);
        }
    }

    // A new link is made beside the target under a work name and renamed
    // into place, so an old target is never gone before the link is there.
    Status make_link(const DosPath& path, const std::string& target,
                     std::string_view host_name) override {
        begin_change();
        if (path.empty()) return kAccessDenied;
        auto r = resolve_new(path, host_name);
        if (!r.ok()) return r.error();
        if (r->exists) {
            struct stat st {};
            if (r->kind == HostKind::kDirectory ||
                (stat_host_path(r->host, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)))
                return kAccessDenied;
        }
        if (!r->exists) {
            const HostAt at(r->host);
            if (!at.ok() || ::symlinkat(target.c_str(), at.dir(), at.name()) != 0)
                return dos_error_from_errno(errno);
            cache_.added(r->parent, r->host_name, HostKind::kLink);
            return {};
        }
        for (int n = 0;; ++n) {
            const std::string work = join_host(
                r->parent, ".zefra-link-" + std::to_string(::getpid()) + "-" + std::to_string(n));
            const HostAt spot(work);
            if (!spot.ok()) return dos_error_from_errno(errno, kPathNotFound);
            if (::symlinkat(target.c_str(), spot.dir(), spot.name()) != 0) {
                if (errno == EEXIST && n < 1000) continue;
                return dos_error_from_errno(errno);
            }
            if (rename_host_path(work, r->host) != 0) {
                const int err = errno;
                ::unlinkat(spot.dir(), spot.name(), 0);
                return dos_error_from_errno(err);
            }
            break;
        }
        cache_.removed(r->parent, r->host_name);
        cache_.added(r->parent, r->host_name, HostKind::kLink);
        directories_changed();
        return {};
    }

    // Links are resolved only where a component is one; the rest of the
    // host path is known from the listings.
    Result<TrueName> true_name(const DosPath& path) override {
        cache_.next_call();
        std::optional<std::string> real;
        auto r = resolve_new(path, {}, /*checked_name=*/false, &real, /*with_dos=*/true);
        if (!r.ok()) return r.error();
        TrueName name{r->dos, std::move(real)};
        return name;
    }

    Result<DiskSpace> disk_space() override {
        struct statvfs vfs {};
        if (::statvfs(root_.c_str(), &vfs) != 0) return dos_error_from_errno(errno, kPathNotFound);
        DiskSpace space;
        space.free_bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
        space.total_bytes = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
        space.cluster_size = static_cast<std::uint32_t>(vfs.f_bsize);
        return space;
    }

    // Part of a true name: the directories on the way were just walked, so
    // a cached listing is taken as it is unless the name is missing from it.
    DosPath dos_path_of_host(const std::string& relative) override {
        DosPath path;
        std::string dir = root_;
        std::size_t start = 0;
        // A true name per file maps the same directory again and again.
        const std::size_t slash = relative.rfind('/');
        const std::string_view parent =
            std::string_view(relative).substr(0, slash == std::string::npos ? 0 : slash);
        bool all_there = true;
        for (const HostMemo& memo : host_memos_) {
            if (remembered(memo) && !parent.empty() && memo.relative == parent) {
                path = memo.dos;
                dir = memo.dir;
                start = slash + 1;
                break;
            }
        }
        while (start < relative.size()) {
            std::size_t end = relative.find('/', start);
            if (end == std::string::npos) end = relative.size();
            if (end == relative.size() && all_there && start > 0 && start == slash + 1)
                remember_host_dir(parent, path, dir);
            const std::string part = relative.substr(start, end - start);
            start = end + 1;
            if (part.empty() || part == ".") continue;
            auto listing = cache_.listing(dir, false);
            std::optional<ShortEntry> e = listing.ok() ? (*listing)->find_host(part) : std::nullopt;
            if (!e) {
                listing = cache_.listing(dir);
                e = listing.ok() ? (*listing)->find_host(part) : std::nullopt;
            }
            if (e) {
                path.push_back(e->dos_name);
            } else {
                // Not there yet (the program's own directory before it is
                // made, a file about to be made): the name it will show under.
                all_there = false;
                path.push_back(listing.ok() ? (*listing)->name_for(part)
                                            : ShortListing({part}).find_host(part)->dos_name);
            }
            dir = join_host(dir, part);
        }
        return path;
    }

  private:
    // Renames an entry; `replacing` lets it take the place of an existing
    // writable file, else an existing name is refused.
    Status move_entry(const DosPath& from, const DosPath& to, bool replacing,
                      std::string_view host_name) {
        begin_change();
        if (from.empty() || to.empty()) return kAccessDenied;
        auto src = resolve(from);
        if (!src.ok()) return src.error();
        if (!src->exists) return kFileNotFound;
        auto dst = resolve_new(to, host_name);
        if (!dst.ok()) return dst.error();
        const At from_at = at_of(*src);
        const At to_at = at_of(*dst);
        if (replacing) {
            // Only a target the checked listing shows can refuse the rename.
            struct stat st {};
            if (dst->exists &&
                (to_at.held ? ::fstatat(to_at.dir_fd, to_at.name, &st, 0)
                            : stat_host_path(dst->host, st)) == 0 &&
                (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0))
                return kAccessDenied;
            if (rename_entry(from_at, to_at, *src, *dst, 0) != 0)
                return dos_error_from_errno(errno);
        } else {
            if (dst->exists) return kAccessDenied;
            if (rename_entry(from_at, to_at, *src, *dst, RENAME_NOREPLACE) != 0) {
                const int err = errno;
                if (err != EINVAL && err != ENOSYS)
                    return err == EEXIST ? kAccessDenied : dos_error_from_errno(err);
                if (rename_entry(from_at, to_at, *src, *dst, 0) != 0)
                    return dos_error_from_errno(errno);
            }
        }
        cache_.moved(src->parent, src->host_name, dst->parent, dst->host_name, src->kind);
        if (src->kind == HostKind::kDirectory) cache_.forget_tree(src->host);
        if (src->kind != HostKind::kFile) directories_changed();
        return {};
    }

    // Hands out an already found first entry, then continues the search.
    class FirstThen final : public DirSearch {
      public:
        FirstThen(FoundEntry first, std::unique_ptr<DirSearch> rest)
            : first_(std::move(first)), rest_(std::move(rest)) {}
        Result<FoundEntry> next() override {
            if (first_) {
                FoundEntry e = std::move(*first_);
                first_.reset();
                return e;
            }
            return rest_->next();
        }

      private:
        std::optional<FoundEntry> first_;
        std::unique_ptr<DirSearch> rest_;
    };

    Result<std::unique_ptr<File>> create_file(const DosPath& path, std::uint8_t attr,
                                              bool must_be_new, std::string_view host_name) {
        begin_change();
        if ((attr & (kAttrDirectory | kAttrVolume)) != 0) return kAccessDenied;
        auto r = resolve_new(path, host_name);
        if (!r.ok()) return r.error();
        if (r->exists) {
            if (must_be_new) return kFileExists;
            if (r->kind == HostKind::kDirectory) return kAccessDenied;
            struct stat st {};
            if (stat_host_path(r->host, st) == 0 &&
                (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0))
                return kAccessDenied;
        }
        const At at = at_of(*r);
        HostLook where;
        where.dir_fd = at.dir_fd;
        where.name = at.name;
        auto file = open_host_file(r->host, OpenMode::kReadWrite, ShareMode::kCompat,
                                   must_be_new ? HostCreate::kNew : HostCreate::kTruncate,
                                   attr | kAttrArchive, flags_, &where, change_count());
        if (!file.ok()) {
            // Made by someone else since the listing was read.
            if (file.error() == kFileExists) cache_.added(r->parent, r->host_name, HostKind::kFile);
            return file.error();
        }
        // A file made new is a work file renamed at once, whose rename takes
        // the directory's stamp.
        if (!r->exists) cache_.added(r->parent, r->host_name, HostKind::kFile, !must_be_new);
        return file;
    }

    // The look at one entry of a listing, read through the directory held
    // open, with a look taken ahead when one stands.
    Result<FoundEntry> look_in(std::string where, const HostDirCache::Listing& listing,
                               const ShortEntry& only, std::uint8_t attributes) {
        auto held = cache_.handle(where);
        std::optional<AheadLook> ahead = looks_ahead_.take(*listing, held, only.host_name);
        HostSearch search(std::move(where), listing, {}, attributes, SearchKind::kLook, false, only,
                          cache_, last_looks_[1], stamps_, std::move(held), nullptr,
                          std::move(ahead));
        return search.next();
    }

    // The checked listing of a directory and its host path. The listing
    // that names the directory is taken as cached: the directory's own check
    // shows whether it is still there, else the walk is made again with
    // every listing checked. `check` false leaves a remembered directory's
    // listing unchecked, for a caller that checks what it names.
    Result<HostDirCache::Listing> directory_listing(const DosPath& dir, std::string& host,
                                                    bool check = true) {
        // The directory itself is remembered for one epoch of the cache
        // (while a walk lasts): its parent's listing, which the walk would
        // look in, may be read again meanwhile.
        if (remembered(dir_memo_) && dir_memo_.epoch == cache_.epoch() && dir_memo_.given == dir) {
            auto listing = cache_.listing(dir_memo_.host, check);
            if (listing.ok()) {
                host = dir_memo_.host;
                return listing;
            }
        }
        for (const bool check_all : {false, true}) {
            auto r = walk(dir, check_all, nullptr, check_all);
            if (r.ok() && r->exists && is_directory(r->host, r->kind)) {
                auto listing = cache_.listing(r->host);
                host = r->host;
                if (listing.ok() && !check_all && r->kind == HostKind::kDirectory) {
                    dir_memo_.given = dir;
                    dir_memo_.host = r->host;
                    stamp(dir_memo_);
                }
                if (listing.ok() || check_all) return listing;
            } else if (check_all || dir.empty()) {
                if (!r.ok()) return r.error() == kFileNotFound ? kPathNotFound : r.error();
                return kPathNotFound;
            }
        }
        return kPathNotFound;
    }

    // Where an entry lies for a call on it by name: in the directory held
    // open, whose listing the resolve just checked, else by its whole path.
    struct At {
        int dir_fd;
        const char* name;
        std::shared_ptr<const DirHandle> held;  // kept while the call needs it
    };
    At at_of(const Resolved& r) {
        if (auto held = cache_.handle(r.parent)) return {held->fd(), r.host_name.c_str(), held};
        return {AT_FDCWD, r.host.c_str(), nullptr};
    }
    // Both ends held: one call on them; else by path, of any length.
    static int rename_entry(const At& from, const At& to, const Resolved& src, const Resolved& dst,
                            unsigned flags) {
        if (from.held && to.held)
            return ::renameat2(from.dir_fd, from.name, to.dir_fd, to.name, flags);
        return rename_host_path(src.host, dst.host, flags);
    }

    // The host path of the root with links resolved, found once.
    std::optional<std::string> real_root() {
        if (!real_root_) {
            char buffer[PATH_MAX];
            if (::realpath(root_.c_str(), buffer) != nullptr) real_root_ = buffer;
        }
        return real_root_;
    }

    // Walks the components; a missing last component is not an error here
    // (exists = false, its name kept as given). Only the last directory's
    // listing is checked against the host unless `check_all`: a cached
    // listing on the way that is wrong shows as a failure, and the walk is
    // then made again with every listing checked. `real`, when given,
    // receives the host path with links resolved. `check_last` false leaves
    // the last listing unchecked too, for callers that check what it named.
    // The DOS names of the components are found only `with_dos`.
    Result<Resolved> walk(const DosPath& path, bool check_all, std::optional<std::string>* real,
                          bool check_last = true, bool with_dos = false) {
        Resolved r;
        if (with_dos) r.dos.reserve(path.size());
        if (real != nullptr) *real = real_root();
        if (path.empty()) {
            // The root itself: it must still be there.
            auto listing = cache_.listing(root_);
            if (!listing.ok())
                return listing.error() == kAccessDenied ? kAccessDenied : kPathNotFound;
        }
        std::size_t i = 0;
        const std::size_t parents = path.empty() ? 0 : path.size() - 1;
        const ParentMemo* memo = check_all ? nullptr : remembered_parent(path, real, with_dos);
        if (memo != nullptr) {
            r.host = memo->host;
            if (with_dos) r.dos = *memo->dos;
            if (real != nullptr) *real = memo->real;
            i = parents;
        } else {
            r.host = root_;
            r.parent = root_;
        }
        for (; i < path.size(); ++i) {
            const bool last = i + 1 == path.size();
            if (last && parents > 0 && !check_all && memo == nullptr)
                remember_parent(path, r, real, with_dos);
            auto listing = cache_.listing(r.host, check_all || (last && check_last));
            if (!listing.ok())
                return listing.error() == kAccessDenied ? kAccessDenied : kPathNotFound;
            const std::optional<ShortEntry> e = (*listing)->find(path[i]);
            // The host path is made anew below, in both cases.
            r.parent = std::move(r.host);
            if (!e) {
                if (!last) return kPathNotFound;
                r.exists = false;
                r.host_name = path[i];
                r.host = join_host(r.parent, path[i]);
                if (with_dos) r.dos.push_back(path[i]);
                if (real != nullptr && *real) *real = join_host(**real, r.host_name);
                return r;
            }
            r.host_name = e->host_name;
            r.kind = e->kind;
            r.host = join_host(r.parent, e->host_name);
            if (with_dos) r.dos.push_back(e->dos_name);
            if (real != nullptr && *real) {
                const std::string joined = join_host(**real, e->host_name);
                char buffer[PATH_MAX];
                if (e->kind != HostKind::kLink) {
                    *real = joined;
                } else if (::realpath(joined.c_str(), buffer) != nullptr) {
                    *real = std::string(buffer);
                } else if (last) {
                    *real = joined;
                } else {
                    real->reset();
                }
            }
            if (!last && !is_directory(r.host, r.kind)) return kPathNotFound;
        }
        return r;
    }

    // When something about the drive's names was remembered. Like every
    // listing but the last of a walk, the names on the way are taken
    // unchecked: a memo holds until the drive's own changes move a
    // directory or take a name from an entry.
    struct MemoStamp {
        std::uint64_t generation = 0;  // never the drive's own at first
        std::uint64_t epoch = 0;
        std::uint64_t names_moved = 0;
    };
    bool remembered(const MemoStamp& memo) const {
        return memo.generation == generation_ && memo.names_moved == cache_.names_moved();
    }
    void stamp(MemoStamp& memo) const {
        memo.generation = generation_;
        memo.epoch = cache_.epoch();
        memo.names_moved = cache_.names_moved();
    }

    // What a path named, remembered for the calls that follow (a copy
    // works through one directory's files in a row).
    struct Memo : MemoStamp {
        DosPath given;  // the components as the caller spelled them
        std::string host;
    };

    // The directory a walk went through to its last component, so the
    // next call in the same directory finds only its last component; a
    // walk that fails is made again with every listing checked and no memo.
    struct ParentMemo : Memo {
        std::optional<DosPath> dos;       // the DOS names, when looked for
        std::optional<std::string> real;  // with links resolved, when looked for
    };

    const ParentMemo* remembered_parent(const DosPath& path, const std::optional<std::string>* real,
                                        bool with_dos) const {
        if (path.size() < 2) return nullptr;
        for (const ParentMemo& memo : parent_memos_) {
            if (remembered(memo) && (real == nullptr || memo.real) && (!with_dos || memo.dos) &&
                memo.given.size() + 1 == path.size() &&
                std::equal(memo.given.begin(), memo.given.end(), path.begin()))
                return &memo;
        }
        return nullptr;
    }

    void remember_parent(const DosPath& path, const Resolved& r,
                         const std::optional<std::string>* real, bool with_dos) {
        if (remembered_parent(path, real, with_dos) != nullptr) return;
        ParentMemo& memo = parent_memos_[next_memo_];
        next_memo_ = (next_memo_ + 1) % parent_memos_.size();
        memo.given.assign(path.begin(), path.end() - 1);
        memo.host = r.host;
        memo.dos = with_dos ? std::optional<DosPath>(r.dos) : std::nullopt;
        memo.real = real != nullptr ? *real : std::nullopt;
        stamp(memo);
    }

    // The DOS names of a host directory below the root, for mapping host
    // paths back; they go as the walk memos go.
    struct HostMemo : MemoStamp {
        std::string relative;
        DosPath dos;
        std::string dir;
    };

    void remember_host_dir(std::string_view relative, const DosPath& dos, const std::string& dir) {
        for (const HostMemo& memo : host_memos_)
            if (remembered(memo) && memo.relative == relative) return;
        HostMemo& memo = host_memos_[next_host_memo_];
        next_host_memo_ = (next_host_memo_ + 1) % host_memos_.size();
        memo.relative.assign(relative);
        memo.dos = dos;
        memo.dir = dir;
        stamp(memo);
    }

    // A DOS call that may change what is on the drive: looks taken ahead
    // before it are not taken.
    void begin_change() {
        cache_.next_call();
        changes_->count.fetch_add(1, std::memory_order_release);
    }
    std::shared_ptr<ChangeCount> change_count() const { return {changes_, &changes_->count}; }

    // Directories renamed or removed here: no remembered walk goes through them.
    void directories_changed() { ++generation_; }

    Result<Resolved> resolve(const DosPath& path, std::optional<std::string>* real = nullptr,
                             bool with_dos = false) {
        auto r = walk(path, false, real, true, with_dos);
        if (r.ok() || path.size() < 2) return r;
        return walk(path, true, real, true, with_dos);
    }

    // As resolve, and a missing last component must be a valid DOS name,
    // which is then its host name: new entries get the DOS name they are
    // given. A carried `host_name` names the new entry instead, and an
    // entry already under that name is the one meant.
    Result<Resolved> resolve_new(const DosPath& path, std::string_view host_name = {},
                                 bool checked_name = true,
                                 std::optional<std::string>* real = nullptr,
                                 bool with_dos = false) {
        auto r = resolve(path, real, with_dos);
        if (!r.ok() || r->exists || path.empty()) return r;
        if (usable_host_name(host_name)) {
            r->host_name = std::string(host_name);
            r->host = join_host(r->parent, r->host_name);
            auto listing = cache_.listing(r->parent);
            if (listing.ok()) {
                if (auto e = (*listing)->find_host(host_name)) {
                    r->exists = true;
                    r->kind = e->kind;
                    if (with_dos) r->dos.back() = e->dos_name;
                } else if (with_dos) {
                    r->dos.back() = (*listing)->name_for(r->host_name);
                }
            }
            if (real != nullptr && *real) *real = join_host(parent_host(**real), r->host_name);
            return r;
        }
        auto name = valid_dos_name(path.back());
        if (!name) {
            if (!checked_name) return r;
            return has_wildcards(path.back()) ? kPathNotFound : kAccessDenied;
        }
        r->host_name = cp437_to_utf8(*name);
        r->host = join_host(r->parent, r->host_name);
        if (with_dos) r->dos.back() = *name;
        if (real != nullptr && *real) *real = join_host(parent_host(**real), r->host_name);
        return r;
    }

    std::string root_;
    std::shared_ptr<const MachineFlags> flags_;
    std::optional<std::string> real_root_;
    HostDirCache cache_;
    // The program's changes, its files' writes among them.
    std::shared_ptr<HostChanges> changes_ = host_changes();
    TargetLooks looks_ahead_{changes_};
    std::array<LastLook, 2> last_looks_;  // of walks, of exact names
    SearchStamps stamps_;                 // of every search's entries
    // A copy within one drive goes back and forth between two directories.
    std::array<ParentMemo, 4> parent_memos_;
    Memo dir_memo_;  // the directory of the last listing taken by path
    std::size_t next_memo_ = 0;
    std::array<HostMemo, 4> host_memos_;
    std::size_t next_host_memo_ = 0;
    std::uint64_t generation_ = 1;
};

}  // namespace

std::unique_ptr<Drive> make_host_drive(const std::string& host_root,
                                       std::shared_ptr<const MachineFlags> flags) {
    return std::make_unique<HostDrive>(host_root, std::move(flags));
}

}  // namespace zefra::platform
