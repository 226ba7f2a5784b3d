#include "platform/fat_directory.h"

namespace zefra::platform {

void DirImage::build() {
    names_.clear();
    end_ = 0;
    indexed_ = true;
    index_from(0);
}

// Indexes the slots from `first` up to the next end mark.
void DirImage::index_from(std::uint32_t first) {
    std::uint32_t i = first;
    for (; i < slots(); ++i) {
        const RawEntry e = entry(i);
        if (e.is_end()) break;
        if (named(e)) names_.try_emplace(e.name11(), i);  // keeps the first of a damaged pair
    }
    end_ = i;
}

void DirImage::forget(std::uint32_t i, const RawEntry& old) {
    auto it = names_.find(old.name11());
    if (it == names_.end() || it->second != i) return;
    names_.erase(it);
    // A damaged directory may hold the name twice; the next one takes over.
    for (std::uint32_t k = i + 1; k < end_; ++k) {
        const RawEntry e = entry(k);
        if (named(e) && e.has_name11(old.name11())) {
            names_.try_emplace(old.name11(), k);
            return;
        }
    }
}

std::optional<std::uint32_t> DirImage::first_free() {
    for (std::uint32_t i = used_below_; i < slots(); ++i) {
        const RawEntry e = entry(i);
        if (e.is_end() || e.is_deleted()) {
            used_below_ = i;
            return i;
        }
    }
    used_below_ = slots();
    return std::nullopt;
}

void DirImage::store(std::uint32_t i, const RawEntry& e) {
    if ((e.is_end() || e.is_deleted()) && i < used_below_) used_below_ = i;
    if (!indexed_) {
        e.store(&bytes[std::size_t{i} * kDirEntrySize]);
        return;
    }
    const RawEntry old = entry(i);
    e.store(&bytes[std::size_t{i} * kDirEntrySize]);
    if (i > end_) return;  // beyond the end mark nothing is seen
    if (e.is_end()) {
        if (i < end_) build();  // a new end mark hides what follows
        return;
    }
    if (i == end_) {
        // The end mark was overwritten: what follows it comes into view.
        if (named(e)) names_.try_emplace(e.name11(), i);
        index_from(i + 1);
        return;
    }
    const bool same_name = named(old) && named(e) && e.has_name11(old.name11());
    if (same_name) return;  // an entry rewritten in place keeps its slot
    if (named(old)) forget(i, old);
    if (named(e)) {
        auto [it, added] = names_.try_emplace(e.name11(), i);
        if (!added && it->second > i) it->second = i;
    }
}

void DirImage::grow(std::size_t sector_count, std::uint32_t first_sector) {
    for (std::uint32_t k = 0; k < sector_count; ++k) sectors.push_back(first_sector + k);
    // The new slots are end marks, so the index stays as it is.
    bytes.resize(sectors.size() * kSectorSize, 0);
}

std::optional<std::uint32_t> DirImage::find(std::string_view name11) {
    if (!indexed_) build();
    auto it = names_.find(std::string(name11));
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

}  // namespace zefra::platform
