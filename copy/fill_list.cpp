/*
 * Holds the held-back files in a list kept sorted by goes_before as they are added. take scans the
 * whole list for the file within the room that ranks best under the same order, and removes it.
 * fill_order_of picks the order from the option letter.
 */
#include "copy/fill_list.h"

#include <new>

namespace zefra {

FillOrder fill_order_of(char letter) {
    switch (letter) {
        case 'N':
            return FillOrder::kNewest;
        case 'O':
            return FillOrder::kOldest;
        // 'Z' and any other letter mean best fit.
        default:
            return FillOrder::kBestFit;
    }
}

// Largest first by size, oldest first for /SN, newest first for /SO; a
// file equal to one held goes after it. The take's tie rules rely on this.
bool FillList::goes_before(const DirEntry& added, const DirEntry& held) const {
    switch (order_) {
        case FillOrder::kBestFit:
            return held.size < added.size;
        case FillOrder::kNewest:
            return held.date > added.date;
        case FillOrder::kOldest:
            return held.date < added.date;
    }
    return false;
}

bool FillList::add(const std::string& dir, const DirEntry& entry) {
    try {
        auto at = items_.begin();
        while (at != items_.end() && !goes_before(entry, at->entry)) ++at;
        items_.insert(at, FillItem{dir, entry});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Files larger than room are passed over. Best fit uses >=, so among equal sizes the later one in
// the list, which was added last, wins. The date orders use strict comparison, so the first one
// wins. Room 100 with sizes 120, 80, 80 takes the second 80.
FillTake FillList::take(std::uint64_t room, FillItem& out) {
    if (items_.empty()) return FillTake::kEmpty;
    auto best = items_.end();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->entry.size > room) continue;
        if (best == items_.end()) {
            best = it;
            continue;
        }
        switch (order_) {
            case FillOrder::kBestFit:
                if (it->entry.size >= best->entry.size) best = it;
                break;
            case FillOrder::kNewest:
                if (it->entry.date > best->entry.date) best = it;
                break;
            case FillOrder::kOldest:
                if (it->entry.date < best->entry.date) best = it;
                break;
        }
    }
    if (best == items_.end()) return FillTake::kNothingFits;
    out = std::move(*best);
    items_.erase(best);
    return FillTake::kTaken;
}

}  // namespace zefra
