/*
 * Holds directories waiting for the tree scan: start gives the first, add stores each found one,
 * and next takes the smallest key from the ordered map.
 */
#include "select/dir_store.h"

#include "select/dos_path.h"

namespace zefra {

std::string DirStore::sort_key(const std::string& path) {
    std::string key = path;
    key += '\\';
    for (char& c : key) {
        if (c == '\\') c = '\x01';
    }
    return key;
}

std::string DirStore::start(char drive) {
    if (!start_dir_.empty()) {
        current_ = std::move(start_dir_);
        start_dir_.clear();
        add_backslash(current_);
    } else {
        current_ = dos_upper(std::string(1, drive)) + ":\\";
    }
    return current_;
}

bool DirStore::next(std::string& dir) {
    if (paths_.empty()) return false;
    auto first = paths_.begin();
    current_ = std::move(first->second);
    paths_.erase(first);
    dir = current_;
    return true;
}

void DirStore::add(const std::string& path) {
    paths_.emplace(std::make_pair(sort_key(path), arrivals_++), path);
}

}  // namespace zefra
