#include "platform/short_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/dos_names.h"
#include "platform/host_errors.h"

namespace zefra::platform {
namespace {

// The name a host entry may show directly, if any: its exact code page 437
// form upper-cased, when that is a valid 8.3 name that no device masks.
std::optional<std::string> direct_name(const std::string& host_name) {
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
        if (c == ' ' || c == '.') continue;
        out += is_dos_name_char(c) ? static_cast<char>(c) : '_';
    }
    return out;
}

// The VFAT-style basis of an alias: base from the characters before the last
// dot (leading dots ignored), extension from those after it.
std::pair<std::string, std::string> alias_basis(const std::string& host_name) {
    const std::string cp = utf8_to_cp437(host_name);
    const std::size_t first = cp.find_first_not_of('.');
    std::string_view body =
        first == std::string::npos ? std::string_view{} : std::string_view(cp).substr(first);
    const std::size_t dot = body.rfind('.');
    std::string base = alias_chars(body.substr(0, dot));
    std::string ext = dot == std::string_view::npos ? "" : alias_chars(body.substr(dot + 1));
    if (base.empty()) base = "_";
    if (ext.size() > 3) ext.resize(3);
    return {base, ext};
}

}  // namespace

std::string host_name_key(std::string_view host_name) {
    return cp437_upper(utf8_to_cp437(host_name));
}

ShortListing::ShortListing(std::vector<std::string> host_names) {
    std::sort(host_names.begin(), host_names.end());
    entries_.reserve(host_names.size());
    for (std::string& name : host_names) entries_.push_back({std::move(name), {}});

    // Direct names first: an entry already in upper case wins its name, then
    // the others in byte order; a later clash gets an alias.
    std::unordered_set<std::string> used;
    std::vector<std::optional<std::string>> wanted(entries_.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (pass == 0) wanted[i] = direct_name(entries_[i].host_name);
            if (!wanted[i] || !entries_[i].dos_name.empty()) continue;
            const bool exact = *wanted[i] == entries_[i].host_name;
            if (exact != (pass == 0)) continue;
            if (used.insert(*wanted[i]).second) entries_[i].dos_name = *wanted[i];
        }
    }
    for (ShortEntry& entry : entries_) {
        if (!entry.dos_name.empty()) continue;
        const auto [base, ext] = alias_basis(entry.host_name);
        for (int n = 1;; ++n) {
            const std::string tail = "~" + std::to_string(n);
            std::string alias = base.substr(0, 8 - tail.size()) + tail;
            if (!ext.empty()) alias += "." + ext;
            if (used.insert(alias).second) {
                entry.dos_name = std::move(alias);
                break;
            }
        }
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        by_dos_.emplace(entries_[i].dos_name, i);
        by_host_upper_.emplace(host_name_key(entries_[i].host_name), i);
        by_host_.emplace(entries_[i].host_name, i);
    }
}

const ShortEntry* ShortListing::find(std::string_view component) const {
    const std::string key = cp437_upper(component);
    if (auto it = by_dos_.find(key); it != by_dos_.end()) return &entries_[it->second];
    if (auto it = by_host_upper_.find(key); it != by_host_upper_.end())
        return &entries_[it->second];
    return nullptr;
}

const ShortEntry* ShortListing::find_host(std::string_view host_name) const {
    auto it = by_host_.find(std::string(host_name));
    return it == by_host_.end() ? nullptr : &entries_[it->second];
}

Result<std::shared_ptr<const ShortListing>> ShortNameCache::listing(const std::string& host_dir) {
    struct stat st {};
    if (::stat(host_dir.c_str(), &st) != 0) return dos_error_from_errno(errno, kPathNotFound);
    if (!S_ISDIR(st.st_mode)) return kPathNotFound;
    const long long mtime_ns =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;

    auto found = slots_.find(host_dir);
    if (found != slots_.end()) {
        order_.remove(host_dir);
        order_.push_front(host_dir);
        const Slot& slot = found->second;
        if (slot.dev == st.st_dev && slot.ino == st.st_ino && slot.mtime_ns == mtime_ns)
            return slot.listing;
    }

    DIR* dir = ::opendir(host_dir.c_str());
    if (dir == nullptr) return dos_error_from_errno(errno, kPathNotFound);
    std::vector<std::string> names;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* ent = ::readdir(dir)) {
        const std::string_view name = ent->d_name;
        if (name == "." || name == "..") continue;
        if (ent->d_type == DT_LNK || ent->d_type == DT_UNKNOWN) {
            struct stat target {};
            if (::fstatat(dir_fd, ent->d_name, &target, 0) != 0) continue;
        }
        names.emplace_back(name);
    }
    ::closedir(dir);

    Slot slot{std::make_shared<const ShortListing>(std::move(names)), st.st_dev, st.st_ino,
              mtime_ns};
    if (found == slots_.end()) {
        order_.push_front(host_dir);
        if (order_.size() > kCapacity) {
            slots_.erase(order_.back());
            order_.pop_back();
        }
    }
    slots_[host_dir] = slot;
    return slot.listing;
}

void ShortNameCache::invalidate(const std::string& host_dir) {
    if (slots_.erase(host_dir) != 0) order_.remove(host_dir);
}

}  // namespace zefra::platform
