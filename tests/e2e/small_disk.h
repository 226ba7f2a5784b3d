// A small file system of its own (tmpfs) for tests that fill a disk. Needs
// the right to mount; tests skip when the machine does not give it.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace zefra::test {

class SmallDisk {
  public:
    SmallDisk(const std::filesystem::path& dir, const std::string& size) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        const std::string options = "size=" + size;
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

}  // namespace zefra::test
