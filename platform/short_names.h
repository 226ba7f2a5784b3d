// The 8.3 view of a host directory: each host entry appears under its own
// upper-cased name when that is a valid DOS name, else under a stable
// NAME~N.EXT alias. Listings are read once per directory and cached.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"

namespace zefra::platform {

struct ShortEntry {
    std::string host_name;  // as on the host (UTF-8 bytes)
    std::string dos_name;   // the 8.3 name or alias DOS sees
};

// One directory's entries in host byte order of their names, with both
// look-up keys. The same names always give the same aliases.
class ShortListing {
  public:
    explicit ShortListing(std::vector<std::string> host_names);
    const std::vector<ShortEntry>& entries() const { return entries_; }
    // By DOS name or alias, or by host name, case-insensitively (the
    // component is code page 437 text).
    const ShortEntry* find(std::string_view component) const;
    const ShortEntry* find_host(std::string_view host_name) const;

  private:
    std::vector<ShortEntry> entries_;
    std::unordered_map<std::string, std::size_t> by_dos_;
    std::unordered_map<std::string, std::size_t> by_host_upper_;
    std::unordered_map<std::string, std::size_t> by_host_;
};

// Code page 437 upper case of a host name, for case-insensitive look-up.
std::string host_name_key(std::string_view host_name);

// Listings of recently used directories, re-read when a directory's
// modification time or identity changes or when told it changed.
class ShortNameCache {
  public:
    // The listing of a host directory; broken symbolic links and loops are
    // left out (DOS could neither open nor enter them).
    Result<std::shared_ptr<const ShortListing>> listing(const std::string& host_dir);
    void invalidate(const std::string& host_dir);

  private:
    struct Slot {
        std::shared_ptr<const ShortListing> listing;
        dev_t dev = 0;
        ino_t ino = 0;
        long long mtime_ns = 0;
    };
    static constexpr std::size_t kCapacity = 64;
    std::list<std::string> order_;  // most recent first
    std::unordered_map<std::string, Slot> slots_;
};

}  // namespace zefra::platform
