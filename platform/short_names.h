// The 8.3 view of a host directory: each host entry appears under its own
// upper-cased name when that is a valid DOS name, else under a stable
// NAME~N.EXT alias. A name once given stays with its entry while the entry
// lives, whatever else comes and goes in the directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zefra::platform {

// What a host entry is, as far as the listing knows without a stat. A link
// is looked through when it matters (its target may change any time).
enum class HostKind : std::uint8_t { kFile, kDirectory, kLink, kOther };

struct ShortEntry {
    std::string host_name;  // as on the host (UTF-8 bytes)
    std::string dos_name;   // the 8.3 name or alias DOS sees
    mutable HostKind kind = HostKind::kFile;
};

// One directory's entries in host byte order of their names, with both
// look-up keys. The same names always give the same aliases.
class ShortListing {
  private:
    struct ByHostName {
        using is_transparent = void;
        bool operator()(const ShortEntry& a, const ShortEntry& b) const {
            return a.host_name < b.host_name;
        }
        bool operator()(const ShortEntry& a, std::string_view b) const { return a.host_name < b; }
        bool operator()(std::string_view a, const ShortEntry& b) const { return a < b.host_name; }
    };

  public:
    using Entries = std::set<ShortEntry, ByHostName>;

    ShortListing() = default;
    explicit ShortListing(std::vector<std::string> host_names);
    explicit ShortListing(std::vector<std::pair<std::string, HostKind>> entries);
    ShortListing(const ShortListing& other);
    ShortListing(ShortListing&&) = default;  // nodes stay put: the indexes remain valid
    ShortListing& operator=(const ShortListing&) = delete;
    ShortListing& operator=(ShortListing&&) = default;

    const Entries& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    // By DOS name or alias, or by host name, case-insensitively (the
    // component is code page 437 text).
    const ShortEntry* find(std::string_view component) const;
    const ShortEntry* find_host(std::string_view host_name) const;
    // By host name, case-insensitively: the first in byte order of those
    // that fold to the same name.
    const ShortEntry* find_host_folded(std::string_view host_name) const;
    // By DOS name or alias only (an upper-case 8.3 name).
    const ShortEntry* find_dos(std::string_view dos_name) const;

    // The DOS name a new entry would be given now.
    std::string name_for(const std::string& host_name) const;
    // A new entry (the name must not be listed yet); the others keep their
    // names.
    const ShortEntry& insert(const std::string& host_name, HostKind kind);
    void erase(std::string_view host_name);
    // The directory as read again: entries still there keep their names,
    // new ones are named as a fresh listing would name them.
    ShortListing refreshed(std::vector<std::pair<std::string, HostKind>> entries) const;

  private:
    void index(const ShortEntry& entry);
    // Names the pending entries against the names in use and adds them.
    void add_named(std::vector<std::pair<std::string, HostKind>> pending);

    Entries entries_;
    std::unordered_map<std::string_view, const ShortEntry*> by_dos_;
    // Upper-cased host name; of entries sharing one, the first in byte order
    // answers. Entries whose host name is their DOS name are not here: the
    // DOS name finds them first anyway.
    std::unordered_multimap<std::string, const ShortEntry*> by_host_upper_;
};

// Code page 437 upper case of a host name, for case-insensitive look-up.
std::string host_name_key(std::string_view host_name);

}  // namespace zefra::platform
