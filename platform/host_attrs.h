// DOS attributes, dates and times of host files. Read-only is the owner's
// write permission; hidden, system and archive live in the extended
// attribute user.DOSATTRIB as Samba keeps it ("0x22"), so a Samba share of
// the same tree shows the same bits.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace zefra::platform {

// The attribute byte of a host entry; `st` is its stat (links followed),
// `host_name` its name (for the dot rule where there is no xattr).
std::uint8_t read_attributes(const std::string& host_path, std::string_view host_name,
                             const struct stat& st);

// The same for an entry of a directory held open (`dir_fd`), its xattr read
// by name there where the kernel can (getxattrat, Linux 6.13); `by_name`
// is cleared the first time it cannot, and the full path is used.
std::uint8_t read_attributes_at(int dir_fd, const std::string& host_path,
                                const std::string& host_name, const struct stat& st, bool& by_name);
// Sets read-only through the permission bits (files only: a directory stays
// writable, as DOS lets files be made in a read-only directory) and the
// other bits through the xattr. A file system without xattrs keeps only
// read-only; that is not an error.
Status write_attributes(const std::string& host_path, const struct stat& st, std::uint8_t attr);
// The same on an open file.
Status write_attributes(int fd, const struct stat& st, std::uint8_t attr);
// Sets the archive bit after a write, where an xattr records the bits.
void mark_archive(int fd);

// Parses Samba's text form: "0x" and hex digits, whatever follows.
std::optional<std::uint8_t> parse_dosattrib(std::string_view value);

struct DosStamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};
// Local time (TZ), rounded to DOS's two seconds, held within 1980..2107.
DosStamp dos_stamp(std::time_t seconds);

// dos_stamp remembering its last answer: files listed or written together
// mostly share their times, and working out local time is not cheap.
class StampMemo {
  public:
    DosStamp operator()(std::time_t seconds) {
        if (!known_ || seconds != seconds_) {
            stamp_ = dos_stamp(seconds);
            seconds_ = seconds;
            known_ = true;
        }
        return stamp_;
    }

  private:
    bool known_ = false;
    std::time_t seconds_ = 0;
    DosStamp stamp_;
};
// The host time of a DOS date and time, local time.
std::time_t host_time(std::uint16_t date, std::uint16_t time);

}  // namespace zefra::platform
