// Trees deeper than the host's path limit, made, read and removed relative
// to open directories: no whole path of them can be handed to the kernel
// (nor to std::filesystem, which hands it whole).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

namespace zefra::test {

// A directory held open for the helpers below.
class OpenDir {
  public:
    OpenDir(int at, const std::string& name)
        : fd_(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    explicit OpenDir(const std::string& path) : OpenDir(AT_FDCWD, path) {}
    ~OpenDir() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenDir(const OpenDir&) = delete;
    OpenDir& operator=(const OpenDir&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Under `root`: `depth` directories, each inside the last, named by
// `dir_name(level)`, each holding one file named by `file_name(level)` with
// `content(level)`. Returns the length of the deepest file's path below
// `root`, or 0 when something could not be made.
template <typename DirName, typename FileName, typename Content>
std::size_t make_deep_tree(const std::string& root, int depth, DirName dir_name, FileName file_name,
                           Content content) {
    int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t length = 0;
    for (int level = 0; level < depth && at >= 0; ++level) {
        const std::string dir = dir_name(level);
        const int next = ::mkdirat(at, dir.c_str(), 0755) == 0
                             ? ::openat(at, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(at);
        at = next;
        if (at < 0) return 0;
        length += dir.size() + 1;
        const std::string file = file_name(level);
        const std::string text = content(level);
        const int fd = ::openat(at, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool written =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        if (!written) {
            ::close(at);
            return 0;
        }
        if (level + 1 == depth) length += file.size();
    }
    if (at >= 0) ::close(at);
    return length;
}

// Every regular file below the directory open as `dir` (relative path ->
// contents); links and other entries show as "<link>" and "<other>".
inline void read_tree_at(int dir, const std::string& prefix,
                         std::map<std::string, std::string>& out) {
    const int own = ::dup(dir);
    DIR* listing = own >= 0 ? ::fdopendir(own) : nullptr;
    if (listing == nullptr) {
        if (own >= 0) ::close(own);
        out[prefix + "<unreadable>"] = "";
        return;
    }
    while (const dirent* e = ::readdir(listing)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string path = prefix + name;
        if (S_ISDIR(st.st_mode)) {
            const OpenDir sub(dir, name);
            read_tree_at(sub.fd(), path + "/", out);
        } else if (S_ISREG(st.st_mode)) {
            std::string text;
            const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
            char buffer[4096];
            for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
                text.append(buffer, static_cast<std::size_t>(got));
            if (fd >= 0) ::close(fd);
            out[path] = text;
        } else {
            out[path] = S_ISLNK(st.st_mode) ? "<link>" : "<other>";
        }
    }
    ::closedir(listing);
}

inline std::map<std::string, std::string> read_tree(const std::string& root) {
    std::map<std::string, std::string> out;
    const OpenDir dir(root);
    if (dir.fd() >= 0) read_tree_at(dir.fd(), "", out);
    return out;
}

// Removes everything below the directory open as `dir`.
inline void empty_tree_at(int dir) {
    const int own = ::dup(dir);
    DIR* listing = own >= 0 ? ::fdopendir(own) : nullptr;
    if (listing == nullptr) {
        if (own >= 0) ::close(own);
        return;
    }
    while (const dirent* e = ::readdir(listing)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (::unlinkat(dir, name.c_str(), 0) == 0) continue;
        {
            const OpenDir sub(dir, name);
            if (sub.fd() >= 0) empty_tree_at(sub.fd());
        }
        ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(listing);
}

// Removes a tree of any depth; the clean-up std::filesystem cannot make.
inline void remove_deep_tree(const std::string& root) {
    {
        const OpenDir dir(root);
        if (dir.fd() >= 0) empty_tree_at(dir.fd());
    }
    ::rmdir(root.c_str());
}

}  // namespace zefra::test
