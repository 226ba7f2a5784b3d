/*
 * Keeps a directory's slot bytes and its name indexes in step. Every slot write goes through
 * store(), which writes the bytes, keeps the end-mark position current, re-files the 8.3 name and
 * the host-name key, and lowers the free-run memo when a slot is freed. The indexes are built only
 * on the first look-up; until then store() writes bytes alone. Look-ups, free-run searches and the
 * naming helpers for new entries then answer from the indexes instead of scanning every slot.
 */
#include "platform/fat/fat_directory.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/dos/dos_names.h"

namespace zefra::platform {

// Starts the indexes over from slot 0. place() also calls this when a new end mark hides slots
// that were indexed. The free-run memo is left as it is.
void DirImage::build() {
    names_.clear();
    hosts_.clear();
    key_of_.clear();
    end_ = 0;
    indexed_ = true;
    index_from(0);
}

// Indexes the slots from `first` up to the next end mark.
void DirImage::index_from(std::uint32_t first) {
    // Stops at the first end mark and leaves end_ there, or at slots() when the directory holds
    // none.
    std::uint32_t i = first;
    for (; i < slots(); ++i) {
        const RawEntry e = entry(i);
        if (e.is_end()) break;
        if (!named(e)) continue;
        names_.try_emplace(e.name11(), i);  // keeps the first of a damaged pair
        // Several entries may share one case-blind key, so hosts_ is a multimap. key_of_ keeps
        // each slot's key so rekey() can find its pairing again.
        std::string key = name_key(host_name(i));
        hosts_.emplace(key, i);
        key_of_[i] = std::move(key);
    }
    end_ = i;
}

// Acts only when the index points at this very slot. A second copy of the name further on is not
// in names_, so dropping it changes nothing.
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

// Removes only the pairing of this slot, since other slots may share the key. The slot is then
// filed again, but only when it lies before the end mark and holds a named entry.
void DirImage::rekey(std::uint32_t i) {
    if (auto old = key_of_.find(i); old != key_of_.end()) {
        const auto [from, to] = hosts_.equal_range(old->second);
        for (auto it = from; it != to; ++it) {
            if (it->second == i) {
                hosts_.erase(it);
                break;
            }
        }
        key_of_.erase(old);
    }
    if (i >= end_ || !named(entry(i))) return;
    std::string key = name_key(host_name(i));
    hosts_.emplace(key, i);
    key_of_[i] = std::move(key);
}

void DirImage::store(std::uint32_t i, const RawEntry& e) {
    // A freed slot can end a run that starts up to n-1 slots earlier. For example, freeing slot 10
    // lowers run_from_[3] to at most 8. The inner min keeps i - (n-1) from wrapping below zero
    // near slot 0.
    if (e.is_end() || e.is_deleted()) {
        // Runs through this slot may now begin as far back as their length.
        for (std::uint32_t n = 1; n < run_from_.size(); ++n)
            run_from_[n] = std::min(run_from_[n], i - std::min(i, n - 1));
    }
    place(i, e);
    // Before the first look-up there is no index to keep, so only the bytes change.
    if (!indexed_) return;
    rekey(i);
    // The entry after a run of long-name slots through this one gains or
    // loses its long name with it.
    std::uint32_t k = i + 1;
    // Walks past the live long-name slots that follow, up to kMaxLongNameSlots of them, to the
    // entry they belong to, whose host name may have changed with this slot.
    while (k < slots() && k - i <= kMaxLongNameSlots) {
        const RawEntry next = entry(k);
        if (!next.is_long_name() || next.is_deleted()) break;
        ++k;
    }
    if (k < slots()) rekey(k);
}

void DirImage::place(std::uint32_t i, const RawEntry& e) {
    if (!indexed_) {
        e.store(&bytes[std::size_t{i} * kDirEntrySize]);
        return;
    }
    // The old entry is read before it is overwritten, so forget() can look up the name it held.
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
        // In a damaged directory with the name twice, the lower slot keeps the index, so find()
        // still returns the first.
        if (!added && it->second > i) it->second = i;
    }
}

void DirImage::grow(std::size_t sector_count, std::uint32_t first_sector) {
    for (std::uint32_t k = 0; k < sector_count; ++k) sectors.push_back(first_sector + k);
    // The new slots are end marks, so the index stays as it is.
    bytes.resize(sectors.size() * kSectorSize, 0);
}

// The first call builds the index; later calls are one hash look-up.
std::optional<std::uint32_t> DirImage::find(std::string_view name11) {
    if (!indexed_) build();
    auto it = names_.find(std::string(name11));
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::uint32_t> DirImage::find_host(std::string_view key) {
    if (!indexed_) build();
    std::vector<std::uint32_t> found;
    const auto [from, to] = hosts_.equal_range(std::string(key));
    for (auto it = from; it != to; ++it) found.push_back(it->second);
    // The multimap holds no order, so the slots are sorted to give the lowest first.
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<std::string> DirImage::long_name(std::uint32_t i) const {
    return read_long_name(bytes, i);
}

std::string DirImage::host_name(std::uint32_t i) const {
    if (auto name = long_name(i)) return std::move(*name);
    return short_host_name(entry(i).name11());
}

// Checks each pair of neighbouring sectors between the two slots. For example, slots kPerSector-1
// and kPerSector lie in sectors 0 and 1, and they count as contiguous only when sectors[1] ==
// sectors[0] + 1.
bool DirImage::contiguous(std::uint32_t first, std::uint32_t last) const {
    constexpr std::uint32_t kPerSector = kSectorSize / kDirEntrySize;
    for (std::uint32_t s = first / kPerSector; s < last / kPerSector; ++s) {
        if (sectors[s + 1] != sectors[s] + 1) return false;
    }
    return true;
}

std::optional<std::uint32_t> DirImage::free_run(std::uint32_t count, bool apart_ok) {
    if (!indexed_) build();
    count = std::max<std::uint32_t>(count, 1);
    // The memo serves only searches that need contiguous sectors and ask for a count the array
    // covers. Any other search scans from slot 0.
    const bool memo = !apart_ok && count < run_from_.size();
    std::uint32_t start = memo ? run_from_[count] : 0;
    std::uint32_t length = 0;
    for (std::uint32_t i = start; i < slots(); ++i) {
        const RawEntry e = entry(i);
        if (!e.is_end() && !e.is_deleted()) {
            length = 0;
            continue;
        }
        // Crossing into a sector that is not next on disk breaks the run, because one write could
        // not cover it.
        if (length > 0 && !apart_ok && !contiguous(i - 1, i)) length = 0;
        if (length == 0) {
            start = i;
            // A run that starts past the end mark would be hidden by it, and so would every run
            // after, so the search stops here.
            if (start > end_) {  // the end mark would hide it
                if (memo) run_from_[count] = start;
                return std::nullopt;
            }
        }
        if (++length == count) {
            if (memo) run_from_[count] = start;
            return start;
        }
    }
    // Records where the search gave up: the start of a trailing run that was too short, else
    // slots(). The next search then skips slots already found lacking.
    if (memo) run_from_[count] = length > 0 ? start : slots();
    return std::nullopt;
}

std::optional<std::uint32_t> DirImage::find_carried(std::string_view wanted) {
    // When no entry has the exact spelling, the lowest slot with the same case-blind key is
    // returned.
    const std::vector<std::uint32_t> alike = find_host(name_key(wanted));
    for (std::uint32_t i : alike) {
        if (host_name(i) == wanted) return i;
    }
    if (alike.empty()) return std::nullopt;
    return alike.front();
}

bool DirImage::name_free(std::string_view dos_name) {
    // A name counts as taken if it matches an 8.3 name. It also counts as taken if its code page
    // 437 text, read as a host name, matches some entry's long or short host name.
    return !find(fcb_name(dos_name)) && find_host(name_key(cp437_to_utf8(dos_name))).empty();
}

std::string DirImage::short_name_for(std::string_view long_name, std::string_view dos_name) {
    const auto usable = [&](std::string_view name) -> std::optional<std::string> {
        auto upper = valid_dos_name(name);
        if (!upper || is_device_name(*upper) || !name_free(*upper)) return std::nullopt;
        return upper;
    };
    // The long name itself comes first, but only if it maps to code page 437 without loss. After
    // that comes the given dos_name, and last the numbered names.
    if (auto exact = utf8_to_cp437_exact(long_name)) {
        if (auto name = usable(*exact)) return std::move(*name);
    }
    if (auto name = usable(dos_name)) return std::move(*name);
    // Each entry holds at most two names (8.3 and host), so one is free
    // by then.
    for (std::uint32_t n = 1;; ++n) {
        std::string name = numbered_name(long_name, n);
        if (n > 2 * slots() || name_free(name)) return name;
    }
}

std::vector<RawEntry> DirImage::long_slots_for(std::string_view name11, std::string_view long_name,
                                               std::optional<std::uint32_t> self) {
    const auto units = long_name_units(long_name);
    if (!units || long_name == short_host_name(name11)) return {};
    for (std::uint32_t i : find_host(name_key(long_name))) {
        // Another entry already answers to this long name, so none is written. Two entries with
        // the same case-blind host name would otherwise exist.
        if (i != self) return {};
    }
    RawEntry stored;
    stored.set_name11(name11);
    // The long-name slots are made against the 11 name bytes as set_name11 stores them, not the
    // string as passed in.
    return long_name_slots(
        *units, std::string_view(reinterpret_cast<const char*>(stored.bytes.data()), 11));
}

}  // namespace zefra::platform
