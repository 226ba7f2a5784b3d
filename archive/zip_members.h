// The ZIP directory reader of /IZ: one archive open at a time, its members
// handed out one by one with their names, DOS dates and times and sizes.
#pragma once

#include <cstddef>
#include <string>

#include "console/messages.h"
#include "platform/command/zip_directory.h"
#include "platform/dos/dos.h"

namespace zefra {

// Results of the reader's calls.
enum class ZipResult {
    kDone,
    kNoMore,  // no further member
    kFailed,  // message shown
};

class ZipMembers {
  public:
    ZipMembers(platform::Dos& dos, Console& console) : dos_(dos), console_(console) {}

    // Opens an archive, the one open before closed unread: kDone, or
    // kFailed after "QVZIPVU:  Open failed on %s".
    ZipResult open(const std::string& path);
    // The next member: kDone, kNoMore, or kFailed after "QVZIPVU: File read
    // error #2 on %s" where a member's name runs past the end.
    ZipResult next(platform::ZipMember& member);
    // kDone; the archive is forgotten.
    ZipResult close();

    bool is_open() const { return open_; }
    const std::string& path() const { return path_; }

  private:
    platform::Dos& dos_;
    Console& console_;
    bool open_ = false;
    std::string path_;
    platform::ZipListing listing_;
    std::size_t next_ = 0;
};

}  // namespace zefra
