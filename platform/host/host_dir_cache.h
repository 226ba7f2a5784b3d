// Listings of recently used host directories for the 8.3 view. A directory
// is read once; the program's own creates, renames and deletes update its
// listing in place, and it is checked against changes from outside (its
// identity and modification time, one stat) at most once per round: a DOS
// call, or while a search walks a directory, the step from one of its
// entries to the next (a copy's whole file step). While a walk lasts, the
// path is looked up once; later checks look at the directory held open,
// whose time shows any change made inside it.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/dos/result.h"
#include "platform/dos/short_names.h"

namespace zefra::platform {

// A directory held open, so each look at an entry walks one name instead
// of the whole path.
class DirHandle {
  public:
    explicit DirHandle(const std::string& path);
    // Takes over a descriptor already open on the directory.
    struct Adopt {};
    DirHandle(Adopt, int fd) : fd_(fd) {}
    ~DirHandle();
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

class HostDirCache {
  public:
    using Listing = std::shared_ptr<const ShortListing>;

    // A new DOS call begins: outside a walk, a new round.
    void next_call() {
        ++call_;
        if (rounds_->walks == 0) ++rounds_->round;
    }
    // A search walking a directory begins: each entry it delivers begins a
    // round, which lasts until the next. The walk ends, and a new round
    // begins, when what this returns goes (it may outlive the cache).
    std::shared_ptr<void> walk_began();
    void next_entry() { ++rounds_->round; }
    // The user may have changed things (a key was read): a new round.
    void check_again() {
        ++rounds_->round;
        ++rounds_->epoch;
    }
    // Counts DOS calls, for what must not outlive the next one.
    std::uint64_t calls() const { return call_; }
    // Moves on when a walk begins or ends and when the user may have
    // changed things: what a path named in one epoch, it names all through.
    std::uint64_t epoch() const { return rounds_->epoch; }
    // Moves on whenever an own change takes an entry's DOS name for another.
    std::uint64_t names_moved() const { return names_moved_; }
    // The round of a walk now on; 0 outside any.
    std::uint64_t walk_round() const { return rounds_->walks > 0 ? rounds_->round : 0; }

    // The listing of a host directory, symbolic links included whatever
    // they lead to (searches show what each is). `check` false takes
    // a cached listing as it is; callers that find it wrong look again with
    // `check` true.
    Result<Listing> listing(const std::string& host_dir, bool check = true);

    // The listed directory held open (the descriptor its listing was read
    // through), for calls on its entries by name; null when it is not
    // listed. Taken right after its listing was checked, it is what the path
    // names this round.
    std::shared_ptr<const DirHandle> handle(const std::string& host_dir);

    // The program's own changes, already made on the host. A listing not
    // checked in this round is dropped instead of updated: it may miss
    // changes from outside that the new stamp would hide.
    // `take_stamp` false leaves the old stamp for an entry that a later own
    // change of this round (a work file's rename) will stamp anyway: a stale
    // stamp only means the directory is read again at its next check.
    void added(const std::string& host_dir, const std::string& host_name, HostKind kind,
               bool take_stamp = true);
    void removed(const std::string& host_dir, const std::string& host_name);
    void moved(const std::string& from_dir, const std::string& from_name, const std::string& to_dir,
               const std::string& to_name, HostKind kind);
    // A directory removed or renamed: its listing and those below it go.
    void forget_tree(const std::string& host_dir);

  private:
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        long long mtime_ns = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Slot {
        std::shared_ptr<ShortListing> listing;
        Stamp stamp;
        std::uint64_t checked_round = 0;
        std::list<std::string>::iterator order;
        std::shared_ptr<const DirHandle> handle;  // the directory as read, kept open
        std::uint64_t path_epoch = 0;             // when its path was last looked up
    };
    static constexpr std::size_t kCapacity = 64;

    // The slot of a directory, or null. The last two found are tried first:
    // a copy goes back and forth between its source and target directory.
    Slot* find_slot(const std::string& host_dir);
    // The listing to edit in this call (copied first while a search holds
    // it), or nullptr when there is none to keep.
    ShortListing* editable(const std::string& host_dir);
    // Takes the directory's new stamp after an own change, through the
    // directory held open where there is one.
    void restamp(const std::string& host_dir);
    void drop(const std::string& host_dir);

    // Inserts into a listing being edited, counting names taken.
    void insert(ShortListing& listing, const std::string& host_name, HostKind kind);

    std::uint64_t call_ = 1;
    std::uint64_t names_moved_ = 0;
    struct Rounds {
        std::uint64_t round = 1;
        int walks = 0;  // searches walking a directory, still held
        // Moves on when a walk begins or ends and when the user may have
        // changed things: a path looked up in this epoch still names the
        // directory held open.
        std::uint64_t epoch = 1;
    };
    std::shared_ptr<Rounds> rounds_ = std::make_shared<Rounds>();
    std::list<std::string> order_;  // most recent first
    std::unordered_map<std::string, Slot> slots_;
    struct Recent {
        const std::string* host_dir = nullptr;  // the key in slots_
        Slot* slot = nullptr;
    };
    std::array<Recent, 2> recent_;  // cleared whenever a slot goes
};

}  // namespace zefra::platform
