// Looks ahead of a walk: the entries a search of a host directory is about
// to deliver are looked at (their status and DOS attribute value) on a
// thread of their own while the program works on the ones before, so a
// walk through a tree spends its own time on one side of a copy only.
//
// A look taken ahead stands in for the walk's own only while nothing can
// have made it wrong: the program changed nothing on the drive since it was
// begun (every change counts, the user's possible ones after a key too),
// and it is at most kFreshFor old, so a change from outside shows as
// surely as it would have a moment earlier.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_attrs.h"
#include "platform/host/host_dir_cache.h"

namespace zefra::platform {

// Counts the program's changes; shared with what looks ahead.
using ChangeCount = std::atomic<std::uint64_t>;
// The program's changes on host drives, counted together (two drives may
// name the same files), and the count their walks last stepped at (the
// walks' thread only): a walk looks ahead while the program changes
// nothing between the steps of walks.
struct HostChanges {
    ChangeCount count{0};
    std::uint64_t seen_by_walks = ~std::uint64_t{0};
};
// The one count of the process.
std::shared_ptr<HostChanges> host_changes();

// What the host said of one entry: its status with links followed, and
// its attribute value where it could be read by name.
struct AheadLook {
    int stat_error = 0;  // errno of the status call, 0 when seen
    struct stat st {};
    bool has_value = false;
    AttrValue value;
};

class LookAhead {
  public:
    static constexpr std::chrono::milliseconds kFreshFor{20};
    // Entries asked for at a time; the next are asked for halfway through.
    static constexpr std::size_t kBatch = 16;
    // Fewer are not worth the thread's time; as many are asked for first,
    // while the next steps may yet show the program changing things.
    static constexpr std::size_t kFewest = 4;

    // How many entries a caller may ask for now (`ahead` null: none asked
    // yet): none while more than half a batch waits.
    static std::size_t room(const LookAhead* ahead);
    // Whether entries of a kind are looked at ahead: links and special files
    // are left to the caller, which looks at them in its own ways.
    static bool lookable(HostKind kind) {
        return kind == HostKind::kFile || kind == HostKind::kDirectory;
    }

    LookAhead(std::shared_ptr<const DirHandle> dir, std::shared_ptr<const ChangeCount> changes,
              std::chrono::milliseconds fresh_for = kFreshFor);
    ~LookAhead();
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    // Asks for looks at the next entries, by their position in the walk
    // and host name, in the order the walk will take them; their attribute
    // values too unless the walk needs none.
    void ask(std::vector<std::pair<std::size_t, std::string>> entries, bool with_values = true);
    // How many asked for are not yet taken or passed, and how many of
    // those the thread has looked at.
    std::size_t waiting() const;
    std::size_t looked() const;
    // The look at the entry at `position`, named `name`, when one was taken
    // ahead and may stand; nothing when the caller must look itself.
    // Entries before it are passed.
    std::optional<AheadLook> take(std::size_t position, std::string_view name);
    // The directory the looks are taken in.
    const DirHandle* dir() const { return dir_.get(); }

    struct Batch;

  private:
    std::shared_ptr<const DirHandle> dir_;
    std::shared_ptr<const ChangeCount> changes_;
    std::chrono::milliseconds fresh_for_;
    std::vector<std::shared_ptr<Batch>> batches_;  // asked for, oldest first
    std::size_t next_ = 0;                         // in the oldest batch
};

}  // namespace zefra::platform
