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
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zefra::platform {

// What a host entry is, as far as the listing knows without a stat. A link
// is looked through when it matters (its target may change any time).
enum class HostKind : std::uint8_t { kFile, kDirectory, kLink, kOther };

// One entry as the listing gives it out: a copy, valid past later changes.
struct ShortEntry {
    std::string host_name;  // as on the host (UTF-8 bytes)
    std::string dos_name;   // the 8.3 name or alias DOS sees
    HostKind kind = HostKind::kFile;
    bool operator==(const ShortEntry&) const = default;
};

// Names packed in blocks that never move once full: a growing listing never
// copies all its names, nor holds them twice while it grows.
class NameBlocks {
  public:
    // Where the name now stands. A name is at most 65,535 bytes (host and
    // archive names are far shorter).
    std::uint32_t add(std::string_view name);
    std::string_view at(std::uint32_t where, std::size_t size) const {
        return {blocks_[where >> kBlockBits].data() + (where & (kBlock - 1)), size};
    }

  private:
    static constexpr unsigned kBlockBits = 16;
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
    std::vector<std::string> blocks_;
};

// Names as read from a directory: what a listing is built from, and takes
// over whole.
class HostNames {
  public:
    void add(std::string_view name, HostKind kind);
    std::size_t size() const { return records_.size(); }

  private:
    friend class ShortListing;
    // An entry of a listing, listed or gone (gone ones keep their names from
    // being given to another). Its DOS name is not kept: it follows from
    // the host name and how the entry was named.
    struct Record {
        std::uint32_t name_at = 0;  // in the listing's NameBlocks
        std::uint16_t name_size = 0;
        std::uint8_t variant = 0;  // of an alias; kVariantApart: kept apart
        std::uint8_t flags = 0;    // kind, naming and the listing's bits
    };
    // The name kept in `names`, as an unnamed entry of that kind.
    static Record record(NameBlocks& names, std::string_view name, HostKind kind);
    NameBlocks names_;
    std::vector<Record> records_;
};

// One directory's entries in host byte order of their names, with both
// look-up keys. The names are those a fresh listing gives the set of host
// names the listing holds and has held: the same set always gives the same
// names, whatever order its names were listed or inserted in.
//
// Kept small for directories of many entries: names packed in blocks, no
// DOS name stored (each is made again from its host name when needed), and
// entries found by number through open-addressed tables.
class ShortListing {
    using Id = std::uint32_t;

  public:
    // The listed entries in byte order of their host names.
    class Entries {
      public:
        class const_iterator {
          public:
            using iterator_category = std::input_iterator_tag;
            using value_type = ShortEntry;
            using difference_type = std::ptrdiff_t;
            using reference = ShortEntry;
            using pointer = void;

            const_iterator() = default;
            ShortEntry operator*() const { return listing_->entry(listing_->order_[at_]); }
            const_iterator& operator++() {
                at_ = listing_->next_listed(at_ + 1);
                return *this;
            }
            const_iterator operator++(int) {
                const_iterator was = *this;
                ++*this;
                return was;
            }
            bool operator==(const const_iterator& other) const { return at_ == other.at_; }
            // The entry's place in the listing's order.
            std::size_t place() const { return at_; }

          private:
            friend class Entries;
            const_iterator(const ShortListing* listing, std::size_t at)
                : listing_(listing), at_(at) {}
            const ShortListing* listing_ = nullptr;
            std::size_t at_ = 0;
        };
        const_iterator begin() const { return {listing_, listing_->next_listed(from_)}; }
        const_iterator end() const { return {listing_, listing_->order_.size()}; }

      private:
        friend class ShortListing;
        explicit Entries(const ShortListing* listing, std::size_t from = 0)
            : listing_(listing), from_(from) {}
        const ShortListing* listing_;
        std::size_t from_;
    };

    ShortListing() = default;
    explicit ShortListing(HostNames names);
    explicit ShortListing(std::vector<std::string> host_names);
    explicit ShortListing(std::vector<std::pair<std::string, HostKind>> entries);

    Entries entries() const { return Entries(this); }
    // The listed entries after the one at `place` (see const_iterator::place).
    Entries entries_after(std::size_t place) const { return Entries(this, place + 1); }
    // The place of a listed host name in the listing's order.
    std::optional<std::size_t> place_of(std::string_view host_name) const;
    std::size_t size() const { return listed_; }
    // By DOS name or alias, or by host name, case-insensitively (the
    // component is code page 437 text).
    std::optional<ShortEntry> find(std::string_view component) const;
    std::optional<ShortEntry> find_host(std::string_view host_name) const;
    // By host name, ignoring the case of ASCII letters: the first in byte
    // order of those that match.
    std::optional<ShortEntry> find_host_folded(std::string_view host_name) const;
    // By DOS name or alias only (an upper-case 8.3 name).
    std::optional<ShortEntry> find_dos(std::string_view dos_name) const;

    // The DOS name the entry has or would be given if it were added now:
    // the name a fresh listing of the names held, with it, gives it.
    std::string name_for(const std::string& host_name) const;
    // Adds an entry under name_for's name (an entry already listed only
    // takes the new kind). An alias it takes moves on to its next variant.
    ShortEntry insert(const std::string& host_name, HostKind kind);
    // How many times an entry here has lost its DOS name to another (a
    // newcomer's real name or earlier claim on an alias).
    std::uint64_t names_taken() const { return names_taken_; }
    // The entry leaves; its name stays reserved and no other name changes.
    void erase(std::string_view host_name);
    // The directory as read again: the names held before stay reserved, so
    // entries still there keep their names unless a newcomer's real name
    // or earlier claim on the same alias moves them on.
    ShortListing refreshed(HostNames names) const;
    ShortListing refreshed(std::vector<std::pair<std::string, HostKind>> entries) const;

  private:
    using Record = HostNames::Record;
    static constexpr std::uint8_t kKindBits = 0x03;
    static constexpr std::uint8_t kGone = 0x04;
    static constexpr std::uint8_t kHostIndexed = 0x08;
    static constexpr std::uint8_t kNamingBits = 0x30;
    // How the DOS name follows from the host name.
    enum class Naming : std::uint8_t {
        kNone = 0x00,       // not named yet
        kUpperHost = 0x10,  // the host name in ASCII upper case
        kDirect = 0x20,     // the host name's own code page 437 form
        kAlias = 0x30,      // an alias, of the variant kept
    };
    static constexpr std::uint8_t kVariantApart = 0xFF;

    // Ids of entries, found by a key computed from each entry. A slot holds
    // an id and, in the bits the ids leave free, some of its key's hash, so
    // a probe computes a key only where those bits match. Linear probing;
    // several ids may share a key.
    class IdTable {
      public:
        static constexpr Id kNone = 0xFFFFFFFF;
        // Empty, sized for `expected` ids below `ids`.
        void clear(std::size_t expected, std::size_t ids);
        // By a key: `is_key` tells whether an id has it.
        template <class IsKey>
        Id find(std::string_view key, const IsKey& is_key) const;
        template <class IsKey, class Visit>
        void each(std::string_view key, const IsKey& is_key, const Visit& visit) const;
        // `key` is the id's own; `key_of` gives any other's.
        template <class KeyOf>
        void insert(Id id, std::string_view key, const KeyOf& key_of);
        template <class KeyOf>
        void erase(Id id, std::string_view key, const KeyOf& key_of);

      private:
        std::size_t home(std::uint64_t hash) const;
        std::size_t next(std::size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }
        // Ids of up to `bits` bits (the id plus one: 0 is a free slot).
        void widen(unsigned bits);
        template <class KeyOf>
        void grow(const KeyOf& key_of);
        std::vector<std::uint32_t> slots_;
        std::size_t size_ = 0;
        std::uint32_t hash_bits_ = 0xFFFFFFFF;  // the slot bits above the id
    };

    std::string_view host(Id id) const {
        return names_.at(records_[id].name_at, records_[id].name_size);
    }
    std::string dos(Id id) const;
    // The DOS name without a heap copy: at most 12 characters.
    class DosKey {
      public:
        explicit DosKey(std::string_view text);
        operator std::string_view() const { return {chars_, size_}; }

      private:
        char chars_[12];
        std::uint8_t size_;
    };
    DosKey dos_key(Id id) const;
    bool has_dos_name(Id id, std::string_view dos_name) const;
    // Whether the upper-cased host name is the DOS name, so the DOS name
    // alone finds the entry.
    bool key_is_dos(Id id) const;
    bool gone(Id id) const { return (records_[id].flags & kGone) != 0; }
    Naming naming(Id id) const { return static_cast<Naming>(records_[id].flags & kNamingBits); }
    bool named(Id id) const { return naming(id) != Naming::kNone; }
    bool is_alias(Id id) const { return naming(id) == Naming::kAlias; }
    int alias_variant(Id id) const;
    HostKind kind(Id id) const { return static_cast<HostKind>(records_[id].flags & kKindBits); }
    void set_kind(Id id, HostKind kind);
    ShortEntry entry(Id id) const { return {std::string(host(id)), dos(id), kind(id)}; }
    // The entry when it is one and still listed.
    std::optional<ShortEntry> listed_entry(Id id) const;
    // The first place in order_ from `at` on that holds a listed entry.
    std::size_t next_listed(std::size_t at) const;
    // Where `host_name` is or would go in order_.
    std::size_t position(std::string_view host_name) const;
    // The entry of that host name, listed or gone, or kNone.
    Id find_any(std::string_view host_name) const;
    // The first listed entry in byte order whose host name differs from
    // `name` at most in the case of ASCII letters, or kNone.
    Id first_twin(std::string_view name) const;
    Id add_record(std::string_view host_name, HostKind kind);
    // Takes the names read, unnamed, in byte order (the scratch goes).
    void take(HostNames names);
    // Sorts order_ and drops repeated names.
    void sort_order();
    Id holder(std::string_view dos_name) const;

    void index_host(Id id);
    void unindex_host(Id id);
    // Names every entry, listed and gone, in byte order of their host names.
    void name_all();
    // Names an entry new to the listing.
    void place(Id id);
    // Gives an entry the first alias from `variant` on that it may hold; an
    // entry later in byte order holding that alias moves on in its turn.
    void settle(Id id, int variant);
    // The first alias variant from `variant` on that is free or held as an
    // alias by an entry after `host_name` in byte order.
    std::pair<std::string, int> claimable_alias(std::string_view host_name, int variant) const;
    // Makes `id` the holder of `name`, taking it from any holder.
    void give(Id id, std::string_view name, int variant);
    void set_dos(Id id, std::string_view name, int variant);

    NameBlocks names_;  // host names
    std::vector<Record> records_;
    std::vector<std::pair<Id, int>> variants_;  // by id: variants a record has no room for
    std::vector<Id> order_;                     // listed and gone, in byte order of host names
    std::size_t listed_ = 0;
    // Every DOS name held, by listed and gone entries.
    IdTable by_dos_;
    // Upper-cased host name, of listed entries whose host name is not plain
    // ASCII and whose DOS name is not that already. A plain ASCII one is
    // found by first_twin instead.
    IdTable by_host_upper_;
    bool hosts_indexed_ = false;  // off while name_all names everything
    std::uint64_t names_taken_ = 0;
};

// Code page 437 upper case of a host name, for case-insensitive look-up.
std::string host_name_key(std::string_view host_name);

}  // namespace zefra::platform
