// A mounted FAT12/FAT16 file system: path look-up, directory searches,
// files, directories and free space over a device of 512-byte sectors.
//
// Crash safety: data goes out first, then the FAT copies, then the
// directory entry; shrinking and deleting write the directory entry first.
// A file created over an old one gets new clusters; its entry keeps the old
// chain until close switches it in one write, and the old chain is freed
// after, so a kill leaves the old file or the new one, never a cut one.
// A kill between any two writes leaves at worst clusters no entry uses.
// VFAT long-name slots are placed in sectors lying side by side with their
// entry and go out in the same write as it, made or deleted, so a kill
// leaves no slot without its entry. (Only a disk with no two free clusters
// side by side makes a long name span directory clusters lying apart.)
//
// Write-behind: on a device that allows it, what only adds (file data,
// new chains, new and grown entries, new directories) waits in memory for
// commit(), which writes it in that same order: data, FAT, entries. What
// frees or moves (deleting, cutting, renaming, replacing a file) commits
// first and then writes each step at once, in its own safe order.
//
// Damaged structures (a bad BPB, chains that leave the data area, loop or
// join another chain, directories that never end) give DOS errors; every
// walk is bounded by the cluster count. Metadata that fails to write makes
// the volume detach, so nothing acts on an in-memory state the disk no
// longer matches.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/fat/fat_directory.h"
#include "platform/fat/fat_layout.h"
#include "platform/host/host_attrs.h"

namespace zefra::platform {

// Sector I/O under a volume.
class SectorDevice {
  public:
    virtual ~SectorDevice() = default;
    virtual Status read(std::uint32_t first, std::uint32_t count, std::uint8_t* out) = 0;
    // Writes `count` sectors from the pieces laid end to end, zeros after
    // them.
    virtual Status write(std::uint32_t first, std::uint32_t count,
                         std::span<const WritePiece> pieces) = 0;
    Status write(std::uint32_t first, std::uint32_t count, const std::uint8_t* in,
                 std::size_t bytes) {
        const WritePiece piece{in, bytes};
        return write(first, count, std::span(&piece, 1));
    }
    Status write(std::uint32_t first, std::uint32_t count, const std::uint8_t* in) {
        return write(first, count, in, std::size_t{count} * kSectorSize);
    }
    virtual bool write_protected() const = 0;
    // File data: may wait, gathered with the data after it, until flush()
    // or the next write().
    virtual Status write_data(std::uint32_t first, std::uint32_t count,
                              std::span<const WritePiece> pieces) {
        return write(first, count, pieces);
    }
    virtual Status flush() { return {}; }
    // Whether the volume may keep its FAT and directory writes for a
    // commit instead of writing each at once (not while every write is
    // read back).
    virtual bool holds_writes() const { return false; }
};

// Where a directory entry lives: the directory (its first cluster, 0 for
// the root) and the slot index in it.
struct EntryRef {
    std::uint32_t dir = 0;
    std::uint32_t index = 0;
    std::uint64_t key() const { return std::uint64_t{dir} << 32 | index; }
};

struct EntryStamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

// State shared by all handles open on one file.
struct FileNode {
    EntryRef ref;
    std::uint32_t size = 0;
    std::vector<std::uint32_t> chain;  // the usable part of the cluster chain
    bool damaged = false;              // the chain broke off or joins another
    std::uint32_t disk_first = 0;      // the first cluster the entry on disk holds
    bool entry_pending = false;        // made in memory only: close writes the entry
    // Made over an old file: the entry on disk keeps the old chain (from
    // `replaces`) until the new data is complete, then names the new chain
    // with `new_attr`; the old chain is freed after that.
    bool replacing = false;
    std::uint32_t replaces = 0;
    std::uint8_t new_attr = 0;
    int readers = 0, writers = 0, deny_read = 0, deny_write = 0;
};

// FAT writes gathered into one transfer span at most this many sectors;
// wider ones go sector by sector.
inline constexpr std::uint32_t kFatSpanLimit = 64;

class FatVolume : public std::enable_shared_from_this<FatVolume> {
    struct Key {};

  public:
    FatVolume(Key, std::shared_ptr<SectorDevice> device, FatGeometry geo, FatTable fat,
              bool fat_copies_alike);
    static Result<std::shared_ptr<FatVolume>> mount(std::shared_ptr<SectorDevice> device);

    // The disk changed or was written beneath the file system: every
    // further call and every open file fails.
    void detach() { detached_ = true; }
    bool detached() const { return detached_; }
    const FatGeometry& geometry() const { return geo_; }

    Result<std::vector<FoundEntry>> search(const DosPath& dir, const std::string& pattern,
                                           std::uint8_t attributes, SearchKind kind);
    Result<DosPath> resolve_directory(const DosPath& dir);
    Status make_directory(const DosPath& path, std::string_view long_name = {});
    Status remove_directory(const DosPath& path);
    Result<std::unique_ptr<File>> open(const DosPath& path, OpenMode mode, ShareMode share);
    Result<std::unique_ptr<File>> create(const DosPath& path, std::uint8_t attr,
                                         std::string_view long_name = {});
    Result<std::uint8_t> get_attributes(const DosPath& path);
    Status set_attributes(const DosPath& path, std::uint8_t attr);
    Status rename(const DosPath& from, const DosPath& to, std::string_view long_name = {});
    // The name under which `dir` holds the entry named `long_name` (its long
    // name or 8.3 name, case-insensitively), else the free 8.3 name a new
    // entry under `long_name` gets; `dos_name` when `long_name` is empty.
    Result<std::string> carried_name(const DosPath& dir, std::string_view long_name,
                                     const std::string& dos_name);
    // An entry's long name, else its 8.3 name.
    Result<std::string> host_name(const DosPath& path);
    Status remove(const DosPath& path);
    // Canonical names; a missing last component keeps the name given.
    Result<DosPath> true_name(const DosPath& path);
    DiskSpace space() const;

    // --- for open files ---
    SectorDevice& device() { return *device_; }
    std::uint32_t cluster_bytes() const { return geo_.cluster_bytes(); }
    // Reads or writes `size` bytes at `offset` of a file whose clusters are
    // `chain` (which must cover the range). A write keeps the bytes around
    // it in a sector it fills in part only below `keep_end`; past that the
    // sector is not read first and gets zeros.
    Status file_io(const std::vector<std::uint32_t>& chain, std::uint64_t offset,
                   std::uint8_t* buffer, std::size_t size, bool writing,
                   std::uint64_t keep_end = 0);
    // Takes `count` free clusters and chains them together (in memory).
    Result<std::vector<std::uint32_t>> allocate(std::uint32_t count);
    // Gives back clusters taken by allocate() and never written out.
    void release(const std::vector<std::uint32_t>& clusters);
    // Points the last cluster of `chain` (when any) at `more`.
    void link(const std::vector<std::uint32_t>& chain, const std::vector<std::uint32_t>& more);
    // Cuts a chain to `keep` clusters, freeing the rest (in memory).
    void cut(std::vector<std::uint32_t>& chain, std::size_t keep);
    // Writes changed FAT sectors to every copy (later, at commit, while
    // writes are held).
    Status flush_fat();
    // Writes out everything held: data, then the FAT, then the entries.
    // What fails to go out stays held for the next try.
    Status commit();
    bool holds_changes() const { return holding_since_.has_value() || !fat_.dirty().empty(); }
    // Commits, then writes each step at once while it lives: for the
    // operations whose order on disk keeps a kill safe.
    class WriteThrough {
      public:
        explicit WriteThrough(FatVolume& volume);
        ~WriteThrough() { --volume_.through_; }
        WriteThrough(const WriteThrough&) = delete;
        WriteThrough& operator=(const WriteThrough&) = delete;
        Status status() const { return status_; }

      private:
        FatVolume& volume_;
        Status status_;
    };
    // Rewrites a file's entry: first cluster, size, and when given the
    // archive bit and the stamp. A replacing node's entry switches to the
    // new chain here, and the old chain goes free.
    Status update_entry(FileNode& node, bool archive, const EntryStamp* stamp);
    // Drops a replacing node's new chain: the old file stays as it was.
    Status drop_replacement(FileNode& node);
    Result<std::pair<std::uint16_t, std::uint16_t>> entry_date_time(const EntryRef& ref);
    // The local time now as a directory entry stores it.
    EntryStamp now_stamp();
    void close_node(const std::shared_ptr<FileNode>& node, bool reader, bool writer, bool deny_read,
                    bool deny_write);

  private:
    struct Located {
        bool exists = false;
        std::uint32_t parent = 0;  // the directory holding the last component
        EntryRef ref;
        RawEntry entry;
        DosPath canonical;
        std::string name11;  // of the last component when valid
        bool valid_name = false;
    };
    struct Chain {
        std::vector<std::uint32_t> clusters;
        bool damaged = false;
    };

    Status alive() const;
    bool holding() const { return through_ == 0 && device_->holds_writes(); }
    void note_held();
    Status write_fat();
    Status write_dirty_dirs();
    Status writable() const;
    void set_fat(std::uint32_t cluster, std::uint32_t value);
    Chain walk(std::uint32_t first) const;
    void take(const std::vector<std::uint32_t>& clusters);
    // `count` free clusters side by side on disk, right after `after` where
    // they are free; any free ones when no such run is left.
    Result<std::vector<std::uint32_t>> allocate_together(std::uint32_t count, std::uint32_t after);
    bool write_fat_span(std::uint32_t first, std::uint32_t last);
    std::vector<WritePiece> fat_pieces(std::uint32_t first, std::uint32_t last) const;
    bool write_fat_through_root(DirImage& root);

    struct SlotWrite {
        std::uint32_t index = 0;
        RawEntry entry;
    };
    // A new entry's 8.3 name and the long-name slots that go before it.
    struct NewName {
        std::string name11;
        std::vector<RawEntry> slots;
    };

    Result<std::shared_ptr<DirImage>> load_dir(std::uint32_t first_cluster);
    Status write_slot(DirImage& dir, std::uint32_t index, const RawEntry& entry);
    // Slots of one directory that go out together: in one write where their
    // sectors lie side by side.
    Status write_slots(DirImage& dir, std::span<const SlotWrite> writes);
    // The first of `count` free slots in a row in a directory, growing a
    // subdirectory when they do not fit (kAccessDenied when it cannot grow:
    // a full root, a full disk).
    Result<std::uint32_t> free_slots(std::uint32_t dir_cluster, std::uint32_t count = 1);
    // The name of a new entry at `where` (the missing last component of
    // `path`), carrying `long_name`; `self` is the entry being renamed.
    Result<NewName> new_name(DirImage& dir, const Located& where, const DosPath& path,
                             std::string_view long_name, std::optional<std::uint32_t> self);
    // Marks the long-name slots that belong to an entry deleted, and with
    // `entry_too` the entry itself.
    Status delete_entry(std::uint32_t dir_cluster, std::uint32_t index, bool entry_too);
    Result<Located> locate(const DosPath& path);
    Status check_new_name(const Located& where) const;
    bool is_open(const EntryRef& ref) const;
    Status free_chain(std::uint32_t first);
    Status switch_entry(FileNode& node, const EntryStamp* stamp);
    // Whether more than one entry on the disk starts at `first` (a damage no
    // FAT walk can see). The census of first clusters is taken once per
    // mount, when something first needs it.
    bool shared_head(std::uint32_t first);
    // An entry starting at `first` is gone; frees the chain unless another
    // entry still starts there.
    Status let_go(std::uint32_t first);

    std::shared_ptr<SectorDevice> device_;
    FatGeometry geo_;
    FatTable fat_;
    std::vector<std::uint32_t> in_degree_;  // FAT entries pointing at each cluster
    std::uint32_t free_count_ = 0;
    bool fat_copies_alike_ = false;  // on disk, as found at mount
    StampMemo now_;
    std::uint32_t next_free_ = 2;
    bool detached_ = false;
    int through_ = 0;  // WriteThrough scopes alive
    // When the first change still held was made.
    std::optional<std::chrono::steady_clock::time_point> holding_since_;
    std::map<std::uint32_t, std::shared_ptr<DirImage>> dirs_;
    std::map<std::uint64_t, std::weak_ptr<FileNode>> nodes_;
    std::optional<std::map<std::uint32_t, std::uint32_t>> heads_;  // first cluster -> entries
};

}  // namespace zefra::platform
