// The file allocation table of a mounted volume: setting entries with the
// census of links into each cluster, walking chains that may be damaged,
// taking and giving back clusters, and writing the changed FAT sectors to
// every copy.
#include <algorithm>
#include <set>

#include "platform/fat/fat_volume.h"

namespace zefra::platform {
void FatVolume::set_fat(std::uint32_t cluster, std::uint32_t value) {
    if (cluster < 2 || cluster > geo_.max_cluster()) return;
    const std::uint32_t old = fat_.get(cluster);
    if (fat_.is_link(old)) --in_degree_[old];
    if (old == FatTable::kFree) --free_count_;
    fat_.set(cluster, value);
    if (fat_.is_link(value)) ++in_degree_[value];
    if (value == FatTable::kFree) ++free_count_;
}

// A chain is trusted only while each cluster is reached by exactly the one
// link that leads to it: a head something else points at, a cluster two
// chains share, a loop, a free or out-of-range link all end it as damaged.
FatVolume::Chain FatVolume::walk(std::uint32_t first) const {
    Chain chain;
    if (first == 0) return chain;
    if (!fat_.is_link(first) || in_degree_[first] != 0) {
        chain.damaged = true;
        return chain;
    }
    std::uint32_t cluster = first;
    for (;;) {
        chain.clusters.push_back(cluster);
        const std::uint32_t next = fat_.get(cluster);
        if (fat_.is_end(next)) break;
        if (!fat_.is_link(next) || in_degree_[next] != 1 ||
            chain.clusters.size() >= geo_.cluster_count) {
            chain.damaged = true;
            break;
        }
        cluster = next;
    }
    return chain;
}

Result<std::vector<std::uint32_t>> FatVolume::allocate(std::uint32_t count) {
    if (count > free_count_) return kDiskFull;
    std::vector<std::uint32_t> got;
    got.reserve(count);
    std::uint32_t cluster = next_free_;
    for (std::uint32_t seen = 0; seen < geo_.cluster_count && got.size() < count; ++seen) {
        if (cluster < 2 || cluster > geo_.max_cluster()) cluster = 2;
        if (fat_.get(cluster) == FatTable::kFree) got.push_back(cluster);
        ++cluster;
    }
    if (got.size() < count) return kDiskFull;
    take(got);
    return got;
}

// Chains clusters known to be free: set_fat's bookkeeping in one pass.
void FatVolume::take(const std::vector<std::uint32_t>& clusters) {
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        const std::uint32_t next = i + 1 < clusters.size() ? clusters[i + 1] : fat_.end_mark();
        fat_.set(clusters[i], next);
        if (fat_.is_link(next)) ++in_degree_[next];
    }
    free_count_ -= static_cast<std::uint32_t>(clusters.size());
    next_free_ = clusters.back() + 1;
}

Result<std::vector<std::uint32_t>> FatVolume::allocate_together(std::uint32_t count,
                                                                std::uint32_t after) {
    const auto free_from = [&](std::uint32_t first) {
        if (first < 2 || first + count - 1 > geo_.max_cluster()) return false;
        for (std::uint32_t c = first; c < first + count; ++c) {
            if (fat_.get(c) != FatTable::kFree) return false;
        }
        return true;
    };
    std::optional<std::uint32_t> first;
    if (free_from(after + 1)) {
        first = after + 1;
    } else if (count > 1) {
        for (std::uint32_t c = 2; !first && c + count - 1 <= geo_.max_cluster(); ++c) {
            if (free_from(c)) first = c;
        }
    }
    if (!first) return allocate(count);
    std::vector<std::uint32_t> got(count);
    for (std::uint32_t k = 0; k < count; ++k) got[k] = *first + k;
    take(got);
    return got;
}

void FatVolume::release(const std::vector<std::uint32_t>& clusters) {
    for (std::uint32_t c : clusters) set_fat(c, FatTable::kFree);
}

void FatVolume::link(const std::vector<std::uint32_t>& chain,
                     const std::vector<std::uint32_t>& more) {
    if (!chain.empty() && !more.empty()) set_fat(chain.back(), more.front());
}

void FatVolume::cut(std::vector<std::uint32_t>& chain, std::size_t keep) {
    if (keep >= chain.size()) return;
    if (keep > 0) set_fat(chain[keep - 1], fat_.end_mark());
    for (std::size_t i = keep; i < chain.size(); ++i) set_fat(chain[i], FatTable::kFree);
    chain.resize(keep);
}

Status FatVolume::free_chain(std::uint32_t first) {
    Chain chain = walk(first);
    // Only what this entry alone owns goes back: shared clusters stay.
    cut(chain.clusters, 0);
    return flush_fat();
}

bool FatVolume::shared_head(std::uint32_t first) {
    if (first == 0) return false;
    if (!heads_) {
        heads_.emplace();
        std::vector<std::uint32_t> pending = {0};
        std::set<std::uint32_t> seen = {0};
        for (std::size_t i = 0; i < pending.size() && i <= geo_.cluster_count; ++i) {
            auto dir = load_dir(pending[i]);
            if (!dir.ok()) continue;
            for (std::uint32_t k = 0; k < (*dir)->slots(); ++k) {
                const RawEntry e = (*dir)->entry(k);
                if (e.is_end()) break;
                if (e.is_deleted() || e.is_long_name() || e.is_label() || e.is_dot()) continue;
                const std::uint32_t c = e.first_cluster();
                if (c == 0) continue;
                ++(*heads_)[c];
                if (e.is_directory() && seen.insert(c).second) pending.push_back(c);
            }
        }
    }
    auto it = heads_->find(first);
    return it != heads_->end() && it->second > 1;
}

Status FatVolume::let_go(std::uint32_t first) {
    if (first == 0) return {};
    const bool shared = shared_head(first);
    if (auto it = heads_->find(first); it != heads_->end() && it->second > 0) --it->second;
    if (shared) return {};  // the other entry keeps the chain
    return free_chain(first);
}

// With every copy alike on disk, the sectors between the changed ones
// already hold what memory holds, so the copies can go out in one transfer
// from the first changed sector of the first copy to the last of the last.
bool FatVolume::write_fat_span(std::uint32_t first, std::uint32_t last) {
    const std::uint32_t count = (geo_.fat_count - 1) * geo_.fat_sectors + last - first + 1;
    if (!fat_copies_alike_ || count > kFatSpanLimit) return false;
    return device_->write(geo_.fat_start + first, count, fat_pieces(first, last)).ok();
}

// The FAT copies as they lie on disk from sector `first` of the first copy
// to sector `last` of the last, as pieces of the one table in memory.
std::vector<WritePiece> FatVolume::fat_pieces(std::uint32_t first, std::uint32_t last) const {
    std::vector<WritePiece> pieces;
    pieces.reserve(geo_.fat_count + 1);  // room for what a caller adds
    const std::uint8_t* table = fat_.bytes().data();
    for (std::uint32_t k = 0; k < geo_.fat_count; ++k) {
        const std::uint32_t from = k == 0 ? first : 0;
        const std::uint32_t to = k + 1 == geo_.fat_count ? last + 1 : geo_.fat_sectors;
        pieces.push_back(
            {table + std::size_t{from} * kSectorSize, std::size_t{to - from} * kSectorSize});
    }
    return pieces;
}

Status FatVolume::flush_fat() {
    if (detached_) return kGeneralFailure;
    if (holding()) {
        if (!fat_.dirty().empty()) note_held();
        return {};
    }
    return write_fat();
}

Status FatVolume::write_fat() {
    std::vector<std::uint32_t> dirty = fat_.dirty();
    if (dirty.empty()) return {};
    std::sort(dirty.begin(), dirty.end());
    // A failed span (a bad sector between the changed ones, say) leaves the
    // sector-by-sector writes to decide.
    if (write_fat_span(dirty.front(), dirty.back())) {
        fat_.clear_dirty();
        return {};
    }
    for (std::uint32_t k = 0; k < geo_.fat_count; ++k) {
        for (std::uint32_t s : dirty) {
            const Status put = device_->write(geo_.fat_start + k * geo_.fat_sectors + s, 1,
                                              fat_.bytes().data() + std::size_t{s} * kSectorSize);
            if (!put.ok()) {
                detach();
                return put;
            }
        }
    }
    fat_.clear_dirty();
    return {};
}

}  // namespace zefra::platform
