// The directory name store of the tree scan: directories still to be visited,
// always handed out smallest key first. The key is the path with a '\'
// appended and every '\' turned into 01h, so a directory's subtree comes
// right after it and before its next sibling (C:\A, C:\A\X, C:\AB, C:\B).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zefra {

class DirStore {
  public:
    // Start of a tree: hands out the start directory when one is set (with a
    // '\' added; it is then forgotten), else the root of `drive` ("C:\").
    std::string start(char drive);
    // Takes the smallest stored path into `dir`; false when the store is empty.
    bool next(std::string& dir);
    // Forgets every stored path.
    void discard() { paths_.clear(); }
    // Stores a directory path; a path equal to stored ones goes after them.
    // Running out of memory throws std::bad_alloc.
    void add(const std::string& path);

    // The directory a tree starts from instead of the drive's root, used once.
    void set_start_directory(std::string dir) { start_dir_ = std::move(dir); }

    // The path most recently handed out by start or next.
    const std::string& current() const { return current_; }
    bool empty() const { return paths_.empty(); }
    std::size_t size() const { return paths_.size(); }

    // The sort key of a path, exposed for its tests.
    static std::string sort_key(const std::string& path);

  private:
    // Key plus arrival number: equal keys keep their arrival order.
    std::map<std::pair<std::string, std::uint64_t>, std::string> paths_;
    std::uint64_t arrivals_ = 0;
    std::string start_dir_;
    std::string current_;
};

}  // namespace zefra
