#include "platform/host/long_paths.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/posix_io.h"

namespace zefra::platform {
namespace {

// The longest path one call takes.
constexpr std::size_t kLongest = PATH_MAX - 1;

// Opens a directory whose path may be beyond the limit, one piece at a
// time, each piece within the limit and ending at a separator. Each piece
// is resolved as the kernel resolves a whole path: a link on the way is
// followed, as it would be anywhere but at the path's end. -1 and errno
// when a piece cannot be opened.
int open_long_directory(std::string_view dir) {
    int fd = AT_FDCWD;
    std::size_t start = 0;
    for (bool first = true; start < dir.size(); first = false) {
        // After the first piece a separator begins no new absolute path.
        if (!first)
            while (start < dir.size() && dir[start] == '/') ++start;
        std::string_view rest = dir.substr(start);
        if (rest.empty()) break;
        std::string_view piece = rest;
        if (rest.size() > kLongest) {
            const std::size_t cut = rest.rfind('/', kLongest);
            // A name longer than any path the kernel takes.
            if (cut == std::string_view::npos || cut == 0) {
                if (fd != AT_FDCWD) ::close(fd);
                errno = ENAMETOOLONG;
                return -1;
            }
            piece = rest.substr(0, cut);
        }
        const std::string text(piece);
        const int next = retry_interrupted(
            [&] { return ::openat(fd, text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
        const int err = errno;
        if (fd != AT_FDCWD) ::close(fd);
        if (next < 0) {
            errno = err;
            return -1;
        }
        fd = next;
        start += piece.size();
    }
    if (fd == AT_FDCWD) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return fd;
}

}  // namespace

HostAt::HostAt(const std::string& host_path) : dir_(AT_FDCWD), name_(host_path.c_str()) {
    if (host_path.size() <= kLongest) return;
    const std::size_t slash = host_path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        dir_ = -1;
        errno = ENAMETOOLONG;
        return;
    }
    leaf_ = host_path.substr(slash + 1);
    if (leaf_.empty()) leaf_ = ".";
    name_ = leaf_.c_str();
    dir_ = open_long_directory(std::string_view(host_path).substr(0, slash));
    if (dir_ >= 0) path_ = "/proc/self/fd/" + std::to_string(dir_) + "/" + leaf_;
}

HostAt::~HostAt() {
    if (dir_ >= 0) {
        const int saved = errno;  // callers read the errno of their own call
        ::close(dir_);
        errno = saved;
    }
}

int open_host_path(const std::string& host_path, int flags, mode_t mode) {
    // The common case takes the path as it is, without a copy.
    if (host_path.size() <= kLongest)
        return retry_interrupted([&] { return ::open(host_path.c_str(), flags, mode); });
    const HostAt at(host_path);
    if (!at.ok()) return -1;
    return retry_interrupted([&] { return ::openat(at.dir(), at.name(), flags, mode); });
}

int stat_host_path(const std::string& host_path, struct stat& st, int flags) {
    if (host_path.size() <= kLongest) return ::fstatat(AT_FDCWD, host_path.c_str(), &st, flags);
    const HostAt at(host_path);
    if (!at.ok()) return -1;
    return ::fstatat(at.dir(), at.name(), &st, flags);
}

int rename_host_path(const std::string& from, const std::string& to, unsigned flags) {
    const HostAt source(from);
    if (!source.ok()) return -1;
    const HostAt target(to);
    if (!target.ok()) return -1;
    if (flags == 0) return ::renameat(source.dir(), source.name(), target.dir(), target.name());
    return ::renameat2(source.dir(), source.name(), target.dir(), target.name(), flags);
}

}  // namespace zefra::platform
