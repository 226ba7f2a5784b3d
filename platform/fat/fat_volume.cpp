/*
 * Mounts a FAT image held on a SectorDevice and carries out DOS file operations on it: searching,
 * making and removing directories, opening, creating, renaming and removing files, and reading or
 * setting attributes. The first FAT copy stays in memory, with a free-cluster count and a
 * per-cluster count of links pointing at each cluster. Directory images are cached by first
 * cluster. Each entry change is stored in its image and its sector marked dirty; it is then
 * committed at once, or held until commit() runs. commit() writes the FAT (with the root where
 * they adjoin) before the directory sectors. Each operation orders its writes so that a kill at
 * any point leaves at worst clusters no entry uses, never an entry naming unwritten data.
 */
#include "platform/fat/fat_volume.h"

#include <algorithm>
#include <ctime>

#include "platform/codepage.h"
#include "platform/fat/fat_file.h"
#include "platform/host/host_attrs.h"

namespace zefra::platform {
namespace {

// When this many directory images are cached, load_dir commits and, only if that works, empties
// the cache before adding the new image.
constexpr std::size_t kDirCacheLimit = 64;
// Held changes older than this go out at the next change, so a run killed
// or interrupted leaves off the disk at most the last moment of what it
// reported done. Thousands of small files fit in it.
constexpr auto kHoldLimit = std::chrono::milliseconds(100);

// Builds a new 8.3 entry from its 11 stored name bytes, attribute, first cluster and stamp. Fields
// not set here keep RawEntry's defaults.
RawEntry fresh_entry(const std::string& name11, std::uint8_t attr, std::uint32_t first_cluster,
                     EntryStamp stamp) {
    RawEntry e;
    e.set_name11(name11);
    e.set_attr(attr);
    e.set_date(stamp.date);
    e.set_time(stamp.time);
    e.set_first_cluster(first_cluster);
    return e;
}

// A last component holding wildcards reports path not found; any other name that cannot be made
// reports access denied.
Status name_error(const DosPath& path) {
    return has_wildcards(path.back()) ? kPathNotFound : kAccessDenied;
}

// Where an entry renamed in its own directory can take `count` long-name
// slots and itself among the slots it and its old long name free (and free
// ones beside them): in place where it fits, in sectors one write covers
// where that can be. Nothing when they do not fit there.
std::optional<std::uint32_t> renamed_in_place(const DirImage& dir, std::uint32_t index,
                                              std::uint32_t count) {
    // Start of the entry's old long-name slots. For example, an entry at 10 with two slots before
    // it gives 8.
    const std::uint32_t old_first = index - long_slots_before(dir.bytes, index);
    // A slot is usable when it is deleted or an end mark.
    const auto free = [&](std::uint32_t i) {
        const RawEntry e = dir.entry(i);
        return e.is_end() || e.is_deleted();
    };
    // Widens the range downward through usable slots, stopping once there is room for `count`
    // slots before the entry.
    std::uint32_t lo = old_first;
    while (lo > 0 && index - lo < count && free(lo - 1)) --lo;
    // Widens upward the same way, stopping once `count` slots after the entry are covered or the
    // directory ends.
    std::uint32_t hi = index + 1;  // one past the last usable slot
    while (hi < dir.slots() && hi - index <= count && free(hi)) ++hi;
    // The run needs count + 1 slots: the long name plus the entry. For example, count 3 with lo 8
    // and hi 11 gives 3 < 4, so nothing is returned.
    if (hi - lo < count + 1) return std::nullopt;
    // The entry keeps its slot if it can; the run never starts past it.
    std::optional<std::uint32_t> fits;
    // The start that leaves the entry at its own index (r + count == index). It is clamped to 0
    // when the entry sits too near the top to have `count` slots before it.
    const std::uint32_t keep = index >= count ? index - count : 0;
    std::vector<std::uint32_t> tries = {keep};
    // Other starts run from the lowest usable slot up to the entry's own index. A start is kept
    // only while its run ends below hi.
    for (std::uint32_t r = std::max(lo, keep); r <= index && r + count < hi; ++r)
        tries.push_back(r);
    for (std::uint32_t r : tries) {
        // Drops candidates that fall outside the usable range, such as a keep start below lo.
        if (r < lo || r + count >= hi) continue;
        // The span covering both the old slots and the new run must lie in sectors one write can
        // cover. The first start that allows this wins.
        if (dir.contiguous(std::min(r, old_first), std::max(r + count, index))) return r;
        // Otherwise the first start that merely fits is remembered, so the rename still happens in
        // place, over more than one write.
        if (!fits) fits = r;
    }
    return fits;
}

}  // namespace

// Built only through mount, which alone can supply Key.
FatVolume::FatVolume(Key, std::shared_ptr<SectorDevice> device, FatGeometry geo, FatTable fat,
                     bool fat_copies_alike)
    : device_(std::move(device)),
      geo_(geo),
      fat_(std::move(fat)),
      fat_copies_alike_(fat_copies_alike) {
    // Indexed by cluster number; clusters 0 and 1 are reserved, so the count starts at 2.
    // in_degree_[c] is how many FAT entries link to c, and free_count_ is how many are free.
    in_degree_.assign(geo_.max_cluster() + 1, 0);
    for (std::uint32_t c = 2; c <= geo_.max_cluster(); ++c) {
        const std::uint32_t v = fat_.get(c);
        if (v == FatTable::kFree) ++free_count_;
        if (fat_.is_link(v)) ++in_degree_[v];
    }
}

Result<std::shared_ptr<FatVolume>> FatVolume::mount(std::shared_ptr<SectorDevice> device) {
    // The boot sector carries the BPB that fat_geometry turns into the layout.
    std::vector<std::uint8_t> boot(kSectorSize);
    if (Status s = device->read(0, 1, boot.data()); !s.ok()) return s.error();
    auto geo = fat_geometry(read_bpb(boot.data()));
    if (!geo.ok()) return geo.error();
    // Any sound copy of the FAT will do; the first is the one DOS trusts.
    const std::size_t copy_bytes = std::size_t{geo->fat_sectors} * kSectorSize;
    // All copies are read in one transfer when possible, so that they can be compared.
    std::vector<std::uint8_t> all(copy_bytes * geo->fat_count);
    bool alike = false;
    // fat_copies_alike_ becomes true only when every copy matches the first byte for byte.
    // write_fat_through_root needs this before it writes the FAT and root together.
    if (device->read(geo->fat_start, geo->fat_sectors * geo->fat_count, all.data()).ok()) {
        alike = true;
        for (std::uint32_t k = 1; k < geo->fat_count && alike; ++k)
            alike = std::equal(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(copy_bytes),
                               all.begin() + static_cast<std::ptrdiff_t>(k * copy_bytes));
        // Only the first copy's bytes are kept as the table.
        all.resize(copy_bytes);
    } else {
        // If the combined read failed, each copy is tried in turn until one reads. alike stays
        // false, so no combined FAT-and-root write is tried later.
        all.resize(copy_bytes);
        Status got = kGeneralFailure;
        for (std::uint32_t k = 0; k < geo->fat_count && !got.ok(); ++k)
            got = device->read(geo->fat_start + k * geo->fat_sectors, geo->fat_sectors, all.data());
        // Mounting fails only when no copy can be read.
        if (!got.ok()) return got.error();
    }
    FatTable fat(geo->type, geo->cluster_count, std::move(all));
    return std::make_shared<FatVolume>(Key{}, std::move(device), *geo, std::move(fat), alike);
}

Status FatVolume::alive() const {
    // A detached volume, left so after a failed immediate commit, fails every operation.
    return detached_ ? kGeneralFailure : kOk;
}

Status FatVolume::writable() const {
    if (detached_) return kGeneralFailure;
    // A write-protected device reports write protect; other checks come before this in each
    // caller.
    return device_->write_protected() ? kWriteProtected : kOk;
}

// Moves `size` bytes between `buffer` and the file at `offset`, mapping each sector index through
// `chain`. Bytes at or past keep_end need not survive a write, so a partial sector needs a read
// first only when it holds kept bytes around the written part.
Status FatVolume::file_io(const std::vector<std::uint32_t>& chain, std::uint64_t offset,
                          std::uint8_t* buffer, std::size_t size, bool writing,
                          std::uint64_t keep_end) {
    const std::uint32_t spc = geo_.sectors_per_cluster;
    auto sector_of = [&](std::uint64_t index, std::uint32_t& sector) {
        // Sector index within the file, divided into a cluster index and an offset within that
        // cluster. Positions past the chain return false.
        const std::uint64_t cl = index / spc;
        if (cl >= chain.size()) return false;
        sector = geo_.cluster_sector(chain[cl]) + static_cast<std::uint32_t>(index % spc);
        return true;
    };
    // Running off the chain is a general failure when writing and a read fault when reading.
    const DosError beyond = writing ? kGeneralFailure : kReadFault;
    // Decided once per call: while writes are held, data goes through write_data; otherwise it
    // goes through write.
    const bool held = holding();
    auto put = [&](std::uint32_t sector, std::uint32_t count, const std::uint8_t* in,
                   std::size_t bytes) {
        const WritePiece piece{in, bytes};
        return held ? device_->write_data(sector, count, std::span(&piece, 1))
                    : device_->write(sector, count, std::span(&piece, 1));
    };
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t pos = offset + done;
        const std::uint64_t index = pos / kSectorSize;
        const auto within = static_cast<std::uint32_t>(pos % kSectorSize);
        std::uint32_t sector = 0;
        if (!sector_of(index, sector)) return beyond;
        // A sector is handled alone when the position is not sector-aligned or less than a sector
        // remains.
        if (within != 0 || size - done < kSectorSize) {
            // Zero-filled, so a sector written without a prior read carries zeros where no kept
            // bytes lie.
            std::uint8_t tmp[kSectorSize] = {};
            const std::size_t n = std::min<std::size_t>(kSectorSize - within, size - done);
            // Bytes before the written part must be preserved when the sector starts below
            // keep_end. For example, with keep_end 1000 and pos 600, the sector starts at 512,
            // within is 88, and the sector is read first.
            const bool keeps_head = within != 0 && pos - within < keep_end;
            // Bytes after the written part must be preserved when the write stops inside the
            // sector before keep_end.
            const bool keeps_tail = within + n < kSectorSize && pos + n < keep_end;
            // A read always fetches the sector. A write fetches it only when it keeps a head or a
            // tail.
            if (!writing || keeps_head || keeps_tail) {
                if (Status s = device_->read(sector, 1, tmp); !s.ok()) return s;
            }
            if (writing) {
                std::copy(buffer + done, buffer + done + n, tmp + within);
                if (Status s = put(sector, 1, tmp, kSectorSize); !s.ok()) return s;
            } else {
                std::copy(tmp + within, tmp + within + n, buffer + done);
            }
            done += n;
            continue;
        }
        // Whole sectors lying next to each other go in one transfer.
        const std::size_t whole = std::min<std::size_t>((size - done) / kSectorSize, 128);
        std::uint32_t run = 1;
        std::uint32_t next = 0;
        while (run < whole && sector_of(index + run, next) && next == sector + run) ++run;
        std::size_t bytes = std::size_t{run} * kSectorSize;
        // The end of a file, a sector in part, goes along with the sectors
        // before it when nothing after it in that sector is kept.
        const std::size_t rest = size - done - bytes;
        // Folds a partial tail into the run when writing, when every whole sector fit, when the
        // tail's sector follows on disk, and when the write reaches keep_end so nothing after it
        // is kept. For example, 1300 bytes from offset 0 with keep_end 1300 gives a run of 2 plus
        // 276 bytes: one transfer of 3 sectors, its piece shorter than them.
        if (writing && run == whole && rest > 0 && rest < kSectorSize && run < 128 &&
            offset + size >= keep_end && sector_of(index + run, next) && next == sector + run) {
            bytes += rest;
            ++run;
        }
        const Status s = writing ? put(sector, run, buffer + done, bytes)
                                 : device_->read(sector, run, buffer + done);
        if (!s.ok()) return s;
        done += bytes;
    }
    return {};
}

Result<std::shared_ptr<DirImage>> FatVolume::load_dir(std::uint32_t first_cluster) {
    // A cached image is returned as it is, held changes included.
    if (auto it = dirs_.find(first_cluster); it != dirs_.end()) return it->second;
    auto dir = std::make_shared<DirImage>();
    dir->first_cluster = first_cluster;
    // First cluster 0 means the root, which has fixed sectors after the FAT rather than a chain.
    if (first_cluster == 0) {
        for (std::uint32_t i = 0; i < geo_.root_sectors; ++i)
            dir->sectors.push_back(geo_.root_start + i);
    } else {
        const Chain chain = walk(first_cluster);
        // A damaged chain fails, so that no partial directory is ever cached.
        if (chain.damaged) return kGeneralFailure;
        for (std::uint32_t c : chain.clusters) {
            for (std::uint32_t i = 0; i < geo_.sectors_per_cluster; ++i)
                dir->sectors.push_back(geo_.cluster_sector(c) + i);
        }
    }
    dir->bytes.resize(dir->sectors.size() * kSectorSize);
    // Reads the directory in runs of sectors that are consecutive on disk.
    for (std::size_t i = 0; i < dir->sectors.size();) {
        std::uint32_t run = 1;
        while (i + run < dir->sectors.size() && dir->sectors[i + run] == dir->sectors[i] + run)
            ++run;
        if (Status s = device_->read(dir->sectors[i], run, &dir->bytes[i * kSectorSize]); !s.ok())
            return s.error();
        i += run;
    }
    // Directories with changes still held stay until they are written.
    if (dirs_.size() >= kDirCacheLimit && commit().ok()) dirs_.clear();
    dirs_[first_cluster] = dir;
    return dir;
}

// While writes are held the sector waits for commit(); otherwise it goes
// out now, after the FAT it may name. (The FAT never holds a freed chain
// whose entry is still unwritten: entries give clusters up before the FAT
// frees them.)
Status FatVolume::write_slot(DirImage& dir, std::uint32_t index, const RawEntry& entry) {
    const SlotWrite write{index, entry};
    return write_slots(dir, std::span(&write, 1));
}

Status FatVolume::write_slots(DirImage& dir, std::span<const SlotWrite> writes) {
    // A detached volume takes no changes, not even into memory.
    if (detached_) return kGeneralFailure;
    for (const SlotWrite& w : writes) {
        dir.store(w.index, w.entry);
        // The sector holding the slot, counted within the directory. With 32-byte entries in
        // 512-byte sectors, slot 17 lies in sector 1.
        const auto s =
            static_cast<std::uint32_t>(std::size_t{w.index} * kDirEntrySize / kSectorSize);
        // Each sector is listed once, however many slots in it change.
        if (std::find(dir.dirty.begin(), dir.dirty.end(), s) == dir.dirty.end())
            dir.dirty.push_back(s);
    }
    // Held changes wait, though note_held may commit them all once they are old enough.
    if (holding()) {
        note_held();
        return {};
    }
    const Status put = commit();
    // A failed immediate commit detaches the volume, after which alive() and writable() fail.
    if (!put.ok()) detach();
    return put;
}

// Starts the hold clock with the first held change. A later change arriving kHoldLimit or more
// after it forces a commit, which resets the clock on success.
void FatVolume::note_held() {
    const auto now = std::chrono::steady_clock::now();
    if (!holding_since_) {
        holding_since_ = now;
    } else if (now - *holding_since_ >= kHoldLimit) {
        // Whatever fails here stays held and is tried again at the next commit.
        (void)commit();
    }
}

Status FatVolume::commit() {
    // Once detached, commit succeeds only if nothing is held. Held changes can no longer reach the
    // disk.
    if (detached_) return holding_since_ ? kGeneralFailure : Status{};
    // The device flush runs before any FAT or directory sector is written.
    if (Status s = device_->flush(); !s.ok()) return s;
    if (!fat_.dirty().empty()) {
        auto root = dirs_.find(0);
        // The FAT goes out together with the root only when both have changes and the combined
        // write succeeds. Otherwise write_fat writes it alone, still before the directories.
        const bool together = root != dirs_.end() && !root->second->dirty.empty() &&
                              write_fat_through_root(*root->second);
        if (!together) {
            if (Status s = write_fat(); !s.ok()) return s;
        }
    }
    // holding_since_ is cleared only once every write has succeeded, so a failed commit leaves the
    // clock running and the work held.
    if (Status s = write_dirty_dirs(); !s.ok()) return s;
    holding_since_.reset();
    return {};
}

// Writes each cached image's dirty sectors in sorted order, one transfer per run that is
// consecutive both in the directory and on disk. For example, dirty {3, 1, 2, 7} with sectors 1 to
// 3 adjoining on disk goes out as one 3-sector write and then sector 7.
Status FatVolume::write_dirty_dirs() {
    for (auto& [first_cluster, dir] : dirs_) {
        std::vector<std::uint32_t>& dirty = dir->dirty;
        std::sort(dirty.begin(), dirty.end());
        for (std::size_t i = 0; i < dirty.size();) {
            std::size_t run = 1;
            while (i + run < dirty.size() && dirty[i + run] == dirty[i] + run &&
                   dir->sectors[dirty[i + run]] == dir->sectors[dirty[i]] + run)
                ++run;
            const Status put =
                device_->write(dir->sectors[dirty[i]], static_cast<std::uint32_t>(run),
                               &dir->bytes[std::size_t{dirty[i]} * kSectorSize]);
            if (!put.ok()) {
                // On failure only the sectors already written are dropped from the list. The rest
                // stay dirty for the next commit.
                dirty.erase(dirty.begin(), dirty.begin() + static_cast<std::ptrdiff_t>(i));
                return put;
            }
            i += run;
        }
        dirty.clear();
    }
    return {};
}

// Commits all held work first and records the outcome for status(); callers stop when it failed.
// through_ is then raised while the object lives.
FatVolume::WriteThrough::WriteThrough(FatVolume& volume) : volume_(volume) {
    status_ = volume_.commit();
    ++volume_.through_;
}

// The root directory lies right behind the FAT copies: with the copies
// alike on disk, the changed FAT sectors and the root sectors up to the
// last changed one go out in one transfer, FAT first. Memory holds what
// the disk holds for every sector in between.
bool FatVolume::write_fat_through_root(DirImage& root) {
    // Called only by commit, which has checked that both the FAT and the root have dirty sectors.
    // min_element and max_element depend on those lists being non-empty.
    const std::vector<std::uint32_t>& dirty = fat_.dirty();
    const std::uint32_t changed = *std::min_element(dirty.begin(), dirty.end());
    // Disk sector of the lowest changed FAT sector in the first copy, where the combined write
    // starts.
    const std::uint32_t first = geo_.fat_start + changed;
    const std::uint32_t last_index = *std::max_element(root.dirty.begin(), root.dirty.end());
    const std::uint32_t sector = geo_.root_start + last_index;
    // The combined write needs matching FAT copies on disk, the root starting right after the last
    // copy, a span under kFatSpanLimit, and every root sector loaded. Otherwise false sends commit
    // to the separate FAT write.
    if (!fat_copies_alike_ ||
        geo_.root_start != geo_.fat_start + geo_.fat_count * geo_.fat_sectors ||
        sector - first >= kFatSpanLimit || root.sectors.size() < geo_.root_sectors)
        return false;
    std::vector<WritePiece> pieces = fat_pieces(changed, geo_.fat_sectors - 1);
    // The root part runs from its first sector up to the last dirty one, so clean root sectors in
    // between are rewritten from memory.
    pieces.push_back({root.bytes.data(), std::size_t{last_index + 1} * kSectorSize});
    // A failed combined write leaves both dirty lists as they were, and commit then writes the FAT
    // on its own.
    if (!device_->write(first, sector - first + 1, pieces).ok()) return false;
    fat_.clear_dirty();
    root.dirty.clear();
    return true;
}

Result<std::uint32_t> FatVolume::free_slots(std::uint32_t dir_cluster, std::uint32_t count) {
    auto dir = load_dir(dir_cluster);
    if (!dir.ok()) return dir.error();
    // A free run already in the directory is used first.
    if (const auto slot = (*dir)->free_run(count)) return *slot;
    // DOS: a full root, or a directory the disk has no room to grow, is
    // access denied.
    if (dir_cluster == 0) return kAccessDenied;
    // A subdirectory grows at the end of its chain, so a damaged or empty chain cannot grow.
    const Chain chain = walk(dir_cluster);
    if (chain.damaged || chain.clusters.empty()) return kGeneralFailure;
    // Enough new clusters to hold the whole run, side by side where they
    // can be, so a long name and its entry go out in one write.
    const std::uint32_t per_cluster = geo_.cluster_bytes() / kDirEntrySize;
    // Rounds up. With 16 slots per cluster, a request for 21 slots takes two clusters, placed
    // after the current last cluster where possible.
    auto more = allocate_together((count + per_cluster - 1) / per_cluster, chain.clusters.back());
    // Any allocation failure is reported as access denied, as the comment above says.
    if (!more.ok()) return kAccessDenied;
    std::vector<std::uint8_t> zero(geo_.cluster_bytes(), 0);
    // New clusters are zeroed on disk before the FAT links them, so the directory never grows over
    // stale bytes.
    for (std::uint32_t c : *more) {
        if (Status s =
                device_->write(geo_.cluster_sector(c), geo_.sectors_per_cluster, zero.data());
            !s.ok()) {
            // If zeroing fails, the clusters are given back before they are linked.
            release(*more);
            return s.error();
        }
    }
    link(chain.clusters, *more);
    // The grown chain is on disk before any entry is written into the new clusters.
    if (Status s = flush_fat(); !s.ok()) return s.error();
    const std::uint32_t old_slots = (*dir)->slots();
    // The cached image gains the new sectors, so free_run can see them.
    for (std::uint32_t c : *more) (*dir)->grow(geo_.sectors_per_cluster, geo_.cluster_sector(c));
    if (const auto slot = (*dir)->free_run(count)) return *slot;
    // The run lies in the new clusters alone: end marks left in the old
    // last one would hide it, so they become deleted slots.
    std::vector<SlotWrite> opened;
    // Walks back from the old end over trailing end marks, turning each into a deleted slot (first
    // byte 0xE5). Searches stop at an end mark and would otherwise never reach the new clusters.
    for (std::uint32_t i = old_slots; i > 0 && (*dir)->entry(i - 1).is_end(); --i) {
        RawEntry gone;
        gone.bytes[0] = 0xE5;
        opened.push_back({i - 1, gone});
    }
    if (!opened.empty()) {
        if (Status s = write_slots(**dir, opened); !s.ok()) return s.error();
        if (const auto slot = (*dir)->free_run(count)) return *slot;
    }
    // No clusters side by side were left: the run spans them.
    if (const auto slot = (*dir)->free_run(count, true)) return *slot;
    return kGeneralFailure;  // a damaged directory: data beyond its end mark
}

// The long-name slots and the entry go in one write where they share a
// sector or lie side by side; else the slots' sectors go first.
Status FatVolume::delete_entry(std::uint32_t dir_cluster, std::uint32_t index, bool entry_too) {
    auto dir = load_dir(dir_cluster);
    if (!dir.ok()) return dir.error();
    // Slots before the entry that carry its checksum are deleted with it, even when they are not
    // well formed.
    const std::uint32_t count = long_slots_before((*dir)->bytes, index);
    std::vector<SlotWrite> writes;
    // Marks each slot deleted through its first byte, keeping its other bytes. With entry_too
    // false, only the long-name slots go.
    for (std::uint32_t i = index - count; i < index + (entry_too ? 1 : 0); ++i) {
        RawEntry gone = (*dir)->entry(i);
        gone.bytes[0] = 0xE5;
        writes.push_back({i, gone});
    }
    // An entry with no long name, deleted with entry_too false, needs no write.
    if (writes.empty()) return {};
    return write_slots(**dir, writes);
}

Result<FatVolume::NewName> FatVolume::new_name(DirImage& dir, const Located& where,
                                               const DosPath& path, std::string_view long_name,
                                               std::optional<std::uint32_t> self) {
    NewName name;
    // A valid 8.3 name keeps its stored form. A name only a long name can hold gets a generated
    // short name. Anything else is an error from name_error.
    if (where.valid_name) {
        name.name11 = where.name11;
    } else if (!long_name.empty() && long_name_units(long_name)) {
        name.name11 = fcb_name(dir.short_name_for(long_name, {}));
    } else {
        return name_error(path).error();
    }
    // `self` is the index of the entry being renamed within its own directory, passed on to
    // long_slots_for.
    name.slots = dir.long_slots_for(name.name11, long_name, self);
    return name;
}

Result<FatVolume::Located> FatVolume::locate(const DosPath& path) {
    Located r;
    // The empty path is the root, reported as an existing directory.
    if (path.empty()) {
        r.exists = true;
        r.entry.set_attr(kAttrDirectory);
        return r;
    }
    std::uint32_t dir_cluster = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool last = i + 1 == path.size();
        // parent ends up as the directory holding the last component, whether or not that
        // component exists.
        r.parent = dir_cluster;
        const auto name = valid_dos_name(path[i]);
        auto dir = load_dir(dir_cluster);
        if (!dir.ok()) return dir.error();
        // 8.3 names first; then a long name, as DOS sees it under a VFAT driver.
        std::optional<std::uint32_t> slot;
        if (name) slot = (*dir)->find(fcb_name(*name));
        if (!slot) {
            // Only when no 8.3 name matches is the component compared by its case-blind key
            // against the entries' host names. The first match is taken.
            const auto alike = (*dir)->find_host(name_key(cp437_to_utf8(path[i])));
            if (!alike.empty()) slot = alike.front();
        }
        if (!slot) {
            // A missing inner component is path not found. A missing last component returns a
            // result with exists false, for creators to use.
            if (!last) return kPathNotFound;
            if (name) {
                r.name11 = fcb_name(*name);
                r.valid_name = true;
            }
            // The canonical path keeps the valid 8.3 form of a missing name, or the text as typed
            // when it is not one.
            r.canonical.push_back(name.value_or(path[i]));
            return r;
        }
        const std::uint32_t found = *slot;
        const RawEntry e = (*dir)->entry(found);
        r.canonical.push_back(display_name(e.name11()));
        if (!last) {
            if (!e.is_directory()) return kPathNotFound;
            dir_cluster = e.first_cluster();
            // A subdirectory entry whose first cluster is 0 would otherwise be read as the root.
            if (dir_cluster == 0) return kGeneralFailure;  // a subdirectory with no clusters
            continue;
        }
        r.exists = true;
        r.ref = {dir_cluster, found};
        r.entry = e;
        r.name11 = e.name11();
        r.valid_name = true;
    }
    return r;
}

bool FatVolume::is_open(const EntryRef& ref) const {
    // nodes_ holds weak references, so an entry counts as open only while some handle still owns
    // its node.
    auto it = nodes_.find(ref.key());
    return it != nodes_.end() && !it->second.expired();
}

Result<std::vector<FoundEntry>> FatVolume::search(const DosPath& dir, const std::string& pattern,
                                                  std::uint8_t attributes, SearchKind kind) {
    if (Status s = alive(); !s.ok()) return s.error();
    auto where = locate(dir);
    // A missing directory is path not found, not file not found.
    if (!where.ok()) return where.error() == kFileNotFound ? kPathNotFound : where.error();
    if (!where->exists || !where->entry.is_directory()) return kPathNotFound;
    auto image = load_dir(dir.empty() ? 0 : where->entry.first_cluster());
    if (!image.ok()) return image.error();
    // A pattern is exact when it has no wildcards and is not "." or "..".
    const bool exact = !has_wildcards(pattern) && pattern != "." && pattern != "..";
    const bool short_name = valid_dos_name(pattern).has_value();
    // Only a label is asked for with the label bit alone.
    const bool labels = attributes == kAttrVolume;
    // An exact label search for a name that is not 8.3 can match nothing.
    if (exact && !short_name && labels) return kNoMoreFiles;
    std::string pattern11 = fcb_pattern(pattern);
    constexpr std::uint8_t kSelectable = kAttrHidden | kAttrSystem | kAttrDirectory;
    std::vector<FoundEntry> found;
    std::uint32_t from = 0, to = (*image)->slots();
    // An exact non-label search looks at one slot only. A long name swaps pattern11 for that
    // entry's short name, so that fcb_match accepts it.
    if (!labels && exact) {
        // One name: its slot is known without a walk. A long name typed in
        // full finds its entry; an 8.3 name only the entry of that name.
        std::optional<std::uint32_t> slot;
        if (short_name) {
            slot = (*image)->find(pattern11);
        } else if (const auto alike = (*image)->find_host(name_key(cp437_to_utf8(pattern)));
                   !alike.empty()) {
            slot = alike.front();
            pattern11 = (*image)->entry(*slot).name11();
        }
        if (!slot) return kNoMoreFiles;
        from = *slot;
        to = *slot + 1;
    }
    for (std::uint32_t i = from; i < to; ++i) {
        const RawEntry e = (*image)->entry(i);
        // An end mark ends the directory; deleted and long-name slots are skipped.
        if (e.is_end()) break;
        if (e.is_deleted() || e.is_long_name()) continue;
        if (labels != e.is_label()) continue;
        // Every hidden, system or directory bit set on the entry must also be requested. For
        // example, attributes 0 finds plain files only, and a hidden file needs kAttrHidden.
        if (!labels && (e.attr() & kSelectable & ~attributes) != 0) continue;
        const std::string name11 = e.name11();
        if (!fcb_match(pattern11, name11)) continue;
        FoundEntry f;
        f.attr = e.attr();
        f.time = e.time();
        f.date = e.date();
        // Directories and labels report size 0.
        f.size = e.is_directory() || labels ? 0 : e.size();
        f.name = display_name(name11);
        f.host_name = (*image)->host_name(i);
        if (kind == SearchKind::kDirectoryEntry) {
            // Directory-entry searches also return bytes 12 to 19 and the 16-bit value at 20 as
            // stored.
            std::copy(e.bytes.begin() + 12, e.bytes.begin() + 20, f.access_program.begin());
            f.access_date = e.get16(20);
        }
        found.push_back(std::move(f));
    }
    if (found.empty()) return kNoMoreFiles;
    return found;
}

Result<DosPath> FatVolume::resolve_directory(const DosPath& dir) {
    if (Status s = alive(); !s.ok()) return s.error();
    auto where = locate(dir);
    if (!where.ok()) return where.error() == kFileNotFound ? kPathNotFound : where.error();
    if (!where->exists || !where->entry.is_directory()) return kPathNotFound;
    return where->canonical;
}

Status FatVolume::make_directory(const DosPath& path, std::string_view long_name) {
    if (Status s = alive(); !s.ok()) return s;
    if (path.empty()) return kAccessDenied;
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (where->exists) return kAccessDenied;
    auto dir = load_dir(where->parent);
    if (!dir.ok()) return dir.error();
    // The name is checked before write protection, so a bad name is reported first.
    auto name = new_name(**dir, *where, path, long_name, std::nullopt);
    if (!name.ok()) return name.error();
    if (Status s = writable(); !s.ok()) return s;
    const auto n = static_cast<std::uint32_t>(name->slots.size());
    // Slots are reserved before a cluster is taken. Reserving may grow the parent and flush the
    // FAT.
    auto slot = free_slots(where->parent, n + 1);
    if (!slot.ok()) return slot.error();
    auto cluster = allocate(1);
    if (!cluster.ok()) return kAccessDenied;
    const std::uint32_t c = cluster->front();
    // The new directory's own cluster goes out first, then the FAT, and only
    // then the entry that makes it reachable.
    std::vector<std::uint8_t> data(geo_.cluster_bytes(), 0);
    const EntryStamp made = now_stamp();
    // The new cluster holds "." naming itself and ".." naming the parent, which is 0 for a
    // directory in the root.
    fresh_entry(".          ", kAttrDirectory, c, made).store(data.data());
    fresh_entry("..         ", kAttrDirectory, where->parent, made)
        .store(data.data() + kDirEntrySize);
    if (Status s = device_->write(geo_.cluster_sector(c), geo_.sectors_per_cluster, data.data());
        !s.ok()) {
        // The cluster goes back if its contents could not be written.
        release(*cluster);
        return s;
    }
    if (Status s = flush_fat(); !s.ok()) return s;
    // Looked up again because free_slots or flush may have emptied the cache. Changes made to an
    // evicted image would never be written by commit.
    auto parent = load_dir(where->parent);
    if (!parent.ok()) return parent.error();
    std::vector<SlotWrite> writes;
    for (std::uint32_t k = 0; k < n; ++k) writes.push_back({*slot + k, name->slots[k]});
    writes.push_back({*slot + n, fresh_entry(name->name11, kAttrDirectory, c, made)});
    return write_slots(**parent, writes);
}

Status FatVolume::remove_directory(const DosPath& path) {
    if (Status s = alive(); !s.ok()) return s;
    if (path.empty()) return kAccessDenied;
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (!where->exists || !where->entry.is_directory()) return kPathNotFound;
    const std::uint32_t first = where->entry.first_cluster();
    auto inside = load_dir(first);
    if (!inside.ok()) return inside.error();
    for (std::uint32_t i = 0; i < (*inside)->slots(); ++i) {
        const RawEntry e = (*inside)->entry(i);
        if (e.is_end()) break;
        // Deleted, long-name and dot entries do not count against emptiness.
        if (e.is_deleted() || e.is_long_name() || e.is_dot()) continue;
        return kAccessDenied;  // not empty
    }
    if (Status s = writable(); !s.ok()) return s;
    // Held work goes out first, so the entry is deleted on disk before its chain is freed.
    const WriteThrough through(*this);
    if (!through.status().ok()) return through.status();
    if (Status s = delete_entry(where->parent, where->ref.index, true); !s.ok()) return s;
    // The image is dropped before its clusters are freed, so a directory later built on them is
    // not served stale bytes.
    dirs_.erase(first);
    return let_go(first);
}

Result<std::unique_ptr<File>> FatVolume::open(const DosPath& path, OpenMode mode, ShareMode share) {
    if (Status s = alive(); !s.ok()) return s.error();
    if (path.empty()) return kAccessDenied;
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (!where->exists) return kFileNotFound;
    if (where->entry.is_directory()) return kAccessDenied;
    if (mode != OpenMode::kRead && (where->entry.attr() & kAttrReadOnly) != 0) return kAccessDenied;

    std::shared_ptr<FileNode> node;
    // Handles on the same entry share one node, and with it the chain, size and sharing counts.
    if (auto it = nodes_.find(where->ref.key()); it != nodes_.end()) node = it->second.lock();
    if (node == nullptr) {
        node = std::make_shared<FileNode>();
        node->ref = where->ref;
        node->size = where->entry.size();
        Chain chain = walk(where->entry.first_cluster());
        node->chain = std::move(chain.clusters);
        node->disk_first = where->entry.first_cluster();
        const std::uint64_t covered = std::uint64_t{node->chain.size()} * geo_.cluster_bytes();
        // A node is marked damaged when its chain is broken, covers fewer bytes than the size, or
        // is missing altogether while the size is nonzero.
        node->damaged = chain.damaged || covered < node->size;
        if (where->entry.first_cluster() == 0 && node->size != 0) node->damaged = true;
    }
    // Only writers need to know whether another entry starts there too.
    if (mode != OpenMode::kRead && shared_head(where->entry.first_cluster())) node->damaged = true;
    const bool reads = mode != OpenMode::kWrite;
    const bool writes = mode != OpenMode::kRead;
    const bool deny_read = share == ShareMode::kDenyAll || share == ShareMode::kDenyRead;
    const bool deny_write = share == ShareMode::kDenyAll || share == ShareMode::kDenyWrite;
    // Each new mode is checked against the denies already held, and each new deny against the
    // readers and writers already present. For example, a handle open with deny-write makes any
    // second writer a sharing violation.
    if ((reads && node->deny_read > 0) || (writes && node->deny_write > 0) ||
        (deny_read && node->readers > 0) || (deny_write && node->writers > 0))
        return kSharingViolation;
    node->readers += reads;
    node->writers += writes;
    node->deny_read += deny_read;
    node->deny_write += deny_write;
    // Stored as a weak reference; close_node removes it when the last handle goes.
    nodes_[where->ref.key()] = node;
    return make_fat_file(shared_from_this(), node, mode, deny_read, deny_write);
}

Result<std::unique_ptr<File>> FatVolume::create(const DosPath& path, std::uint8_t attr,
                                                std::string_view long_name) {
    if (Status s = alive(); !s.ok()) return s.error();
    if (path.empty() || (attr & (kAttrDirectory | kAttrVolume)) != 0) return kAccessDenied;
    auto where = locate(path);
    if (!where.ok()) return where.error();
    EntryRef ref;
    std::optional<RawEntry> old;
    // An existing file is replaced only if it is not a directory, read-only or open. Its entry and
    // chain stay untouched until close.
    if (where->exists) {
        old = where->entry;
        if (old->is_directory() || (old->attr() & kAttrReadOnly) != 0) return kAccessDenied;
        if (is_open(where->ref)) return kSharingViolation;
        if (Status s = writable(); !s.ok()) return s.error();
        // Nothing is written yet: the old file stays whole until close.
        ref = where->ref;
    } else {
        auto dir = load_dir(where->parent);
        if (!dir.ok()) return dir.error();
        auto name = new_name(**dir, *where, path, long_name, std::nullopt);
        if (!name.ok()) return name.error();
        if (Status s = writable(); !s.ok()) return s.error();
        const auto n = static_cast<std::uint32_t>(name->slots.size());
        auto slot = free_slots(where->parent, n + 1);
        if (!slot.ok()) return slot.error();
        // Looked up again, because free_slots may have evicted or grown the image.
        dir = load_dir(where->parent);
        if (!dir.ok()) return dir.error();
        const RawEntry entry = fresh_entry(name->name11, attr | kAttrArchive, 0, now_stamp());
        // The entry follows its n long-name slots.
        ref = {where->parent, *slot + n};
        if (n == 0) {
            // A new empty entry needs no write of its own: close writes it
            // with the file's chain, and until then another write to its
            // sector carries it as it is. A kill before close leaves no entry.
            (*dir)->store(ref.index, entry);
        } else {
            // Long-name slots go out now, with the entry they belong to: were
            // they carried by other writes, part of them could reach the disk
            // without it.
            std::vector<SlotWrite> writes;
            for (std::uint32_t k = 0; k < n; ++k) writes.push_back({*slot + k, name->slots[k]});
            writes.push_back({ref.index, entry});
            if (Status s = write_slots(**dir, writes); !s.ok()) return s.error();
        }
    }
    auto node = std::make_shared<FileNode>();
    node->entry_pending = true;  // close writes the entry, new or switched
    node->ref = ref;
    if (old) {
        node->replacing = true;
        node->replaces = old->first_cluster();
        node->new_attr = attr | kAttrArchive;
    }
    // A created file opens read-write with no denies.
    node->readers = node->writers = 1;
    nodes_[ref.key()] = node;
    return make_fat_file(shared_from_this(), node, OpenMode::kReadWrite, false, false);
}

Result<std::uint8_t> FatVolume::get_attributes(const DosPath& path) {
    if (Status s = alive(); !s.ok()) return s.error();
    if (path.empty()) return kAttrDirectory;
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (!where->exists) return kFileNotFound;
    return where->entry.attr();
}

Status FatVolume::set_attributes(const DosPath& path, std::uint8_t attr) {
    if (Status s = alive(); !s.ok()) return s;
    if (path.empty()) return kAccessDenied;
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (!where->exists) return kFileNotFound;
    const bool dir = where->entry.is_directory();
    if ((attr & kAttrVolume) != 0 || ((attr & kAttrDirectory) != 0 && !dir)) return kAccessDenied;
    if (Status s = writable(); !s.ok()) return s;
    const WriteThrough through(*this);
    if (!through.status().ok()) return through.status();
    RawEntry e = where->entry;
    // Only the bits in 0x27 come from the request; the directory bit is kept from the entry.
    e.set_attr(static_cast<std::uint8_t>((attr & 0x27) | (e.attr() & kAttrDirectory)));
    auto image = load_dir(where->ref.dir);
    if (!image.ok()) return image.error();
    return write_slot(**image, where->ref.index, e);
}

Status FatVolume::rename(const DosPath& from, const DosPath& to, std::string_view long_name) {
    if (Status s = alive(); !s.ok()) return s;
    if (from.empty() || to.empty()) return kAccessDenied;
    auto src = locate(from);
    if (!src.ok()) return src.error();
    if (!src->exists) return kFileNotFound;
    auto dst = locate(to);
    if (!dst.ok()) return dst.error();
    if (dst->exists) return kAccessDenied;
    const bool same_dir = dst->parent == src->parent;
    auto dst_dir = load_dir(dst->parent);
    if (!dst_dir.ok()) return dst_dir.error();
    auto name = new_name(**dst_dir, *dst, to, long_name,
                         same_dir ? std::optional(src->ref.index) : std::nullopt);
    if (!name.ok()) return name.error();
    // An open file cannot be renamed.
    if (is_open(src->ref)) return kSharingViolation;
    // DOS renames a directory in place but never moves it elsewhere.
    if (src->entry.is_directory() && !same_dir) return kAccessDenied;
    if (Status s = writable(); !s.ok()) return s;
    const WriteThrough through(*this);
    if (!through.status().ok()) return through.status();
    RawEntry e = src->entry;
    e.set_name11(name->name11);
    const auto n = static_cast<std::uint32_t>(name->slots.size());
    const auto new_entry_at = [&](std::uint32_t first) {
        std::vector<SlotWrite> writes;
        for (std::uint32_t k = 0; k < n; ++k) writes.push_back({first + k, name->slots[k]});
        writes.push_back({first + n, e});
        return writes;
    };
    if (same_dir) {
        auto dir = load_dir(src->parent);
        if (!dir.ok()) return dir.error();
        const std::uint32_t index = src->ref.index;
        const std::uint32_t old_first = index - long_slots_before((*dir)->bytes, index);
        // In place, the new slots reuse the old ones and any free slots beside them, so no new
        // slots have to be found.
        if (const auto first = renamed_in_place(**dir, index, n)) {
            // The old slots the new ones do not cover go deleted in the same
            // write as the new name.
            std::vector<SlotWrite> writes;
            for (std::uint32_t i = old_first; i <= index; ++i) {
                // Slots inside the new run are overwritten, so only old slots outside [first,
                // first + n] are marked deleted. For example, old slots 8 and 9 with the entry at
                // 10, n = 1 and first 9 delete slot 8 only.
                if (i >= *first && i <= *first + n) continue;
                RawEntry gone = (*dir)->entry(i);
                gone.bytes[0] = 0xE5;
                writes.push_back({i, gone});
            }
            for (const SlotWrite& w : new_entry_at(*first)) writes.push_back(w);
            return write_slots(**dir, writes);
        }
    }
    // The old entry goes before the new one is written: a kill between
    // leaves a lost chain, never two entries sharing it.
    auto slot = free_slots(dst->parent, n + 1);
    if (!slot.ok()) return slot.error();
    if (Status s = delete_entry(src->parent, src->ref.index, true); !s.ok()) return s;
    // Looked up again after free_slots and delete_entry, which may have changed the cache.
    auto dir = load_dir(dst->parent);
    if (!dir.ok()) return dir.error();
    return write_slots(**dir, new_entry_at(*slot));
}

Status FatVolume::remove(const DosPath& path) {
    if (Status s = alive(); !s.ok()) return s;
    if (path.empty()) return kAccessDenied;
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (!where->exists) return kFileNotFound;
    if (where->entry.is_directory() || (where->entry.attr() & kAttrReadOnly) != 0)
        return kAccessDenied;
    if (is_open(where->ref)) return kSharingViolation;
    if (Status s = writable(); !s.ok()) return s;
    const WriteThrough through(*this);
    if (!through.status().ok()) return through.status();
    // The entry is deleted before its chain is freed.
    if (Status s = delete_entry(where->parent, where->ref.index, true); !s.ok()) return s;
    return let_go(where->entry.first_cluster());
}

Result<DosPath> FatVolume::true_name(const DosPath& path) {
    if (Status s = alive(); !s.ok()) return s.error();
    auto where = locate(path);
    if (!where.ok()) return where.error();
    // The canonical path is returned even when the last component does not exist.
    return where->canonical;
}

Result<std::string> FatVolume::carried_name(const DosPath& dir, std::string_view long_name,
                                            const std::string& dos_name) {
    if (Status s = alive(); !s.ok()) return s.error();
    // A name no long name can hold is made under the DOS name alone.
    if (long_name.empty() || !long_name_units(long_name)) return dos_name;
    auto where = locate(dir);
    if (!where.ok()) return where.error() == kFileNotFound ? kPathNotFound : where.error();
    if (!where->exists || !where->entry.is_directory()) return kPathNotFound;
    auto image = load_dir(dir.empty() ? 0 : where->entry.first_cluster());
    if (!image.ok()) return image.error();
    // An entry already carrying this long name gives its short name.
    if (const auto slot = (*image)->find_carried(long_name))
        return display_name((*image)->entry(*slot).name11());
    // Otherwise a short name is made for the long name; dos_name is passed to short_name_for along
    // with it.
    return (*image)->short_name_for(long_name, dos_name);
}

Result<std::string> FatVolume::host_name(const DosPath& path) {
    if (Status s = alive(); !s.ok()) return s.error();
    // The root has an empty host name.
    if (path.empty()) return std::string();
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (!where->exists) return kFileNotFound;
    auto dir = load_dir(where->ref.dir);
    if (!dir.ok()) return dir.error();
    return (*dir)->host_name(where->ref.index);
}

DiskSpace FatVolume::space() const {
    DiskSpace space;
    space.cluster_size = geo_.cluster_bytes();
    // Counts come from free_count_, kept in memory, not from a fresh scan of the FAT.
    space.free_bytes = std::uint64_t{free_count_} * space.cluster_size;
    space.total_bytes = std::uint64_t{geo_.cluster_count} * space.cluster_size;
    space.sector_size = kSectorSize;
    return space;
}

Status FatVolume::update_entry(FileNode& node, bool archive, const EntryStamp* stamp) {
    if (Status s = writable(); !s.ok()) return s;
    // A file that replaces an old one is handled by switch_entry, which switches chains.
    if (node.replacing) return switch_entry(node, stamp);
    auto dir = load_dir(node.ref.dir);
    if (!dir.ok()) return dir.error();
    RawEntry e = (*dir)->entry(node.ref.index);
    // An empty chain leaves first cluster 0.
    e.set_first_cluster(node.chain.empty() ? 0 : node.chain.front());
    e.set_size(node.size);
    if (archive) e.set_attr(e.attr() | kAttrArchive);
    if (stamp != nullptr) {
        e.set_date(stamp->date);
        e.set_time(stamp->time);
    }
    if (Status s = write_slot(**dir, node.ref.index, e); !s.ok()) return s;
    // disk_first records the first cluster the entry now names on disk.
    node.disk_first = e.first_cluster();
    node.entry_pending = false;
    return {};
}

// The new data and its chain are on disk before the entry names them, and
// the old chain goes free only once the entry has let it go: a kill in
// between leaves at worst clusters no entry uses.
Status FatVolume::switch_entry(FileNode& node, const EntryStamp* stamp) {
    const WriteThrough through(*this);
    if (!through.status().ok()) return through.status();
    // The new chain is on disk before the entry names it.
    if (Status s = flush_fat(); !s.ok()) return s;
    auto dir = load_dir(node.ref.dir);
    if (!dir.ok()) return dir.error();
    RawEntry e = (*dir)->entry(node.ref.index);
    e.set_first_cluster(node.chain.empty() ? 0 : node.chain.front());
    e.set_size(node.size);
    e.set_attr(node.new_attr);
    // A switched entry always gets a fresh stamp, the given one or the current time.
    const EntryStamp now = stamp != nullptr ? *stamp : now_stamp();
    e.set_date(now.date);
    e.set_time(now.time);
    if (Status s = write_slot(**dir, node.ref.index, e); !s.ok()) return s;
    node.disk_first = e.first_cluster();
    node.entry_pending = false;
    node.replacing = false;
    // The old chain is freed only after the entry has stopped naming it.
    return let_go(node.replaces);
}

Status FatVolume::drop_replacement(FileNode& node) {
    if (!node.replacing) return {};
    // Abandons a replacement by cutting its new chain to nothing. The old entry and chain stay
    // untouched.
    cut(node.chain, 0);
    node.size = 0;
    node.replacing = false;
    node.entry_pending = false;
    return flush_fat();
}

Result<std::pair<std::uint16_t, std::uint16_t>> FatVolume::entry_date_time(const EntryRef& ref) {
    if (Status s = alive(); !s.ok()) return s.error();
    auto dir = load_dir(ref.dir);
    if (!dir.ok()) return dir.error();
    const RawEntry e = (*dir)->entry(ref.index);
    return std::pair{e.date(), e.time()};
}

void FatVolume::close_node(const std::shared_ptr<FileNode>& node, bool reader, bool writer,
                           bool deny_read, bool deny_write) {
    node->readers -= reader;
    node->writers -= writer;
    node->deny_read -= deny_read;
    node->deny_write -= deny_write;
    if (node->readers + node->writers > 0) return;
    auto it = nodes_.find(node->ref.key());
    // The map entry is erased only if it still refers to this node, since another node may have
    // taken the key since.
    if (it != nodes_.end() && it->second.lock() == node) nodes_.erase(it);
}

EntryStamp FatVolume::now_stamp() {
    // now_ turns the current time into the DOS date and time.
    const DosStamp s = now_(std::time(nullptr));
    return {s.date, s.time};
}

}  // namespace zefra::platform
