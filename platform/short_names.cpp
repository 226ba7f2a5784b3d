/*
 * Builds and keeps the 8.3 names of one host directory. add_named names each batch of entries,
 * direct names before aliases, and index records each entry in two hash maps whose keys and values
 * point into the nodes of the entries_ set. Those nodes stay put while the entry lives, so each
 * insertion is indexed and erase clears both maps before it drops the node. find and
 * find_host_folded answer case-insensitive look-ups, and name_for previews a name without listing
 * it. refreshed carries the names of surviving entries into a new listing before naming the
 * newcomers.
 */
#include "platform/short_names.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/dos_names.h"

namespace zefra::platform {
namespace {

// The name a host entry may show directly, if any: its exact code page 437
// form upper-cased, when that is a valid 8.3 name that no device masks.
std::optional<std::string> direct_name(const std::string& host_name) {
    // A host name with no exact code page 437 form never shows directly, so add_named and name_for
    // give it an alias.
    auto cp = utf8_to_cp437_exact(host_name);
    if (!cp) return std::nullopt;
    auto name = valid_dos_name(*cp);
    if (!name || is_device_name(*name)) return std::nullopt;
    return name;
}

// Characters of an alias: valid DOS characters upper-cased, others '_'.
std::string alias_chars(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        const unsigned char c = cp437_upper(static_cast<unsigned char>(ch));
        // Spaces and dots are dropped, not replaced: "my file" gives "MYFILE".
        if (c == ' ' || c == '.') continue;
        out += is_dos_name_char(c) ? static_cast<char>(c) : '_';
    }
    return out;
}

// The VFAT-style basis of an alias: base from the characters before the last
// dot (leading dots ignored), extension from those after it.
std::pair<std::string, std::string> alias_basis(const std::string& host_name) {
    const std::string cp = utf8_to_cp437(host_name);
    // Leading dots are skipped, so ".bashrc" has base "BASHRC" and no extension; a name of dots
    // alone leaves an empty body and base "_".
    const std::size_t first = cp.find_first_not_of('.');
    std::string_view body =
        first == std::string::npos ? std::string_view{} : std::string_view(cp).substr(first);
    const std::size_t dot = body.rfind('.');
    std::string base = alias_chars(body.substr(0, dot));
    std::string ext = dot == std::string_view::npos ? "" : alias_chars(body.substr(dot + 1));
    if (base.empty()) base = "_";
    // The base is not cut here: first_free_alias shortens it to leave room for its ~N tail.
    if (ext.size() > 3) ext.resize(3);
    return {base, ext};
}

template <typename Used>
std::string first_free_alias(const std::string& host_name, const Used& used) {
    const auto [base, ext] = alias_basis(host_name);
    for (int n = 1;; ++n) {
        const std::string tail = "~" + std::to_string(n);
        // The base is cut so base and tail fit in eight characters: for "my file.html", n = 1
        // gives "MYFILE~1.HTM" and n = 10 gives "MYFIL~10.HTM"; n counts up from 1 until used
        // reports the name free.
        std::string alias = base.substr(0, 8 - tail.size()) + tail;
        if (!ext.empty()) alias += "." + ext;
        if (!used(alias)) return alias;
    }
}

std::vector<std::pair<std::string, HostKind>> as_files(std::vector<std::string> names) {
    std::vector<std::pair<std::string, HostKind>> out;
    out.reserve(names.size());
    for (std::string& name : names) out.emplace_back(std::move(name), HostKind::kFile);
    return out;
}

}  // namespace

std::string host_name_key(std::string_view host_name) {
    // find compares these keys with cp437_upper of a code page 437 component, so both sides must
    // be upper-cased the same way.
    std::string key = utf8_to_cp437(host_name);
    cp437_upper_in_place(key);
    return key;
}

ShortListing::ShortListing(std::vector<std::string> host_names)
    : ShortListing(as_files(std::move(host_names))) {}

ShortListing::ShortListing(std::vector<std::pair<std::string, HostKind>> entries) {
    add_named(std::move(entries));
}

// The copied set has new nodes, so the indexes are rebuilt from them rather than copied: copied
// maps would point into, and key by views of, the other listing's nodes.
ShortListing::ShortListing(const ShortListing& other) : entries_(other.entries_) {
    by_dos_.reserve(entries_.size());
    by_host_upper_.reserve(entries_.size());
    for (const ShortEntry& entry : entries_) index(entry);
}

void ShortListing::index(const ShortEntry& entry) {
    // by_dos_ keys are views of the node's own dos_name, valid while the node lives.
    by_dos_.emplace(entry.dos_name, &entry);
    // A host name that is its own DOS name is found by that already.
    if (entry.host_name != entry.dos_name)
        by_host_upper_.emplace(host_name_key(entry.host_name), &entry);
}

void ShortListing::add_named(std::vector<std::pair<std::string, HostKind>> pending) {
    // Sorting puts host names in byte order, so the same batch always gets the same names and
    // aliases whatever order it arrives in.
    std::sort(pending.begin(), pending.end());
    by_dos_.reserve(by_dos_.size() + pending.size());
    by_host_upper_.reserve(by_host_upper_.size() + pending.size());
    const auto used = [&](const std::string& name) { return by_dos_.count(name) != 0; };
    const auto add = [&](std::pair<std::string, HostKind>& entry, std::string name) {
        // insert leaves the size unchanged for a host name already listed; such a duplicate is not
        // indexed and the name proposed for it is dropped.
        const std::size_t before = entries_.size();
        auto it = entries_.insert(
            entries_.end(), ShortEntry{std::move(entry.first), std::move(name), entry.second});
        if (entries_.size() != before) index(*it);
    };

    // Direct names first: an entry already in upper case wins its name, then
    // the others in byte order; a later clash gets an alias. An entry is
    // listed as soon as it is named, so the names after it see its name taken.
    std::vector<std::optional<std::string>> wanted(pending.size());
    std::vector<bool> named(pending.size(), false);
    // Pass 0 names only entries whose host name already is its direct name, pass 1 the others that
    // have one: "README.TXT" keeps that name and "readme.txt" gets "README~1.TXT" below, whatever
    // their sort order.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (pass == 0) wanted[i] = direct_name(pending[i].first);
            if (!wanted[i] || named[i]) continue;
            const bool exact = *wanted[i] == pending[i].first;
            // used catches a name taken earlier in this batch as well as one already listed.
            if (exact != (pass == 0) || used(*wanted[i])) continue;
            named[i] = true;
            add(pending[i], std::move(*wanted[i]));
        }
    }
    // What is left, whether its direct name was taken or it has none, gets an alias in byte order,
    // each seeing the aliases given before it.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (!named[i]) add(pending[i], first_free_alias(pending[i].first, used));
    }
}

const ShortEntry* ShortListing::find(std::string_view component) const {
    // A DOS name wins over host names that fold to the same key; among those, the smallest in byte
    // order answers, found by scanning because the multimap keeps no order.
    const std::string key = cp437_upper(component);
    if (auto it = by_dos_.find(key); it != by_dos_.end()) return it->second;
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

const ShortEntry* ShortListing::find_host_folded(std::string_view host_name) const {
    const std::string key = host_name_key(host_name);
    const ShortEntry* first = nullptr;
    // An entry whose host name is its DOS name is indexed by that alone.
    if (auto it = by_dos_.find(key); it != by_dos_.end() && it->second->host_name == key)
        first = it->second;
    const auto [from, to] = by_host_upper_.equal_range(key);
    for (auto it = from; it != to; ++it) {
        if (first == nullptr || it->second->host_name < first->host_name) first = it->second;
    }
    return first;
}

const ShortEntry* ShortListing::find_dos(std::string_view dos_name) const {
    // No upper-casing here: a lower-case name finds nothing.
    auto it = by_dos_.find(dos_name);
    return it == by_dos_.end() ? nullptr : it->second;
}

std::string ShortListing::name_for(const std::string& host_name) const {
    // Same rule as for one pending entry of add_named, but against the names listed now, so the
    // answer holds only until the listing changes.
    if (auto direct = direct_name(host_name); direct && by_dos_.count(*direct) == 0) return *direct;
    return first_free_alias(host_name,
                            [&](const std::string& name) { return by_dos_.count(name) != 0; });
}

const ShortEntry& ShortListing::insert(const std::string& host_name, HostKind kind) {
    // kind is mutable, so an entry already listed has its kind updated in place and keeps its
    // name.
    if (const ShortEntry* old = find_host(host_name)) {
        old->kind = kind;
        return *old;
    }
    add_named({{host_name, kind}});
    // The node add_named inserted does not move, so the reference stays valid until the entry is
    // erased.
    return *find_host(host_name);
}

void ShortListing::erase(std::string_view host_name) {
    auto it = entries_.find(host_name);
    if (it == entries_.end()) return;
    const ShortEntry* entry = &*it;
    // Both indexes are cleared before the node goes, since by_dos_ keys view its dos_name.
    by_dos_.erase(entry->dos_name);
    // Several entries may share the folded key, so only the pair pointing at this entry is
    // removed; an entry whose host name is its DOS name has none.
    const auto [from, to] = by_host_upper_.equal_range(host_name_key(host_name));
    for (auto key = from; key != to; ++key) {
        if (key->second == entry) {
            by_host_upper_.erase(key);
            break;
        }
    }
    entries_.erase(it);
}

ShortListing ShortListing::refreshed(std::vector<std::pair<std::string, HostKind>> entries) const {
    ShortListing fresh;
    std::vector<std::pair<std::string, HostKind>> newcomers;
    // Survivors are placed with their old DOS names before add_named runs, so newcomers are named
    // around them; a host name repeated in entries is listed once.
    for (auto& [name, kind] : entries) {
        if (const ShortEntry* old = find_host(name)) {
            auto [it, added] =
                fresh.entries_.insert(ShortEntry{std::move(name), old->dos_name, kind});
            if (added) fresh.index(*it);
        } else {
            newcomers.emplace_back(std::move(name), kind);
        }
    }
    fresh.add_named(std::move(newcomers));
    return fresh;
}

}  // namespace zefra::platform
