#include "platform/dos/short_names.h"

#include <algorithm>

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

std::vector<std::pair<std::string, HostKind>> as_files(std::vector<std::string> names) {
    std::vector<std::pair<std::string, HostKind>> out;
    out.reserve(names.size());
    for (std::string& name : names) out.emplace_back(std::move(name), HostKind::kFile);
    return out;
}

}  // namespace

std::string host_name_key(std::string_view host_name) {
    std::string key = utf8_to_cp437(host_name);
    cp437_upper_in_place(key);
    return key;
}

ShortListing::ShortListing(std::vector<std::string> host_names)
    : ShortListing(as_files(std::move(host_names))) {}

ShortListing::ShortListing(std::vector<std::pair<std::string, HostKind>> entries) {
    for (auto& [name, kind] : entries) entries_.insert(ShortEntry{std::move(name), {}, kind});
    name_all();
}

ShortListing::ShortListing(const ShortListing& other)
    : entries_(other.entries_), gone_(other.gone_) {
    names_.reserve(other.names_.size());
    by_host_upper_.reserve(entries_.size());
    // The copies lie in the same order as the originals.
    for (const auto* sets : {&entries_, &gone_}) {
        const Entries& from = sets == &entries_ ? other.entries_ : other.gone_;
        auto original = from.begin();
        for (const ShortEntry& copy : *sets) {
            Holder holder = other.names_.at(original++->dos_name);
            holder.entry = &copy;
            names_.emplace(copy.dos_name, holder);
        }
    }
    for (const ShortEntry& entry : entries_) index_host(entry);
}

void ShortListing::index_host(const ShortEntry& entry) {
    // A host name that is its own DOS name is found by that already.
    if (entry.host_name != entry.dos_name)
        by_host_upper_.emplace(host_name_key(entry.host_name), &entry);
}

void ShortListing::unindex_host(const ShortEntry& entry) {
    const auto [from, to] = by_host_upper_.equal_range(host_name_key(entry.host_name));
    for (auto key = from; key != to; ++key) {
        if (key->second == &entry) {
            by_host_upper_.erase(key);
            return;
        }
    }
}

void ShortListing::give(const ShortEntry& entry, std::string name, int variant, bool gone) {
    names_.erase(name);
    if (auto own = names_.find(entry.dos_name); own != names_.end() && own->second.entry == &entry)
        names_.erase(own);
    entry.dos_name = std::move(name);
    names_.emplace(entry.dos_name, Holder{&entry, variant, gone});
}

std::pair<std::string, int> ShortListing::claimable_alias(const std::string& host_name,
                                                          int variant) const {
    const AliasBasis basis = alias_basis(host_name);
    for (;; ++variant) {
        std::string alias = alias_of(basis, host_name, variant);
        auto held = names_.find(alias);
        if (held == names_.end() ||
            (held->second.variant >= 0 && host_name < held->second.entry->host_name))
            return {std::move(alias), variant};
    }
}

void ShortListing::settle(const ShortEntry& entry, bool gone, int variant) {
    // Each entry moved on takes a name from one after it in byte order, so
    // the chain ends; it ends at once unless aliases collide.
    for (const ShortEntry* next = &entry; next != nullptr;) {
        auto [alias, taken] = claimable_alias(next->host_name, variant);
        const ShortEntry* current = next;
        const bool current_gone = gone;
        next = nullptr;
        if (auto held = names_.find(alias); held != names_.end()) {
            next = held->second.entry;
            gone = held->second.gone;
            variant = held->second.variant + 1;
        }
        give(*current, std::move(alias), taken, current_gone);
    }
}

void ShortListing::name_all() {
    names_.clear();
    by_host_upper_.clear();
    names_.reserve(entries_.size() + gone_.size());
    by_host_upper_.reserve(entries_.size());
    for (const auto* held : {&entries_, &gone_}) {
        for (const ShortEntry& entry : *held) entry.dos_name.clear();
    }
    // Both kinds of entry in byte order of their host names.
    const auto in_order = [this](const auto& visit) {
        auto listed = entries_.begin();
        auto gone = gone_.begin();
        while (listed != entries_.end() || gone != gone_.end()) {
            const bool is_gone = listed == entries_.end() ||
                                 (gone != gone_.end() && gone->host_name < listed->host_name);
            visit(is_gone ? *gone++ : *listed++, is_gone);
        }
    };
    // Direct names first: the first claim in byte order wins but for one
    // already in upper case. Aliases then, also in byte order, so no alias
    // is ever taken from an entry named before.
    in_order([this](const ShortEntry& entry, bool is_gone) {
        auto direct = direct_name(entry.host_name);
        if (!direct) return;
        auto held = names_.find(*direct);
        if (held != names_.end()) {
            if (entry.host_name != *direct) return;
            const ShortEntry& loser = *held->second.entry;
            names_.erase(held);
            loser.dos_name.clear();
        }
        give(entry, std::move(*direct), -1, is_gone);
    });
    in_order([this](const ShortEntry& entry, bool is_gone) {
        if (entry.dos_name.empty()) settle(entry, is_gone, 0);
    });
    for (const ShortEntry& entry : entries_) index_host(entry);
}

void ShortListing::place(const ShortEntry& entry) {
    if (auto direct = direct_name(entry.host_name)) {
        auto held = names_.find(*direct);
        if (held == names_.end()) {
            give(entry, std::move(*direct), -1, false);
            return;
        }
        const Holder holder = held->second;
        // A real name always takes the place of an alias.
        if (holder.variant >= 0) {
            give(entry, std::move(*direct), -1, false);
            settle(*holder.entry, holder.gone, holder.variant + 1);
            return;
        }
        if (wins_direct(entry.host_name, holder.entry->host_name, *direct)) {
            give(entry, std::move(*direct), -1, false);
            settle(*holder.entry, holder.gone, 0);
            return;
        }
    }
    settle(entry, false, 0);
}

const ShortEntry* ShortListing::find(std::string_view component) const {
    const std::string key = cp437_upper(component);
    if (const ShortEntry* named = find_dos(key)) return named;
    const ShortEntry* first = nullptr;
    const auto [from, to] = by_host_upper_.equal_range(key);
    for (auto it = from; it != to; ++it) {
        if (first == nullptr || it->second->host_name < first->host_name) first = it->second;
    }
    return first;
}

const ShortEntry* ShortListing::find_host(std::string_view host_name) const {
    auto it = entries_.find(host_name);
    return it == entries_.end() ? nullptr : &*it;
}

// The look-up key folds every character code page 437 lacks to "?", so
// "日本.txt" and "中国.txt" share one: only ASCII case twins of the name
// are taken from the entries that share its key.
const ShortEntry* ShortListing::find_host_folded(std::string_view host_name) const {
    const std::string key = host_name_key(host_name);
    const ShortEntry* first = nullptr;
    const auto consider = [&](const ShortEntry* e) {
        if (ascii_same_ignoring_case(e->host_name, host_name) &&
            (first == nullptr || e->host_name < first->host_name))
            first = e;
    };
    // An entry whose host name is its DOS name is indexed by that alone.
    if (const ShortEntry* named = find_dos(key); named != nullptr && named->host_name == key)
        consider(named);
    const auto [from, to] = by_host_upper_.equal_range(key);
    for (auto it = from; it != to; ++it) consider(it->second);
    return first;
}

const ShortEntry* ShortListing::find_dos(std::string_view dos_name) const {
    auto it = names_.find(std::string(dos_name));
    return it == names_.end() || it->second.gone ? nullptr : it->second.entry;
}

std::string ShortListing::name_for(const std::string& host_name) const {
    if (const ShortEntry* listed = find_host(host_name)) return listed->dos_name;
    if (auto gone = gone_.find(host_name); gone != gone_.end()) return gone->dos_name;
    if (auto direct = direct_name(host_name)) {
        auto held = names_.find(*direct);
        if (held == names_.end() || held->second.variant >= 0 ||
            wins_direct(host_name, held->second.entry->host_name, *direct))
            return *direct;
    }
    return claimable_alias(host_name, 0).first;
}

const ShortEntry& ShortListing::insert(const std::string& host_name, HostKind kind) {
    if (const ShortEntry* old = find_host(host_name)) {
        old->kind = kind;
        return *old;
    }
    // Back again: the name it left with is still its own.
    if (auto gone = gone_.find(host_name); gone != gone_.end()) {
        const ShortEntry& entry = *entries_.insert(gone_.extract(gone)).position;
        entry.kind = kind;
        names_.at(entry.dos_name).gone = false;
        index_host(entry);
        return entry;
    }
    const ShortEntry& entry = *entries_.insert(ShortEntry{host_name, {}, kind}).first;
    place(entry);
    index_host(entry);
    return entry;
}

void ShortListing::erase(std::string_view host_name) {
    auto it = entries_.find(host_name);
    if (it == entries_.end()) return;
    unindex_host(*it);
    // The node moves as it is: the names index still points at it.
    const ShortEntry& entry = *gone_.insert(entries_.extract(it)).position;
    names_.at(entry.dos_name).gone = true;
}

ShortListing ShortListing::refreshed(std::vector<std::pair<std::string, HostKind>> entries) const {
    ShortListing fresh;
    for (auto& [name, kind] : entries) fresh.entries_.insert(ShortEntry{std::move(name), {}, kind});
    for (const auto* held : {&entries_, &gone_}) {
        for (const ShortEntry& entry : *held) {
            if (fresh.entries_.count(entry.host_name) == 0)
                fresh.gone_.insert(fresh.gone_.end(), ShortEntry{entry.host_name, {}, entry.kind});
        }
    }
    fresh.name_all();
    return fresh;
}

}  // namespace zefra::platform
