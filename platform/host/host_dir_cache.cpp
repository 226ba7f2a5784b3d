/*
 * Caches the listings of host directories, keyed by host path, in at most kCapacity slots,
 * evicting the least recently used first. listing() returns a cached ShortListing while its stamp
 * (device, inode, modification time in nanoseconds) still matches, checking it at most once per
 * round; otherwise it rereads the directory through read_directory and keeps the open directory as
 * the slot's handle. walk_began() opens a walk: while a walk is open, the held handle can stand in
 * for a path lookup, and when the walk ends the round and epoch move on, so each listing is
 * checked again. added, removed and moved edit a listing in place only when it was checked this
 * round, then restamp it so the program's own change does not force a reread.
 */
#include "platform/host/host_dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/host/host_errors.h"
#include "platform/host/long_paths.h"
#include "platform/posix_io.h"

namespace zefra::platform {
namespace {

// Nanoseconds of the modification time, so two changes within one second differ wherever the file
// system records nanoseconds.
long long mtime_ns(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

HostKind kind_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return HostKind::kDirectory;
    if (S_ISREG(mode)) return HostKind::kFile;
    if (S_ISLNK(mode)) return HostKind::kLink;
    return HostKind::kOther;
}

// The kind of one entry from its d_type; entries of file systems without
// d_type are looked at. Links are listed whatever they lead to.
std::optional<HostKind> entry_kind(int dir_fd, const dirent64& ent) {
    // DT_LNK and DT_UNKNOWN fall through to the checks below; any other unmatched type, such as a
    // device or socket, lists as kOther.
    switch (ent.d_type) {
        case DT_DIR:
            return HostKind::kDirectory;
        case DT_REG:
            return HostKind::kFile;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            return HostKind::kOther;
    }
    if (ent.d_type == DT_UNKNOWN) {
        struct stat st {};
        // The entry's own type, links not followed; an entry that vanished or cannot be looked at
        // is left out of the listing.
        if (::fstatat(dir_fd, ent.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return kind_of_mode(st.st_mode);
    }
    return HostKind::kLink;
}

// Reads a directory: its stamp (taken before the names, so a change while
// reading shows at the next check) and its entries. The directory stays
// open as the listing's handle: calls on its entries go through it.
Result<std::shared_ptr<const DirHandle>> read_directory(const std::string& host_dir,
                                                        struct stat& st, HostNames& names) {
    const int fd = open_host_path(host_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOTDIR ? kPathNotFound : dos_error_from_errno(errno, kPathNotFound);
    // Wrapped before the fstat, so the handle also closes the descriptor on that early return.
    auto held = std::make_shared<const DirHandle>(DirHandle::Adopt{}, fd);
    if (::fstat(fd, &st) != 0) return dos_error_from_errno(errno, kPathNotFound);
    // getdents64 packs records of varying length, each giving in d_reclen the step to the next
    // one.
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got =
            retry_interrupted([&] { return ::getdents64(fd, buffer, sizeof buffer); });
        // A read that fails ends the listing where it stands, as readdir's end.
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* ent = reinterpret_cast<const dirent64*>(buffer + at);
            at += ent->d_reclen;
            const std::string_view name = ent->d_name;
            if (name == "." || name == "..") continue;
            if (auto kind = entry_kind(fd, *ent)) names.add(name, *kind);
        }
    }
    return held;
}

}  // namespace

DirHandle::DirHandle(const std::string& path)
    : fd_(open_host_path(path, O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

DirHandle::~DirHandle() {
    if (fd_ >= 0) ::close(fd_);
}

HostDirCache::Slot* HostDirCache::find_slot(const std::string& host_dir) {
    // recent_ keeps the two most recently found slots as pointers into slots_ entries, saving the
    // map lookup on repeated calls; every erase clears it first.
    for (const Recent& r : recent_)
        if (r.slot != nullptr && *r.host_dir == host_dir) return r.slot;
    auto found = slots_.find(host_dir);
    if (found == slots_.end()) return nullptr;
    // The found entry moves to the front, and the previous front drops to second place.
    recent_[1] = recent_[0];
    recent_[0] = {&found->first, &found->second};
    return &found->second;
}

Result<HostDirCache::Listing> HostDirCache::listing(const std::string& host_dir, bool check) {
    Slot* const found = find_slot(host_dir);
    if (found != nullptr) {
        Slot& slot = *found;
        order_.splice(order_.begin(), order_, slot.order);
        // Already checked this round, or no check was asked for: the cached listing is served as
        // it stands.
        if (slot.checked_round == rounds_->round || !check) return Listing(slot.listing);
        // The handle vouches only during a walk and only in the epoch when the path was last
        // confirmed, because the handle keeps seeing the same inode even after a rename sends the
        // path elsewhere.
        struct stat st {};
        // A directory removed since (no links left) is looked up by its path.
        if (slot.handle != nullptr && rounds_->walks > 0 && slot.path_epoch == rounds_->epoch &&
            ::fstat(slot.handle->fd(), &st) == 0 && st.st_nlink > 0 &&
            slot.stamp == Stamp{st.st_dev, st.st_ino, mtime_ns(st)}) {
            slot.checked_round = rounds_->round;
            return Listing(slot.listing);
        }
        // Otherwise the path is looked up afresh; a path that is gone or is no longer a directory
        // loses its slot.
        if (stat_host_path(host_dir, st) != 0) {
            const int err = errno;
            drop(host_dir);
            return dos_error_from_errno(err, kPathNotFound);
        }
        if (!S_ISDIR(st.st_mode)) {
            drop(host_dir);
            return kPathNotFound;
        }
        // Unchanged: recording the epoch lets the handle stand in for the path for the rest of
        // this walk.
        if (slot.stamp == Stamp{st.st_dev, st.st_ino, mtime_ns(st)}) {
            slot.checked_round = rounds_->round;
            slot.path_epoch = rounds_->epoch;
            return Listing(slot.listing);
        }
    }

    struct stat st {};
    HostNames names;
    auto read = read_directory(host_dir, st, names);
    if (!read.ok()) {
        // A stale slot that cannot be reread is dropped rather than served.
        if (found != nullptr) drop(host_dir);
        return read.error();
    }
    const Stamp stamp{st.st_dev, st.st_ino, mtime_ns(st)};
    if (found != nullptr) {
        // Changed from outside: entries still there keep their names.
        Slot& slot = *found;
        // The old listing is refreshed only when device and inode are the same; another directory
        // now at the path starts from a new ShortListing.
        slot.listing = std::make_shared<ShortListing>(
            slot.stamp.ino == stamp.ino && slot.stamp.dev == stamp.dev
                ? slot.listing->refreshed(std::move(names))
                : ShortListing(std::move(names)));
        slot.handle = std::move(*read);
        slot.stamp = stamp;
        slot.checked_round = rounds_->round;
        slot.path_epoch = rounds_->epoch;
        return Listing(slot.listing);
    }
    // The order entry goes in first so the slot can hold its iterator.
    order_.push_front(host_dir);
    Slot slot{std::make_shared<ShortListing>(std::move(names)),
              stamp,
              rounds_->round,
              order_.begin(),
              std::move(*read),
              rounds_->epoch};
    auto placed = slots_.emplace(host_dir, std::move(slot)).first;
    // Taken before eviction; the new slot is at the front of order_, so the loop removes older
    // ones.
    Listing result = placed->second.listing;
    while (order_.size() > kCapacity) {
        // recent_ may point into the slot about to be erased.
        recent_ = {};
        slots_.erase(order_.back());
        order_.pop_back();
    }
    return result;
}

std::shared_ptr<const DirHandle> HostDirCache::handle(const std::string& host_dir) {
    const Slot* const found = find_slot(host_dir);
    return found != nullptr ? found->handle : nullptr;
}

// The epoch moves on entry and on exit, so a path confirmation never carries across walks. The
// returned pointer holds nothing; its deleter, which keeps its own copy of rounds_, runs when the
// last copy is released, ending the walk and starting a new round.
std::shared_ptr<void> HostDirCache::walk_began() {
    ++rounds_->walks;
    ++rounds_->epoch;
    return std::shared_ptr<void>(nullptr, [rounds = rounds_](void*) {
        --rounds->walks;
        ++rounds->round;
        ++rounds->epoch;
    });
}

ShortListing* HostDirCache::editable(const std::string& host_dir) {
    Slot* const found = find_slot(host_dir);
    if (found == nullptr) return nullptr;
    Slot& slot = *found;
    // Only a listing checked this round is edited; one that may be stale is dropped, so the next
    // listing call rereads it, and names_moved_ counts that.
    if (slot.checked_round != rounds_->round) {
        // The change goes unrecorded: the next read may name entries anew.
        drop(host_dir);
        ++names_moved_;
        return nullptr;
    }
    // A search in progress keeps the listing it started with.
    if (slot.listing.use_count() > 1) slot.listing = std::make_shared<ShortListing>(*slot.listing);
    return slot.listing.get();
}

void HostDirCache::restamp(const std::string& host_dir) {
    Slot* const found = find_slot(host_dir);
    if (found == nullptr) return;
    struct stat st {};
    const DirHandle* held = found->handle.get();
    // The held handle needs no path lookup; without one, the path is stat'ed. The new stamp, taken
    // after the program's own change, keeps the next check from rereading.
    const int looked = held != nullptr ? ::fstat(held->fd(), &st) : stat_host_path(host_dir, st);
    if (looked != 0 || !S_ISDIR(st.st_mode)) {
        drop(host_dir);
        return;
    }
    found->stamp = Stamp{st.st_dev, st.st_ino, mtime_ns(st)};
}

void HostDirCache::added(const std::string& host_dir, const std::string& host_name, HostKind kind,
                         bool take_stamp) {
    ShortListing* listing = editable(host_dir);
    if (listing == nullptr) return;
    insert(*listing, host_name, kind);
    if (take_stamp) restamp(host_dir);
}

void HostDirCache::insert(ShortListing& listing, const std::string& host_name, HostKind kind) {
    const std::uint64_t taken = listing.names_taken();
    listing.insert(host_name, kind);
    // names_moved_ counts each insert that changes the listing's names_taken count.
    if (listing.names_taken() != taken) ++names_moved_;
}

void HostDirCache::removed(const std::string& host_dir, const std::string& host_name) {
    ShortListing* listing = editable(host_dir);
    if (listing == nullptr) return;
    listing->erase(host_name);
    // The erase moved the directory's modification time, so the stamp is taken again.
    restamp(host_dir);
}

void HostDirCache::moved(const std::string& from_dir, const std::string& from_name,
                         const std::string& to_dir, const std::string& to_name, HostKind kind) {
    // Within one directory this is one erase, one insert and one restamp; across directories each
    // side is edited or dropped on its own.
    if (from_dir == to_dir) {
        ShortListing* listing = editable(from_dir);
        if (listing == nullptr) return;
        listing->erase(from_name);
        insert(*listing, to_name, kind);
        restamp(from_dir);
        return;
    }
    removed(from_dir, from_name);
    added(to_dir, to_name, kind);
}

void HostDirCache::forget_tree(const std::string& host_dir) {
    // With the trailing slash, /a/ matches /a/b but not /ab.
    const std::string below = host_dir.back() == '/' ? host_dir : host_dir + "/";
    for (auto it = order_.begin(); it != order_.end();) {
        // The iterator moves on before drop erases the list node it stood on.
        const std::string& path = *it++;
        if (path == host_dir || path.compare(0, below.size(), below) == 0) drop(path);
    }
}

void HostDirCache::drop(const std::string& host_dir) {
    auto found = slots_.find(host_dir);
    if (found == slots_.end()) return;
    // recent_ may point at this entry.
    recent_ = {};
    order_.erase(found->second.order);
    slots_.erase(found);
}

}  // namespace zefra::platform
