// DOS attributes, dates and times of host files. Read-only is the owner's
// write permission; hidden, system and archive live in the extended
// attribute user.DOSATTRIB as Samba keeps it, so a Samba share of the same
// tree shows the same bits. With the bits goes what the file was when they
// were written, so a change made on the host since reads as the archive bit.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/result.h"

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
// The attribute value of an entry read by name in a directory held open,
// kept to make the attribute byte of later (a look taken ahead).
struct AttrValue {
    long got = -1;  // as getxattrat returned it
    char bytes[256];
};
// Reads it; false where the kernel cannot read by name (the caller reads
// by path instead).
bool read_attr_value_at(int dir_fd, const char* host_name, AttrValue& value);
// The attribute byte from such a value and the entry's stat.
std::uint8_t attributes_from(const AttrValue& value, std::string_view host_name,
                             const struct stat& st);

// Sets read-only through the permission bits (files only: a directory stays
// writable, as DOS lets files be made in a read-only directory) and the
// other bits through the xattr. A file system without xattrs keeps only
// read-only; that is not an error.
Status write_attributes(const std::string& host_path, const struct stat& st, std::uint8_t attr);
// The same on an open file.
Status write_attributes(int fd, const struct stat& st, std::uint8_t attr);
// Sets the archive bit after a write, where an xattr records the bits.
void mark_archive(int fd);

// What user.DOSATTRIB holds. Samba's layout: the bits as "0x%x" text and a
// NUL, then (from its version 1 on) a 16-bit version, the same number again
// as the union's level, and that version's structure, little-endian, each
// field at its own alignment (4 at most). Older tools wrote the text alone.
// The program writes version 3, whose size and change time (valid flags
// 0x04 and 0x20) hold the file's size and modification time as the bits
// were written, followed by a tail of its own: "ZFR1" and the permission
// bits (32 bits). Samba reads the bits and the creation time of version 3
// and passes over the rest.
struct DosAttrib {
    std::uint8_t bits = 0;  // hidden, system, archive (and read-only, directory as stored)
    // The file when the bits were written.
    struct Stamp {
        std::uint64_t size = 0;
        std::uint64_t modified = 0;         // NT time: 100 ns steps since 1601
        std::optional<std::uint32_t> mode;  // permission bits (07777), from the tail
    };
    std::optional<Stamp> stamp;
    // Samba's creation time (NT time), kept when the bits are written again.
    std::optional<std::uint64_t> created;
};

// Reads any of Samba's forms, versions 1 to 5 or the text alone; nothing
// when the value is neither.
std::optional<DosAttrib> parse_dosattrib(std::string_view value);
// Version 3 with the stamp (when given) and the creation time (when kept).
std::string dosattrib_value(const DosAttrib& attrib);
// The stamp of a file as `st` shows it.
DosAttrib::Stamp stamp_of(const struct stat& st);
// Whether the file changed since the stamp: its data (size, modification
// time) or, where the tail was stored, its permissions. The change time
// cannot tell: writing the xattr itself moves it, to a time not known
// before the write.
bool changed_since(const DosAttrib::Stamp& stamp, const struct stat& st);

struct DosStamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};
// Local time (TZ), rounded to DOS's two seconds, held within 1980..2107.
DosStamp dos_stamp(std::time_t seconds);

// dos_stamp remembering its recent answers: files listed or written
// together mostly share a few times, and working out local time is not
// cheap.
class StampMemo {
  public:
    DosStamp operator()(std::time_t seconds) {
        Slot& slot = slots_[static_cast<std::size_t>(seconds) % slots_.size()];
        if (!slot.known || slot.seconds != seconds) slot = {seconds, dos_stamp(seconds), true};
        return slot.stamp;
    }

  private:
    struct Slot {
        std::time_t seconds = 0;
        DosStamp stamp;
        bool known = false;
    };
    std::array<Slot, 16> slots_{};
};
// The host time of a DOS date and time, local time.
std::time_t host_time(std::uint16_t date, std::uint16_t time);

}  // namespace zefra::platform
