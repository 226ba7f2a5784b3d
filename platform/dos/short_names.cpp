#include "platform/dos/short_names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/dos/dos_names.h"

namespace zefra::platform {
namespace {

// Aliases: up to four characters of the name, '~' and three hash digits
// first. 36^3 aliases per prefix and extension cannot hold a directory of
// many similar names, so every few variants the prefix gives a character to
// the hash; the last shape ("~" and seven digits) is probed in turn from its
// hash, which always ends at a free name.
constexpr int kVariantsPerShape = 4;
constexpr int kPrefixShapes = 4;
constexpr int kOpenVariant = kPrefixShapes * kVariantsPerShape;
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// FNV-1a over the host name's bytes and the variant, then a final mix:
// the same on every run and machine, unlike std::hash. FNV's low digits
// follow the last bytes closely; the mix spreads them.
std::uint64_t name_hash(std::string_view host_name, int variant) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    const auto add = [&h](unsigned char byte) {
        h ^= byte;
        h *= 0x100000001B3ULL;
    };
    for (char c : host_name) add(static_cast<unsigned char>(c));
    if (variant > 0) {
        for (int i = 0; i < 4; ++i) add(static_cast<unsigned char>(variant >> (8 * i)));
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// Eight bytes at a time: every look-up and every listed name asks it.
bool is_ascii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

// The name a host entry may show directly, if any, into `out` (room for
// 12): its exact code page 437 form upper-cased, when that is a valid 8.3
// name that no device masks. Its length, or 0 when there is none.
std::size_t direct_name_into(std::string_view host_name, char* out) {
    // No character of the code page takes more than three bytes of UTF-8,
    // and plain ASCII is its own code page 437 form: most names need no copy.
    if (host_name.size() > 36) return 0;
    std::size_t size = 0;
    if (is_ascii(host_name)) {
        size = valid_dos_name_into(host_name, out);
    } else if (auto converted = utf8_to_cp437_exact(host_name)) {
        size = valid_dos_name_into(*converted, out);
    }
    if (size == 0 || is_device_name(std::string_view(out, size))) return 0;
    return size;
}

// Whether an upper-case ASCII name is the direct name of a host name spelt
// as it is.
bool is_own_direct_name(std::string_view name) {
    char text[12];
    return direct_name_into(name, text) == name.size() &&
           std::string_view(text, name.size()) == name;
}

std::optional<std::string> direct_name(std::string_view host_name) {
    char text[12];
    const std::size_t size = direct_name_into(host_name, text);
    if (size == 0) return std::nullopt;
    return std::string(text, size);
}

// Whether `host_name` wins the direct name `dos_name` from `holder`, which
// folds to the same: an entry already in upper case wins, else the first in
// byte order.
bool wins_direct(std::string_view host_name, std::string_view holder, std::string_view dos_name) {
    return host_name == dos_name || (holder != dos_name && host_name < holder);
}

// What each code page 437 character shows as in an alias: upper-cased when
// DOS allows it in a name, else '_'; blanks and dots are left out (0).
const std::array<char, 256> kAliasChars = [] {
    std::array<char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const unsigned char c = cp437_upper(static_cast<unsigned char>(i));
        if (c == ' ' || c == '.') continue;
        table[i] = is_dos_name_char(c) ? static_cast<char>(c) : '_';
    }
    return table;
}();

std::uint8_t alias_chars(std::string_view cp437, char* out, std::size_t limit) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < cp437.size() && size < limit; ++i) {
        const char c = kAliasChars[static_cast<unsigned char>(cp437[i])];
        if (c != 0) out[size++] = c;
    }
    return static_cast<std::uint8_t>(size);
}

// What an alias keeps of the host name: the first characters before the last
// dot (leading dots ignored) and the first three after it.
struct AliasBasis {
    char prefix[kPrefixShapes];
    char ext[3];
    std::uint8_t prefix_size = 0;
    std::uint8_t ext_size = 0;
};

AliasBasis basis_of(std::string_view cp437) {
    const std::size_t first = cp437.find_first_not_of('.');
    const std::string_view body =
        first == std::string_view::npos ? std::string_view{} : cp437.substr(first);
    const std::size_t dot = body.rfind('.');
    AliasBasis basis;
    basis.prefix_size = alias_chars(body.substr(0, dot), basis.prefix, kPrefixShapes);
    if (dot != std::string_view::npos)
        basis.ext_size = alias_chars(body.substr(dot + 1), basis.ext, 3);
    if (basis.prefix_size == 0) basis.prefix[basis.prefix_size++] = '_';
    return basis;
}

// Plain ASCII is its own code page 437 form: most names need no copy.
AliasBasis alias_basis(std::string_view host_name) {
    if (is_ascii(host_name)) return basis_of(host_name);
    return basis_of(utf8_to_cp437(host_name));
}

// Writes the alias into `out`; its length.
std::size_t alias_of(const AliasBasis& basis, std::string_view host_name, int variant,
                     char (&out)[12]) {
    const int shape = std::min(variant / kVariantsPerShape, kPrefixShapes);
    const std::size_t digits = 3 + static_cast<std::size_t>(shape);
    std::uint64_t space = 1;
    for (std::size_t i = 0; i < digits; ++i) space *= kDigits.size();
    std::uint64_t value = 0;
    if (variant < kOpenVariant) {
        value = name_hash(host_name, variant) % space;
    } else {
        const auto step = static_cast<std::uint64_t>(variant - kOpenVariant);
        value = (name_hash(host_name, kOpenVariant) % space + step % space) % space;
    }
    std::size_t size =
        std::min<std::size_t>(basis.prefix_size, static_cast<std::size_t>(kPrefixShapes - shape));
    std::copy_n(basis.prefix, size, out);
    out[size++] = '~';
    for (std::size_t i = digits; i-- > 0; value /= kDigits.size())
        out[size + i] = kDigits[value % kDigits.size()];
    size += digits;
    if (basis.ext_size > 0) {
        out[size++] = '.';
        std::copy_n(basis.ext, basis.ext_size, out + size);
        size += basis.ext_size;
    }
    return size;
}

// The tables' hash: a few multiplications for a DOS name's twelve bytes.
std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Up to eight bytes as one word; with the size hashed apart, no two texts
// of one size share it.
std::uint64_t load_short(const char* at, std::size_t size) {
    if (size >= 4) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, at, 4);
        std::memcpy(&last, at + size - 4, 4);
        return first | static_cast<std::uint64_t>(last) << 32;
    }
    if (size == 0) return 0;
    return static_cast<unsigned char>(at[0]) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(at[size / 2])) << 8 |
           static_cast<std::uint64_t>(static_cast<unsigned char>(at[size - 1])) << 16;
}

std::uint64_t key_hash(std::string_view key) {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ key.size();
    const char* at = key.data();
    std::size_t left = key.size();
    for (; left > 8; at += 8, left -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        h = fold(h ^ word, 0xA0761D6478BD642FULL);
    }
    return fold(h ^ load_short(at, left), 0xE7037ED1A0B428DBULL);
}

HostNames as_names(std::vector<std::pair<std::string, HostKind>> entries) {
    HostNames names;
    for (const auto& [name, kind] : entries) names.add(name, kind);
    return names;
}

std::vector<std::pair<std::string, HostKind>> as_files(std::vector<std::string> names) {
    std::vector<std::pair<std::string, HostKind>> out;
    out.reserve(names.size());
    for (std::string& name : names) out.emplace_back(std::move(name), HostKind::kFile);
    return out;
}

std::uint64_t load8(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, 8);
    return word;
}

std::uint32_t load4(const char* at) {
    std::uint32_t word = 0;
    std::memcpy(&word, at, 4);
    return word;
}

// ASCII upper case of eight bytes at once.
std::uint64_t upper8(std::uint64_t bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t low7 = bytes & (0x7F * kOnes);
    const std::uint64_t from_a = low7 + (0x80 - 'a') * kOnes;
    const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * kOnes;
    const std::uint64_t lower = from_a & ~past_z & ~bytes & (0x80 * kOnes);
    return bytes - (lower >> 2);
}

// Writes `name` in ASCII upper case to `out`, a word at a time (the last
// words overlap the ones before).
void upper_into(std::string_view name, char* out) {
    const char* in = name.data();
    const std::size_t n = name.size();
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            const std::uint64_t word = upper8(load8(in + i));
            std::memcpy(out + i, &word, 8);
        }
        const std::uint64_t last = upper8(load8(in + n - 8));
        std::memcpy(out + n - 8, &last, 8);
    } else if (n >= 4) {
        const auto first = static_cast<std::uint32_t>(upper8(load4(in)));
        const auto last = static_cast<std::uint32_t>(upper8(load4(in + n - 4)));
        std::memcpy(out, &first, 4);
        std::memcpy(out + n - 4, &last, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = ascii_upper(in[i]);
    }
}

// Whether `upper` is `name` in ASCII upper case.
bool is_upper_of(std::string_view upper, std::string_view name) {
    const std::size_t n = name.size();
    if (upper.size() != n) return false;
    const char* in = name.data();
    const char* up = upper.data();
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8)
            if (upper8(load8(in + i)) != load8(up + i)) return false;
        return upper8(load8(in + n - 8)) == load8(up + n - 8);
    }
    if (n >= 4)
        return upper8(load4(in)) == load4(up) && upper8(load4(in + n - 4)) == load4(up + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (ascii_upper(in[i]) != up[i]) return false;
    return true;
}

}  // namespace

std::string host_name_key(std::string_view host_name) {
    std::string key = utf8_to_cp437(host_name);
    cp437_upper_in_place(key);
    return key;
}

// The first block grows as a string does, up to its size: a small
// directory takes little. Once one is full the next is taken whole, so no
// block is copied but small ones.
std::uint32_t NameBlocks::add(std::string_view name) {
    name = name.substr(0, kBlock - 1);
    // Every name starts within its block, an empty one after a full block too.
    if (blocks_.empty() || blocks_.back().size() + name.size() >= kBlock) {
        blocks_.emplace_back();
        if (blocks_.size() > 1) blocks_.back().reserve(kBlock);
    }
    std::string& block = blocks_.back();
    if (block.size() + name.size() > block.capacity())
        block.reserve(std::min(kBlock, std::max(block.size() + name.size(), 2 * block.capacity())));
    const auto where =
        static_cast<std::uint32_t>((blocks_.size() - 1) << kBlockBits | block.size());
    block.append(name);
    return where;
}

HostNames::Record HostNames::record(NameBlocks& names, std::string_view name, HostKind kind) {
    Record r;
    r.name_size = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), 0xFFFF));
    r.name_at = names.add(name);
    r.flags = static_cast<std::uint8_t>(kind);
    return r;
}

void HostNames::add(std::string_view name, HostKind kind) {
    records_.push_back(record(names_, name, kind));
}

// The table ---------------------------------------------------------------

// Linear probing keeps the table a plain array of slots; it grows at 80%
// full, where a miss still ends within a few slots (and the hash bits in
// each slot spare most of them a key).
void ShortListing::IdTable::clear(std::size_t expected, std::size_t ids) {
    slots_.assign(std::max<std::size_t>(8, expected + expected / 4 + 1), 0);
    size_ = 0;
    hash_bits_ = 0xFFFFFFFF;
    widen(static_cast<unsigned>(std::bit_width(ids)));
}

std::size_t ShortListing::IdTable::home(std::uint64_t hash) const {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * slots_.size()) >> 64);
}

// The ids take more of each slot: the hash bits they cover go.
void ShortListing::IdTable::widen(unsigned bits) {
    const std::uint32_t kept = bits >= 32 ? 0 : 0xFFFFFFFFU << bits;
    if ((kept & hash_bits_) == hash_bits_) return;
    for (std::uint32_t& slot : slots_) slot &= kept | ~hash_bits_;
    hash_bits_ &= kept;
}

template <class IsKey>
ShortListing::Id ShortListing::IdTable::find(std::string_view key, const IsKey& is_key) const {
    Id found = kNone;
    each(key, is_key, [&found](Id id) {
        found = id;
        return false;
    });
    return found;
}

// Visits the ids of `key` while `visit` returns true.
template <class IsKey, class Visit>
void ShortListing::IdTable::each(std::string_view key, const IsKey& is_key,
                                 const Visit& visit) const {
    if (size_ == 0) return;
    const std::uint64_t hash = key_hash(key);
    const std::uint32_t check = static_cast<std::uint32_t>(hash) & hash_bits_;
    for (std::size_t i = home(hash);; i = next(i)) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0) return;
        if ((slot & hash_bits_) != check) continue;
        const Id id = (slot & ~hash_bits_) - 1;
        if (is_key(id) && !visit(id)) return;
    }
}

template <class KeyOf>
void ShortListing::IdTable::insert(Id id, std::string_view key, const KeyOf& key_of) {
    const std::uint32_t stored = id + 1;
    if ((stored & hash_bits_) != 0) widen(static_cast<unsigned>(std::bit_width(stored)));
    if ((size_ + 1) * 5 > slots_.size() * 4) grow(key_of);
    const std::uint64_t hash = key_hash(key);
    std::size_t i = home(hash);
    while (slots_[i] != 0) i = next(i);
    slots_[i] = (static_cast<std::uint32_t>(hash) & hash_bits_) | stored;
    ++size_;
}

// Backward shift: the ids after the freed slot that may move nearer their
// home move up, so no search ever stops early at a hole.
template <class KeyOf>
void ShortListing::IdTable::erase(Id id, std::string_view key, const KeyOf& key_of) {
    if (size_ == 0) return;
    const std::uint32_t stored = id + 1;
    std::size_t hole = home(key_hash(key));
    while ((slots_[hole] & ~hash_bits_) != stored) {
        if (slots_[hole] == 0) return;
        hole = next(hole);
    }
    slots_[hole] = 0;
    --size_;
    for (std::size_t i = next(hole); slots_[i] != 0; i = next(i)) {
        const std::size_t want = home(key_hash(key_of((slots_[i] & ~hash_bits_) - 1)));
        // Movable when its home is not within (hole, i], cyclically.
        const bool stays = hole <= i ? (want > hole && want <= i) : (want > hole || want <= i);
        if (stays) continue;
        slots_[hole] = slots_[i];
        slots_[i] = 0;
        hole = i;
    }
}

template <class KeyOf>
void ShortListing::IdTable::grow(const KeyOf& key_of) {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(8, old.size() * 2), 0);
    for (const std::uint32_t slot : old) {
        if (slot == 0) continue;
        std::size_t i = home(key_hash(key_of((slot & ~hash_bits_) - 1)));
        while (slots_[i] != 0) i = next(i);
        slots_[i] = slot;
    }
}

// Entries -------------------------------------------------------------------

ShortListing::ShortListing(HostNames names) {
    take(std::move(names));
    name_all();
}

void ShortListing::take(HostNames names) {
    names_ = std::move(names.names_);
    records_ = std::move(names.records_);
    order_.resize(records_.size());
    std::iota(order_.begin(), order_.end(), Id{0});
    sort_order();
}

ShortListing::ShortListing(std::vector<std::string> host_names)
    : ShortListing(as_files(std::move(host_names))) {}

ShortListing::ShortListing(std::vector<std::pair<std::string, HostKind>> entries)
    : ShortListing(as_names(std::move(entries))) {}

std::string ShortListing::dos(Id id) const {
    return std::string(std::string_view(dos_key(id)));
}

ShortListing::DosKey::DosKey(std::string_view text)
    : size_(static_cast<std::uint8_t>(std::min(text.size(), sizeof chars_))) {
    std::copy_n(text.begin(), size_, chars_);
}

ShortListing::DosKey ShortListing::dos_key(Id id) const {
    char text[12];
    const std::string_view name = host(id);
    switch (naming(id)) {
        case Naming::kUpperHost: {
            const std::string_view upper = name.substr(0, sizeof text);
            upper_into(upper, text);
            return DosKey(std::string_view(text, upper.size()));
        }
        case Naming::kAlias:
            return DosKey(
                std::string_view(text, alias_of(alias_basis(name), name, alias_variant(id), text)));
        case Naming::kDirect:
            return DosKey(std::string_view(text, direct_name_into(name, text)));
        case Naming::kNone:
            break;
    }
    return DosKey({});
}

bool ShortListing::has_dos_name(Id id, std::string_view dos_name) const {
    if (naming(id) == Naming::kUpperHost) return is_upper_of(dos_name, host(id));
    return std::string_view(dos_key(id)) == dos_name;
}

bool ShortListing::key_is_dos(Id id) const {
    // Plain ASCII upper-cases alike in both: the common case needs no copy.
    if (naming(id) == Naming::kUpperHost && is_ascii(host(id))) return true;
    return host_name_key(host(id)) == std::string_view(dos_key(id));
}

int ShortListing::alias_variant(Id id) const {
    if (records_[id].variant != kVariantApart) return records_[id].variant;
    const auto at = std::lower_bound(variants_.begin(), variants_.end(), std::pair<Id, int>(id, 0));
    return at != variants_.end() && at->first == id ? at->second : 0;
}

void ShortListing::set_kind(Id id, HostKind kind) {
    Record& r = records_[id];
    r.flags = static_cast<std::uint8_t>((r.flags & ~kKindBits) | static_cast<std::uint8_t>(kind));
}

std::size_t ShortListing::next_listed(std::size_t at) const {
    while (at < order_.size() && gone(order_[at])) ++at;
    return at;
}

std::size_t ShortListing::position(std::string_view host_name) const {
    return static_cast<std::size_t>(
        std::lower_bound(order_.begin(), order_.end(), host_name,
                         [this](Id id, std::string_view name) { return host(id) < name; }) -
        order_.begin());
}

std::optional<std::size_t> ShortListing::place_of(std::string_view host_name) const {
    const std::size_t at = position(host_name);
    if (at == order_.size() || host(order_[at]) != host_name || gone(order_[at]))
        return std::nullopt;
    return at;
}

ShortListing::Id ShortListing::find_any(std::string_view host_name) const {
    const std::size_t at = position(host_name);
    return at < order_.size() && host(order_[at]) == host_name ? order_[at] : IdTable::kNone;
}

ShortListing::Id ShortListing::add_record(std::string_view host_name, HostKind kind) {
    records_.push_back(HostNames::record(names_, host_name, kind));
    return static_cast<Id>(records_.size() - 1);
}

void ShortListing::sort_order() {
    std::sort(order_.begin(), order_.end(), [this](Id a, Id b) { return host(a) < host(b); });
    order_.erase(std::unique(order_.begin(), order_.end(),
                             [this](Id a, Id b) { return host(a) == host(b); }),
                 order_.end());
    listed_ = 0;
    for (Id id : order_) listed_ += gone(id) ? 0 : 1;
}

ShortListing::Id ShortListing::holder(std::string_view dos_name) const {
    if (dos_name.size() > 12) return IdTable::kNone;
    return by_dos_.find(dos_name, [&](Id id) { return has_dos_name(id, dos_name); });
}

void ShortListing::index_host(Id id) {
    // A host name whose key is its DOS name is found by that already, and a
    // plain ASCII one by first_twin.
    if (!hosts_indexed_ || gone(id) || !named(id) || (records_[id].flags & kHostIndexed) != 0)
        return;
    if (is_ascii(host(id)) || key_is_dos(id)) return;
    records_[id].flags |= kHostIndexed;
    by_host_upper_.insert(id, host_name_key(host(id)),
                          [this](Id other) { return host_name_key(host(other)); });
}

void ShortListing::unindex_host(Id id) {
    if ((records_[id].flags & kHostIndexed) == 0) return;
    by_host_upper_.erase(id, host_name_key(host(id)),
                         [this](Id other) { return host_name_key(host(other)); });
    records_[id].flags &= static_cast<std::uint8_t>(~kHostIndexed);
}

void ShortListing::set_dos(Id id, std::string_view name, int variant) {
    const Naming how = variant >= 0                  ? Naming::kAlias
                       : is_upper_of(name, host(id)) ? Naming::kUpperHost
                                                     : Naming::kDirect;
    Record& r = records_[id];
    r.flags = static_cast<std::uint8_t>((r.flags & ~kNamingBits) | static_cast<std::uint8_t>(how));
    const int kept = how == Naming::kAlias ? variant : 0;
    // A variant past what a record holds is kept apart (rare: real names
    // have taken all the alias's earlier variants).
    const auto at = std::lower_bound(variants_.begin(), variants_.end(), std::pair<Id, int>(id, 0));
    const bool apart = at != variants_.end() && at->first == id;
    if (kept < kVariantApart) {
        r.variant = static_cast<std::uint8_t>(kept);
        if (apart) variants_.erase(at);
    } else {
        r.variant = kVariantApart;
        if (apart) {
            at->second = kept;
        } else {
            variants_.insert(at, {id, kept});
        }
    }
}

void ShortListing::give(Id id, std::string_view name, int variant) {
    const auto dos_of = [this](Id other) { return dos_key(other); };
    if (const Id held = holder(name); held != IdTable::kNone) {
        by_dos_.erase(held, name, dos_of);
        if (held != id) ++names_taken_;
    }
    if (named(id)) {
        const DosKey was = dos_key(id);
        if (holder(was) == id) by_dos_.erase(id, was, dos_of);
    }
    unindex_host(id);
    set_dos(id, name, variant);
    by_dos_.insert(id, name, dos_of);
    index_host(id);
}

std::pair<std::string, int> ShortListing::claimable_alias(std::string_view host_name,
                                                          int variant) const {
    const AliasBasis basis = alias_basis(host_name);
    char text[12];
    for (;; ++variant) {
        const std::string_view alias(text, alias_of(basis, host_name, variant, text));
        const Id held = holder(alias);
        if (held == IdTable::kNone || (is_alias(held) && host_name < host(held)))
            return {std::string(alias), variant};
    }
}

void ShortListing::settle(Id id, int variant) {
    // Each entry moved on takes a name from one after it in byte order, so
    // the chain ends; it ends at once unless aliases collide.
    for (Id next = id; next != IdTable::kNone;) {
        auto [alias, taken] = claimable_alias(host(next), variant);
        const Id current = next;
        next = holder(alias);
        if (next != IdTable::kNone) variant = alias_variant(next) + 1;
        give(current, alias, taken);
    }
}

void ShortListing::name_all() {
    hosts_indexed_ = false;
    by_dos_.clear(order_.size(), records_.size());
    by_host_upper_.clear(0, 0);
    variants_.clear();
    for (Record& r : records_) {
        r.variant = 0;
        r.flags &= static_cast<std::uint8_t>(~(kNamingBits | kHostIndexed));
    }
    const auto dos_of = [this](Id other) { return dos_key(other); };
    // Direct names first: the first claim in byte order wins but for one
    // already in upper case. Aliases then, also in byte order, so no alias
    // is ever taken from an entry named before. While direct names are
    // given no entry has a name to give back: each is set without give's
    // look-ups.
    for (Id id : order_) {
        char text[12];
        const std::string_view direct(text, direct_name_into(host(id), text));
        if (direct.empty()) continue;
        if (const Id loser = holder(direct); loser != IdTable::kNone) {
            if (host(id) != direct) continue;
            by_dos_.erase(loser, direct, dos_of);
            records_[loser].flags &= static_cast<std::uint8_t>(~kNamingBits);
        }
        set_dos(id, direct, -1);
        by_dos_.insert(id, direct, dos_of);
    }
    for (Id id : order_) {
        if (!named(id)) settle(id, 0);
    }
    hosts_indexed_ = true;
    std::size_t unmatched = 0;
    for (Id id : order_) {
        if (!gone(id) && !is_ascii(host(id)) && !key_is_dos(id)) ++unmatched;
    }
    by_host_upper_.clear(unmatched, records_.size());
    for (Id id : order_) index_host(id);
}

void ShortListing::place(Id id) {
    if (auto direct = direct_name(host(id))) {
        const Id held = holder(*direct);
        if (held == IdTable::kNone) {
            give(id, *direct, -1);
            return;
        }
        // A real name always takes the place of an alias.
        if (is_alias(held)) {
            const int held_variant = alias_variant(held);
            give(id, *direct, -1);
            settle(held, held_variant + 1);
            return;
        }
        if (wins_direct(host(id), host(held), *direct)) {
            give(id, *direct, -1);
            settle(held, 0);
            return;
        }
    }
    settle(id, 0);
}

std::optional<ShortEntry> ShortListing::find(std::string_view component) const {
    // Most components are plain ASCII 8.3 names: upper-cased in place.
    char text[12];
    std::string long_key;
    std::string_view key;
    if (component.size() <= sizeof text && is_ascii(component)) {
        upper_into(component, text);
        key = std::string_view(text, component.size());
    } else {
        long_key = cp437_upper(component);
        key = long_key;
    }
    const Id held = holder(key);
    if (held != IdTable::kNone && !gone(held))
        return ShortEntry{std::string(host(held)), std::string(key), kind(held)};
    // A plain ASCII host name's key is the name in ASCII upper case. When
    // that key is a valid 8.3 name it is also the name's direct name, which
    // then some entry holds, listed or gone: with no holder, no such name.
    Id first = IdTable::kNone;
    if (is_ascii(key) && (held != IdTable::kNone || !is_own_direct_name(key)))
        first = first_twin(key);
    by_host_upper_.each(
        key, [&](Id id) { return host_name_key(host(id)) == key; },
        [&](Id id) {
            if (first == IdTable::kNone || host(id) < host(first)) first = id;
            return true;
        });
    if (first == IdTable::kNone) return std::nullopt;
    return entry(first);
}

std::optional<ShortEntry> ShortListing::listed_entry(Id id) const {
    if (id == IdTable::kNone || gone(id)) return std::nullopt;
    return entry(id);
}

std::optional<ShortEntry> ShortListing::find_host(std::string_view host_name) const {
    return listed_entry(find_any(host_name));
}

std::optional<ShortEntry> ShortListing::find_host_folded(std::string_view host_name) const {
    const Id id = first_twin(host_name);
    if (id == IdTable::kNone) return std::nullopt;
    return entry(id);
}

// Twins lie apart in byte order ("Ab" < "B" < "aB"), but those that share
// their first bytes lie together: a range of names in byte order shares what
// its first and last name share, and splits at the next byte into a range
// per spelling of the name's next character (nearly always one, or none).
ShortListing::Id ShortListing::first_twin(std::string_view name) const {
    struct Range {
        std::size_t from;
        std::size_t to;
        std::size_t at;  // its names begin with a spelling of name[0, at)
    };
    constexpr std::size_t kPending = 16;
    constexpr std::size_t kFew = 2;
    Id best = IdTable::kNone;
    const auto consider = [&](Id id) {
        if (!gone(id) && ascii_same_ignoring_case(host(id), name) &&
            (best == IdTable::kNone || host(id) < host(best)))
            best = id;
    };
    Range pending[kPending];
    std::size_t count = 0;
    if (!order_.empty()) pending[count++] = {0, order_.size(), 0};
    while (count > 0) {
        const Range range = pending[--count];
        if (range.to - range.from <= kFew) {
            for (std::size_t k = range.from; k < range.to; ++k) consider(order_[k]);
            continue;
        }
        const std::string_view first = host(order_[range.from]);
        const std::string_view last = host(order_[range.to - 1]);
        const std::size_t shared = std::min({first.size(), last.size(), name.size()});
        std::size_t at = range.at;
        while (at < shared && first[at] == last[at] &&
               ascii_upper(first[at]) == ascii_upper(name[at]))
            ++at;
        // All the range spells this byte otherwise than the name.
        if (at < shared && first[at] == last[at]) continue;
        // The first name is the shortest: the name itself, if there.
        if (at == name.size()) {
            consider(order_[range.from]);
            continue;
        }
        // Within the range the byte at `at` ascends (-1: the name ends there).
        const auto byte = [&](std::size_t k) {
            const std::string_view h = host(order_[k]);
            return at < h.size() ? static_cast<int>(static_cast<unsigned char>(h[at])) : -1;
        };
        const int upper = static_cast<unsigned char>(ascii_upper(name[at]));
        const int lower = upper >= 'A' && upper <= 'Z' ? upper - 'A' + 'a' : upper;
        const int low = byte(range.from);
        const int high = byte(range.to - 1);
        const int spellings[] = {upper, lower};
        for (std::size_t s = 0; s < (lower == upper ? 1U : 2U); ++s) {
            const int want = spellings[s];
            if (want < low || want > high) continue;
            std::size_t from = range.from;
            for (std::size_t left = range.to - from; left > 0;) {
                const std::size_t half = left / 2;
                if (byte(from + half) < want) {
                    from += half + 1;
                    left -= half + 1;
                } else {
                    left = half;
                }
            }
            std::size_t to = from;
            for (std::size_t left = range.to - from; left > 0;) {
                const std::size_t half = left / 2;
                if (byte(to + half) == want) {
                    to += half + 1;
                    left -= half + 1;
                } else {
                    left = half;
                }
            }
            if (from == to) continue;
            if (count == kPending) {
                // Very many twins of the name's start: every name is looked at.
                best = IdTable::kNone;
                for (const Id id : order_) consider(id);
                return best;
            }
            pending[count++] = {from, to, at + 1};
        }
    }
    return best;
}

std::optional<ShortEntry> ShortListing::find_dos(std::string_view dos_name) const {
    const Id id = holder(dos_name);
    if (id == IdTable::kNone || gone(id)) return std::nullopt;
    // Its DOS name is the one asked for: not made again.
    return ShortEntry{std::string(host(id)), std::string(dos_name), kind(id)};
}

std::string ShortListing::name_for(const std::string& host_name) const {
    if (const Id id = find_any(host_name); id != IdTable::kNone) return dos(id);
    if (auto direct = direct_name(host_name)) {
        const Id held = holder(*direct);
        if (held == IdTable::kNone || is_alias(held) || wins_direct(host_name, host(held), *direct))
            return *direct;
    }
    return claimable_alias(host_name, 0).first;
}

ShortEntry ShortListing::insert(const std::string& host_name, HostKind kind) {
    const std::size_t at = position(host_name);
    if (at < order_.size() && host(order_[at]) == host_name) {
        const Id id = order_[at];
        set_kind(id, kind);
        // Back again: the name it left with is still its own.
        if (gone(id)) {
            records_[id].flags &= static_cast<std::uint8_t>(~kGone);
            ++listed_;
            index_host(id);
        }
        return entry(id);
    }
    const Id id = add_record(host_name, kind);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), id);
    ++listed_;
    place(id);
    index_host(id);
    return entry(id);
}

void ShortListing::erase(std::string_view host_name) {
    const Id id = find_any(host_name);
    if (id == IdTable::kNone || gone(id)) return;
    unindex_host(id);
    // It stays in order and in the names table, as gone.
    records_[id].flags |= kGone;
    --listed_;
}

ShortListing ShortListing::refreshed(HostNames names) const {
    ShortListing fresh;
    fresh.take(std::move(names));
    // Names that left stay reserved: they are named as gone entries.
    const std::size_t read = fresh.order_.size();
    for (Id id : order_) {
        // Only among the names read: the gone ones are added unsorted.
        const auto read_end = fresh.order_.begin() + static_cast<std::ptrdiff_t>(read);
        const auto at = std::lower_bound(
            fresh.order_.begin(), read_end, host(id),
            [&fresh](Id other, std::string_view name) { return fresh.host(other) < name; });
        if (at != read_end && fresh.host(*at) == host(id)) continue;
        const Id was = fresh.add_record(host(id), kind(id));
        fresh.records_[was].flags |= kGone;
        fresh.order_.push_back(was);
    }
    if (fresh.order_.size() != read) fresh.sort_order();
    fresh.name_all();
    return fresh;
}

ShortListing ShortListing::refreshed(std::vector<std::pair<std::string, HostKind>> entries) const {
    return refreshed(as_names(std::move(entries)));
}

}  // namespace zefra::platform
