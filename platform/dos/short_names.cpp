#include "platform/dos/short_names.h"

#include <algorithm>
#include <functional>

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

// The name a host entry may show directly, if any: its exact code page 437
// form upper-cased, when that is a valid 8.3 name that no device masks.
std::optional<std::string> direct_name(const std::string& host_name) {
    auto cp = utf8_to_cp437_exact(host_name);
    if (!cp) return std::nullopt;
    auto name = valid_dos_name(*cp);
    if (!name || is_device_name(*name)) return std::nullopt;
    return name;
}

// Whether `host_name` wins the direct name `dos_name` from `holder`, which
// folds to the same: an entry already in upper case wins, else the first in
// byte order.
bool wins_direct(std::string_view host_name, std::string_view holder, std::string_view dos_name) {
    return host_name == dos_name || (holder != dos_name && host_name < holder);
}

// Characters of an alias: valid DOS characters upper-cased, others '_'.
std::string alias_chars(std::string_view cp437, std::size_t limit) {
    std::string out;
    for (char ch : cp437) {
        if (out.size() == limit) break;
        const unsigned char c = cp437_upper(static_cast<unsigned char>(ch));
        if (c == ' ' || c == '.') continue;
        out += is_dos_name_char(c) ? static_cast<char>(c) : '_';
    }
    return out;
}

// What an alias keeps of the host name: the first characters before the last
// dot (leading dots ignored) and the first three after it.
struct AliasBasis {
    std::string prefix;
    std::string ext;
};

AliasBasis alias_basis(const std::string& host_name) {
    const std::string cp = utf8_to_cp437(host_name);
    const std::size_t first = cp.find_first_not_of('.');
    std::string_view body =
        first == std::string::npos ? std::string_view{} : std::string_view(cp).substr(first);
    const std::size_t dot = body.rfind('.');
    AliasBasis basis;
    basis.prefix = alias_chars(body.substr(0, dot), kPrefixShapes);
    if (dot != std::string_view::npos) basis.ext = alias_chars(body.substr(dot + 1), 3);
    if (basis.prefix.empty()) basis.prefix.push_back('_');
    return basis;
}

std::string alias_of(const AliasBasis& basis, const std::string& host_name, int variant) {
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
    std::string alias = basis.prefix.substr(0, static_cast<std::size_t>(kPrefixShapes - shape));
    alias += '~';
    std::string tail(digits, '0');
    for (std::size_t i = digits; i-- > 0; value /= kDigits.size())
        tail[i] = kDigits[value % kDigits.size()];
    alias += tail;
    if (!basis.ext.empty()) alias += "." + basis.ext;
    return alias;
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

bool is_upper_of(std::string_view dos, std::string_view host) {
    if (dos.size() != host.size()) return false;
    for (std::size_t i = 0; i < dos.size(); ++i)
        if (dos[i] != ascii_upper(host[i])) return false;
    return true;
}

}  // namespace

std::string host_name_key(std::string_view host_name) {
    std::string key = utf8_to_cp437(host_name);
    cp437_upper_in_place(key);
    return key;
}

void HostNames::add(std::string_view name, HostKind kind) {
    bytes_.append(name);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    kinds_.push_back(kind);
}

// The table ---------------------------------------------------------------

// Linear probing keeps the table a plain array of ids; it grows at 70% full,
// where a miss still ends within a few slots.
void ShortListing::IdTable::clear(std::size_t expected) {
    slots_.assign(std::max<std::size_t>(8, expected + expected / 2 + 1), kNone);
    size_ = 0;
}

std::size_t ShortListing::IdTable::home(std::string_view key) const {
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * slots_.size()) >> 64);
}

template <class KeyOf>
ShortListing::Id ShortListing::IdTable::find(std::string_view key, const KeyOf& key_of) const {
    if (slots_.empty()) return kNone;
    for (std::size_t i = home(key);; i = i + 1 == slots_.size() ? 0 : i + 1) {
        if (slots_[i] == kNone) return kNone;
        if (std::string_view(key_of(slots_[i])) == key) return slots_[i];
    }
}

template <class KeyOf, class Visit>
void ShortListing::IdTable::each(std::string_view key, const KeyOf& key_of,
                                 const Visit& visit) const {
    if (slots_.empty()) return;
    for (std::size_t i = home(key);; i = i + 1 == slots_.size() ? 0 : i + 1) {
        if (slots_[i] == kNone) return;
        if (std::string_view(key_of(slots_[i])) == key) visit(slots_[i]);
    }
}

template <class KeyOf>
void ShortListing::IdTable::insert(Id id, const KeyOf& key_of) {
    if ((size_ + 1) * 10 > slots_.size() * 7) grow(key_of);
    std::size_t i = home(key_of(id));
    while (slots_[i] != kNone) i = i + 1 == slots_.size() ? 0 : i + 1;
    slots_[i] = id;
    ++size_;
}

// Backward shift: the ids after the freed slot that may move nearer their
// home move up, so no search ever stops early at a hole.
template <class KeyOf>
void ShortListing::IdTable::erase(Id id, const KeyOf& key_of) {
    if (slots_.empty()) return;
    const std::size_t n = slots_.size();
    std::size_t hole = home(key_of(id));
    while (slots_[hole] != id) {
        if (slots_[hole] == kNone) return;
        hole = hole + 1 == n ? 0 : hole + 1;
    }
    slots_[hole] = kNone;
    --size_;
    for (std::size_t i = hole + 1 == n ? 0 : hole + 1; slots_[i] != kNone;
         i = i + 1 == n ? 0 : i + 1) {
        const std::size_t want = home(key_of(slots_[i]));
        // Movable when its home is not within (hole, i], cyclically.
        const bool stays = hole <= i ? (want > hole && want <= i) : (want > hole || want <= i);
        if (stays) continue;
        slots_[hole] = slots_[i];
        slots_[i] = kNone;
        hole = i;
    }
}

template <class KeyOf>
void ShortListing::IdTable::grow(const KeyOf& key_of) {
    std::vector<Id> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(8, old.size() * 2), kNone);
    for (Id id : old) {
        if (id == kNone) continue;
        std::size_t i = home(key_of(id));
        while (slots_[i] != kNone) i = i + 1 == slots_.size() ? 0 : i + 1;
        slots_[i] = id;
    }
}

// Entries -------------------------------------------------------------------

ShortListing::ShortListing(HostNames names) {
    take(std::move(names));
    name_all();
}

void ShortListing::take(HostNames names) {
    names_ = std::move(names.bytes_);
    records_.reserve(names.kinds_.size());
    order_.reserve(names.kinds_.size());
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < names.kinds_.size(); ++i) {
        Record r;
        r.name_at = at;
        r.name_size = static_cast<std::uint16_t>(names.ends_[i] - at);
        r.flags = static_cast<std::uint8_t>(names.kinds_[i]);
        at = names.ends_[i];
        order_.push_back(static_cast<Id>(records_.size()));
        records_.push_back(r);
    }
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
    const Record& r = records_[id];
    if ((r.flags & kUpperHost) == 0)
        return DosKey(std::string_view(dos_names_).substr(r.dos_at, r.dos_size));
    char upper[12];
    const std::string_view name = host(id);
    const std::size_t size = std::min(name.size(), sizeof upper);
    for (std::size_t i = 0; i < size; ++i) upper[i] = ascii_upper(name[i]);
    return DosKey(std::string_view(upper, size));
}

bool ShortListing::key_is_dos(Id id) const {
    // Plain ASCII upper-cases alike in both: the common case needs no copy.
    if ((records_[id].flags & kUpperHost) != 0) {
        const std::string_view name = host(id);
        if (std::all_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return true;
    }
    return host_name_key(host(id)) == dos(id);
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

ShortListing::Id ShortListing::find_any(std::string_view host_name) const {
    const std::size_t at = position(host_name);
    return at < order_.size() && host(order_[at]) == host_name ? order_[at] : IdTable::kNone;
}

ShortListing::Id ShortListing::add_record(std::string_view host_name, HostKind kind) {
    Record r;
    r.name_at = static_cast<std::uint32_t>(names_.size());
    r.name_size = static_cast<std::uint16_t>(host_name.size());
    r.flags = static_cast<std::uint8_t>(kind);
    names_.append(host_name);
    records_.push_back(r);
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
    return by_dos_.find(dos_name, [this](Id id) { return dos_key(id); });
}

void ShortListing::index_host(Id id) {
    // A host name whose key is its DOS name is found by that already.
    if (!hosts_indexed_ || gone(id) || !named(id) || (records_[id].flags & kHostIndexed) != 0)
        return;
    if (key_is_dos(id)) return;
    records_[id].flags |= kHostIndexed;
    by_host_upper_.insert(id, [this](Id other) { return host_name_key(host(other)); });
}

void ShortListing::unindex_host(Id id) {
    if ((records_[id].flags & kHostIndexed) == 0) return;
    by_host_upper_.erase(id, [this](Id other) { return host_name_key(host(other)); });
    records_[id].flags &= static_cast<std::uint8_t>(~kHostIndexed);
}

void ShortListing::set_dos(Id id, const std::string& name, int variant) {
    Record& r = records_[id];
    if (variant >= 0) {
        r.flags |= kAlias;
    } else {
        r.flags &= static_cast<std::uint8_t>(~kAlias);
    }
    if (is_upper_of(name, host(id))) {
        r.flags |= kUpperHost;
    } else {
        // An alias moved on mostly keeps its length: written over in place.
        if ((r.flags & kUpperHost) != 0 || r.dos_size != name.size()) {
            r.dos_at = static_cast<std::uint32_t>(dos_names_.size());
            dos_names_.append(name);
        } else {
            dos_names_.replace(r.dos_at, name.size(), name);
        }
        r.flags &= static_cast<std::uint8_t>(~kUpperHost);
    }
    r.dos_size = static_cast<std::uint8_t>(name.size());
}

// Not kept with the entry: needed only when an alias is taken from it, and
// found again by making its aliases in turn.
int ShortListing::alias_variant(Id id) const {
    const std::string name(host(id));
    const std::string held = dos(id);
    const AliasBasis basis = alias_basis(name);
    int variant = 0;
    while (alias_of(basis, name, variant) != held) ++variant;
    return variant;
}

void ShortListing::give(Id id, const std::string& name, int variant) {
    const auto dos_of = [this](Id other) { return dos_key(other); };
    if (const Id held = holder(name); held != IdTable::kNone) by_dos_.erase(held, dos_of);
    if (named(id) && holder(dos_key(id)) == id) by_dos_.erase(id, dos_of);
    unindex_host(id);
    set_dos(id, name, variant);
    by_dos_.insert(id, dos_of);
    index_host(id);
}

std::pair<std::string, int> ShortListing::claimable_alias(std::string_view host_name,
                                                          int variant) const {
    const std::string name(host_name);
    const AliasBasis basis = alias_basis(name);
    for (;; ++variant) {
        std::string alias = alias_of(basis, name, variant);
        const Id held = holder(alias);
        if (held == IdTable::kNone || (is_alias(held) && host_name < host(held)))
            return {std::move(alias), variant};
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
    by_dos_.clear(order_.size());
    by_host_upper_.clear(0);
    dos_names_.clear();
    for (Record& r : records_) {
        r.dos_size = 0;
        r.flags &= static_cast<std::uint8_t>(~(kUpperHost | kHostIndexed));
    }
    const auto dos_of = [this](Id other) { return dos_key(other); };
    // Direct names first: the first claim in byte order wins but for one
    // already in upper case. Aliases then, also in byte order, so no alias
    // is ever taken from an entry named before.
    for (Id id : order_) {
        auto direct = direct_name(std::string(host(id)));
        if (!direct) continue;
        if (const Id loser = holder(*direct); loser != IdTable::kNone) {
            if (host(id) != *direct) continue;
            by_dos_.erase(loser, dos_of);
            records_[loser].dos_size = 0;
        }
        give(id, *direct, -1);
    }
    for (Id id : order_) {
        if (!named(id)) settle(id, 0);
    }
    hosts_indexed_ = true;
    std::size_t unmatched = 0;
    for (Id id : order_) {
        if (!gone(id) && !key_is_dos(id)) ++unmatched;
    }
    by_host_upper_.clear(unmatched);
    for (Id id : order_) index_host(id);
}

void ShortListing::place(Id id) {
    if (auto direct = direct_name(std::string(host(id)))) {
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
    const std::string key = cp437_upper(component);
    if (auto named_entry = find_dos(key)) return named_entry;
    Id first = IdTable::kNone;
    by_host_upper_.each(
        key, [this](Id id) { return host_name_key(host(id)); },
        [&](Id id) {
            if (first == IdTable::kNone || host(id) < host(first)) first = id;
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

// The look-up key folds every character code page 437 lacks to "?", so
// "日本.txt" and "中国.txt" share one: only ASCII case twins of the name
// are taken from the entries that share its key.
std::optional<ShortEntry> ShortListing::find_host_folded(std::string_view host_name) const {
    const std::string key = host_name_key(host_name);
    Id first = IdTable::kNone;
    const auto consider = [&](Id id) {
        if (ascii_same_ignoring_case(host(id), host_name) &&
            (first == IdTable::kNone || host(id) < host(first)))
            first = id;
    };
    // An entry whose host key is its DOS name is indexed by that alone.
    if (const Id named_id = holder(key);
        named_id != IdTable::kNone && !gone(named_id) && host_name_key(host(named_id)) == key)
        consider(named_id);
    by_host_upper_.each(
        key, [this](Id id) { return host_name_key(host(id)); }, consider);
    if (first == IdTable::kNone) return std::nullopt;
    return entry(first);
}

std::optional<ShortEntry> ShortListing::find_dos(std::string_view dos_name) const {
    return listed_entry(holder(dos_name));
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
