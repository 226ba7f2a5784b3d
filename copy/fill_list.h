// The fill list of /FI, /SN and /SO: the selected files of a source
// specification are held back, then taken one at a time as the room left
// on the target disk allows, best fit by size or in date order.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "select/dir_entry.h"

namespace zefra {

enum class FillOrder {
    kBestFit,  // /FI: the largest file that fits
    kNewest,   // /SN: the newest date that fits
    kOldest,   // /SO: the oldest date that fits
};

// The order of CopyOptions::fill_order ('Z', 'N', 'O').
FillOrder fill_order_of(char letter);

struct FillItem {
    std::string dir;  // the file's source directory
    DirEntry entry;
};

enum class FillTake {
    kTaken,
    kNothingFits,  // every file is larger than the room; the list is unchanged
    kEmpty,
};

class FillList {
  public:
    explicit FillList(FillOrder order = FillOrder::kBestFit) : order_(order) {}

    void set_order(FillOrder order) { order_ = order; }
    // False when there is no memory for the file.
    bool add(const std::string& dir, const DirEntry& entry);
    // The file that best uses `room` bytes, taken out of the list. Ties go to
    // the file added last for best fit, to the one added first by date.
    FillTake take(std::uint64_t room, FillItem& out);
    void clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }

  private:
    // Whether a file that was added later belongs before `held`.
    bool goes_before(const DirEntry& added, const DirEntry& held) const;

    FillOrder order_;
    std::list<FillItem> items_;
};

}  // namespace zefra
