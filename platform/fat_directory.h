// A directory's entries as read from disk, kept in step with every slot
// written, with the 8.3 names before the end mark indexed so a look-up
// does not walk the whole directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fat_layout.h"

namespace zefra::platform {

class DirImage {
  public:
    std::uint32_t first_cluster = 0;  // 0 for the root
    std::vector<std::uint32_t> sectors;
    std::vector<std::uint8_t> bytes;
    // Sectors (indexes into `sectors`) changed in memory and not yet written.
    std::vector<std::uint32_t> dirty;

    std::uint32_t slots() const { return static_cast<std::uint32_t>(bytes.size() / kDirEntrySize); }
    RawEntry entry(std::uint32_t i) const { return RawEntry::from(&bytes[i * kDirEntrySize]); }
    // Puts an entry in its slot (the caller writes the sector).
    void store(std::uint32_t i, const RawEntry& e);
    // Adds zeroed slots at the end (a subdirectory grew).
    void grow(std::size_t sector_count, std::uint32_t first_sector);
    // The first slot before the end mark holding a file or directory of
    // this 11-character name (not a label, long-name slot or deleted one).
    std::optional<std::uint32_t> find(std::string_view name11);
    // The first slot that is free (deleted or past the end mark), if any.
    std::optional<std::uint32_t> first_free();

  private:
    static bool named(const RawEntry& e) {
        return !e.is_end() && !e.is_deleted() && !e.is_long_name() && !e.is_label();
    }
    void build();
    void index_from(std::uint32_t first);
    void forget(std::uint32_t i, const RawEntry& old);

    bool indexed_ = false;
    std::uint32_t end_ = 0;  // the first end mark, or slots() without one
    std::unordered_map<std::string, std::uint32_t> names_;
    std::uint32_t used_below_ = 0;  // every slot below this one is in use
};

}  // namespace zefra::platform
