// The 8.3 view of a host directory: each host entry appears under its own
// upper-cased name when that is a valid DOS name, else under an alias made
// from its own name alone (the first characters, '~' and a hash of the whole
// name: LONG~K3Q.TXT), never from which neighbours exist or the order they
// come in. An alias moves on to its next variant only for a real 8.3 name
// equal to it, or for an entry earlier in byte order that wants the same one.
// An entry that leaves keeps its name reserved while the listing lives: a
// DOS name a run still holds means that entry or nothing, never a neighbour
// that took the freed name.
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
    std::string host_name;         // as on the host (UTF-8 bytes)
    mutable std::string dos_name;  // the 8.3 name or alias DOS sees (a newcomer may move it on)
    mutable HostKind kind = HostKind::kFile;
};

// One directory's entries in host byte order of their names, with both
// look-up keys. The names are those a fresh listing gives the set of host
// names the listing holds and has held: the same set always gives the same
// names, whatever order its names were listed or inserted in.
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
    // By host name, ignoring the case of ASCII letters: the first in byte
    // order of those that match.
    const ShortEntry* find_host_folded(std::string_view host_name) const;
    // By DOS name or alias only (an upper-case 8.3 name).
    const ShortEntry* find_dos(std::string_view dos_name) const;

    // The DOS name the entry has or would be given if it were added now:
    // the name a fresh listing of the names held, with it, gives it.
    std::string name_for(const std::string& host_name) const;
    // Adds an entry under name_for's name (an entry already listed only
    // takes the new kind). An alias it takes moves on to its next variant.
    const ShortEntry& insert(const std::string& host_name, HostKind kind);
    // The entry leaves; its name stays reserved and no other name changes.
    void erase(std::string_view host_name);
    // The directory as read again: the names held before stay reserved, so
    // entries still there keep their names unless a newcomer's real name
    // or earlier claim on the same alias moves them on.
    ShortListing refreshed(std::vector<std::pair<std::string, HostKind>> entries) const;

  private:
    // Who holds a DOS name: a listed entry or one that left, under its own
    // name (variant -1) or an alias variant.
    struct Holder {
        const ShortEntry* entry = nullptr;
        int variant = -1;
        bool gone = false;
    };

    void index_host(const ShortEntry& entry);
    void unindex_host(const ShortEntry& entry);
    // Names every entry, listed and gone, in byte order of their host names.
    void name_all();
    // Names an entry new to the listing.
    void place(const ShortEntry& entry);
    // Gives an entry the first alias from `variant` on that it may hold; an
    // entry later in byte order holding that alias moves on in its turn.
    void settle(const ShortEntry& entry, bool gone, int variant);
    // The first alias variant from `variant` on that is free or held as an
    // alias by an entry after `host_name` in byte order.
    std::pair<std::string, int> claimable_alias(const std::string& host_name, int variant) const;
    // Makes `entry` the holder of `name`, taking it from any holder.
    void give(const ShortEntry& entry, std::string name, int variant, bool gone);

    Entries entries_;
    // Entries that left: they keep their names from being given to another.
    Entries gone_;
    // Every name held, by listed and gone entries.
    std::unordered_map<std::string, Holder> names_;
    // Upper-cased host name; of entries sharing one, the first in byte order
    // answers. Entries whose host name is their DOS name are not here: the
    // DOS name finds them first anyway.
    std::unordered_multimap<std::string, const ShortEntry*> by_host_upper_;
};

// Code page 437 upper case of a host name, for case-insensitive look-up.
std::string host_name_key(std::string_view host_name);

}  // namespace zefra::platform
