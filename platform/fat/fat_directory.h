// A directory's entries as read from disk, kept in step with every slot
// written, with the names before the end mark indexed so a look-up does
// not walk the whole directory: the 8.3 names, and the host names (the
// long name, else the 8.3 name) by their case-blind key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fat/fat_layout.h"
#include "platform/fat/fat_long_names.h"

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
    // The slots before the end mark of the files and directories whose host
    // name has this name_key, lowest first.
    std::vector<std::uint32_t> find_host(std::string_view key);
    // The long name of the entry in slot `i`, when its slots hold a sound one.
    std::optional<std::string> long_name(std::uint32_t i) const;
    // Its long name, else its 8.3 name, as host text.
    std::string host_name(std::uint32_t i) const;
    // The first slot that is free (deleted or past the end mark), if any.
    std::optional<std::uint32_t> first_free() { return free_run(1); }
    // The first of `count` free slots in a row that begin by the end mark
    // (so nothing hides them) and, unless `apart_ok`, lie in sectors next to
    // each other on disk (so one write covers them).
    std::optional<std::uint32_t> free_run(std::uint32_t count, bool apart_ok = false);
    // Whether slots `first` to `last` lie in sectors next to each other.
    bool contiguous(std::uint32_t first, std::uint32_t last) const;

    // --- names of new entries ---
    // The entry a copy carrying the host name `wanted` lands on: the one
    // whose host name is exactly that, else the first that matches it
    // case-blind.
    std::optional<std::uint32_t> find_carried(std::string_view wanted);
    // Whether no entry answers to this upper-case 8.3 name, by its 8.3 name
    // or by its host name.
    bool name_free(std::string_view dos_name);
    // The 8.3 name a new entry made under `long_name` gets: the long name
    // upper-cased, else `dos_name`, when that is a valid free 8.3 name (no
    // device's); else the first free numbered name.
    std::string short_name_for(std::string_view long_name, std::string_view dos_name);
    // The long-name slots to write before a new entry `name11` for
    // `long_name`: none when the 8.3 name shows it as it is, when no long
    // name can hold it, or when an entry other than `self` answers to it.
    std::vector<RawEntry> long_slots_for(std::string_view name11, std::string_view long_name,
                                         std::optional<std::uint32_t> self);

  private:
    static bool named(const RawEntry& e) {
        return !e.is_end() && !e.is_deleted() && !e.is_long_name() && !e.is_label();
    }
    void place(std::uint32_t i, const RawEntry& e);
    void build();
    void index_from(std::uint32_t first);
    void forget(std::uint32_t i, const RawEntry& old);
    // Files the host name of slot `i` afresh under its key.
    void rekey(std::uint32_t i);

    bool indexed_ = false;
    std::uint32_t end_ = 0;  // the first end mark, or slots() without one
    std::unordered_map<std::string, std::uint32_t> names_;
    std::unordered_multimap<std::string, std::uint32_t> hosts_;
    std::unordered_map<std::uint32_t, std::string> key_of_;  // slot -> its key in hosts_
    // No run of n free slots starts below run_from_[n] (runs longer than a
    // long name and its entry are never asked for).
    std::array<std::uint32_t, kMaxLongNameSlots + 2> run_from_{};
};

}  // namespace zefra::platform
