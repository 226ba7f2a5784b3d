// Host paths longer than the host's limit (PATH_MAX) in a form the system
// calls take. A tree may go deeper than any path the kernel will read whole;
// its files are then reached relative to their parent directory, opened a
// piece of the path at a time. A path within the limit passes as it is.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace zefra::platform {

// Where a host path's last component lies: `dir()` with `name()` for the
// *at calls, `path()` for calls that have no *at form (the xattr calls).
// Links on the way are followed as the kernel follows them in a whole
// path; whether the last component is followed is left to the call. Holds
// the parent open while it lives. A path within the limit is used where it
// stands, so it must outlive this.
class HostAt {
  public:
    explicit HostAt(const std::string& host_path);
    explicit HostAt(std::string&&) = delete;
    ~HostAt();
    HostAt(const HostAt&) = delete;
    HostAt& operator=(const HostAt&) = delete;

    // False when the parent could not be reached; errno then tells why.
    bool ok() const { return dir_ != -1; }
    // AT_FDCWD for a path within the limit, else the parent held open.
    int dir() const { return dir_; }
    const char* name() const { return name_; }
    // The whole path, or the leaf below the held parent through /proc.
    const char* path() const { return path_.empty() ? name_ : path_.c_str(); }
    // Whether the path is beyond the limit (the parent is held).
    bool held() const { return dir_ >= 0; }

  private:
    int dir_;
    const char* name_;  // the whole path, or leaf_
    std::string leaf_;  // only when held
    std::string path_;  // only when held
};

// open(2), stat(2) / lstat(2) (flags AT_SYMLINK_NOFOLLOW) on a host path of
// any length; interrupted calls are made again. As the calls: -1 and errno
// on failure.
int open_host_path(const std::string& host_path, int flags, mode_t mode = 0);
int stat_host_path(const std::string& host_path, struct stat& st, int flags = 0);
// rename(2) between host paths of any length; `flags` as renameat2 takes
// them (RENAME_NOREPLACE).
int rename_host_path(const std::string& from, const std::string& to, unsigned flags = 0);

}  // namespace zefra::platform
