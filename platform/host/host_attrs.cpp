#include "platform/host/host_attrs.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/host/host_errors.h"
#include "platform/host/long_paths.h"

namespace zefra::platform {
namespace {

constexpr const char* kXattr = "user.DOSATTRIB";
constexpr std::uint8_t kXattrBits = kAttrHidden | kAttrSystem | kAttrArchive;
// Samba reads its value into a buffer of this size.
constexpr std::size_t kValueSize = sizeof AttrValue::bytes;

// Samba's valid flags of versions 3 to 5.
enum : std::uint32_t {
    kValidAttrib = 0x01,
    kValidSize = 0x04,
    kValidCreateTime = 0x10,
    kValidChangeTime = 0x20,
};
// The permission bits ride in the allocation size, which Samba neither
// keeps valid nor reads, under a mark of ours in its upper half: a value
// longer than 56 bytes no longer fits in an ext4 inode, and every file
// would take a block of its own for it.
constexpr std::uint64_t kModeMark = 0x5A465231;  // "ZFR1"
// Seconds from 1601 (NT time's start) to 1970.
constexpr std::uint64_t kNtEpochSeconds = 11644473600;

std::optional<std::uint8_t> parse_hex(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    unsigned bits = 0;
    std::size_t i = 2;
    for (; i < text.size() && i < 10; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        bits = bits * 16 + static_cast<unsigned>(digit);
    }
    if (i == 2) return std::nullopt;
    return static_cast<std::uint8_t>(bits & 0xFF);
}

// Little-endian fields of a value, each read only where it lies wholly
// inside; a short value reads as nothing.
class Fields {
  public:
    explicit Fields(std::string_view data) : data_(data) {}
    std::optional<std::uint64_t> at(std::size_t offset, std::size_t width) const {
        if (offset > data_.size() || data_.size() - offset < width) return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = width; i-- > 0;)
            v = (v << 8) | static_cast<unsigned char>(data_[offset + i]);
        return v;
    }
    std::size_t size() const { return data_.size(); }
    std::string_view view(std::size_t offset, std::size_t width) const {
        return offset <= data_.size() ? data_.substr(offset, width) : std::string_view();
    }

  private:
    std::string_view data_;
};

constexpr std::size_t align(std::size_t offset, std::size_t to) {
    return (offset + to - 1) / to * to;
}

// Where each version's structure keeps the bits and the creation time, and
// the valid flags (none in versions 1 and 2).
struct Layout {
    std::size_t attrib, created, size;
    bool flags;
};
std::optional<Layout> layout_of(std::uint64_t version) {
    switch (version) {
        case 1:
            return Layout{0, 24, 40, false};
        case 2:
            return Layout{4, 0, 8, false};  // its creation time is not read
        case 3:
            return Layout{4, 28, 44, true};
        case 4:
            return Layout{4, 16, 24, true};
        case 5:
            return Layout{4, 8, 16, true};
        default:
            return std::nullopt;
    }
}

// The structure after the text; false when it is not one of Samba's.
bool parse_structure(const Fields& f, std::size_t text_end, DosAttrib& out) {
    const std::size_t at_version = align(text_end, 2);
    const auto version = f.at(at_version, 2);
    const auto level = f.at(at_version + 2, 2);
    if (!version || !level || *version != *level) return false;
    const auto layout = layout_of(*version);
    if (!layout) return false;
    const std::size_t base = align(at_version + 4, 4);
    if (f.size() < base + layout->size) return false;
    const std::uint64_t valid = layout->flags ? *f.at(base, 4) : 0;
    out.bits = static_cast<std::uint8_t>(*f.at(base + layout->attrib, 4) & 0xFF);
    const std::uint64_t created = *version == 2 ? 0 : *f.at(base + layout->created, 8);
    if (created != 0 && (!layout->flags || (valid & kValidCreateTime))) out.created = created;
    if (*version != 3 ||
        (valid & (kValidSize | kValidChangeTime)) != (kValidSize | kValidChangeTime))
        return true;
    DosAttrib::Stamp stamp;
    stamp.size = *f.at(base + 12, 8);
    stamp.modified = *f.at(base + 36, 8);
    const std::uint64_t allocation = *f.at(base + 20, 8);
    if ((allocation >> 32) == kModeMark) stamp.mode = static_cast<std::uint32_t>(allocation);
    out.stamp = stamp;
    return true;
}

void put(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t nt_time(const timespec& t) {
    // Unsigned arithmetic: a time before 1601 wraps rather than overflows,
    // and the value is only ever compared with one made the same way.
    return (static_cast<std::uint64_t>(t.tv_sec) + kNtEpochSeconds) * 10000000u +
           static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

std::optional<DosAttrib> xattr_value(ssize_t got, const char* buffer) {
    if (got <= 0) return std::nullopt;
    return parse_dosattrib(std::string_view(buffer, static_cast<std::size_t>(got)));
}

}  // namespace

std::optional<DosAttrib> parse_dosattrib(std::string_view value) {
    const std::size_t nul = value.find('\0');
    const auto text = parse_hex(value.substr(0, nul));
    DosAttrib attrib;
    if (nul != std::string_view::npos && nul + 1 < value.size() &&
        parse_structure(Fields(value), nul + 1, attrib))
        return attrib;
    // The text alone, or a structure this cannot read: the text's bits.
    if (!text) return std::nullopt;
    attrib.bits = *text;
    return attrib;
}

std::string dosattrib_value(const DosAttrib& attrib) {
    // Every file the program makes gets one: no formatting, one allocation.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    out += "0x";
    if (attrib.bits >= 0x10) out += kHex[attrib.bits >> 4];
    out += kHex[attrib.bits & 0x0F];
    out += '\0';
    out.resize(align(out.size(), 2), '\0');
    put(out, 3, 2);  // version
    put(out, 3, 2);  // the union's level
    out.resize(align(out.size(), 4), '\0');
    std::uint32_t valid = kValidAttrib;
    if (attrib.stamp) valid |= kValidSize | kValidChangeTime;
    if (attrib.created) valid |= kValidCreateTime;
    put(out, valid, 4);
    put(out, attrib.bits, 4);
    put(out, 0, 4);  // no OS/2 extended attributes
    put(out, attrib.stamp ? attrib.stamp->size : 0, 8);
    const bool mode = attrib.stamp && attrib.stamp->mode;
    put(out, mode ? kModeMark << 32 | *attrib.stamp->mode : 0, 8);
    put(out, attrib.created.value_or(0), 8);
    put(out, attrib.stamp ? attrib.stamp->modified : 0, 8);
    return out;
}

DosAttrib::Stamp stamp_of(const struct stat& st) {
    DosAttrib::Stamp stamp;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modified = nt_time(st.st_mtim);
    stamp.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    return stamp;
}

bool changed_since(const DosAttrib::Stamp& stamp, const struct stat& st) {
    if (stamp.size != static_cast<std::uint64_t>(st.st_size) ||
        stamp.modified != nt_time(st.st_mtim))
        return true;
    return stamp.mode && *stamp.mode != static_cast<std::uint32_t>(st.st_mode & 07777);
}

namespace {

// What the xattr (or its absence) makes of the bits DOS keeps there. Stored
// bits without the archive bit gain it when the file changed since.
std::uint8_t with_xattr(std::uint8_t attr, ssize_t got, const char* buffer,
                        std::string_view host_name, const struct stat& st) {
    const bool dir = S_ISDIR(st.st_mode);
    if (auto stored = xattr_value(got, buffer)) {
        std::uint8_t bits = stored->bits & kXattrBits;
        if (!dir && (bits & kAttrArchive) == 0 && stored->stamp &&
            changed_since(*stored->stamp, st))
            bits |= kAttrArchive;
        return attr | bits;
    }
    if (!host_name.empty() && host_name.front() == '.') attr |= kAttrHidden;
    if (!dir) attr |= kAttrArchive;
    return attr;
}

std::uint8_t mode_bits(const struct stat& st) {
    const bool dir = S_ISDIR(st.st_mode);
    std::uint8_t attr = dir ? kAttrDirectory : 0;
    if (!dir && (st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
    return attr;
}

}  // namespace

std::uint8_t read_attributes(const std::string& host_path, std::string_view host_name,
                             const struct stat& st) {
    char buffer[kValueSize];
    const HostAt at(host_path);
    const ssize_t got = at.ok() ? ::getxattr(at.path(), kXattr, buffer, sizeof buffer) : -1;
    return with_xattr(mode_bits(st), got, buffer, host_name, st);
}

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

bool read_attr_value_at(int dir_fd, const char* host_name, AttrValue& value) {
    // The kernel's own argument block for the *xattrat calls.
    struct {
        std::uint64_t value;
        std::uint32_t size;
        std::uint32_t flags;
    } args{};
    args.value = reinterpret_cast<std::uintptr_t>(value.bytes);
    args.size = sizeof value.bytes;
    value.got = ::syscall(SYS_getxattrat, dir_fd, host_name, 0, kXattr, &args, sizeof args);
    // An older kernel (or a filter that refuses it).
    return !(value.got < 0 && (errno == ENOSYS || errno == EINVAL || errno == EPERM));
}

std::uint8_t attributes_from(const AttrValue& value, std::string_view host_name,
                             const struct stat& st) {
    return with_xattr(mode_bits(st), static_cast<ssize_t>(value.got), value.bytes, host_name, st);
}

std::uint8_t read_attributes_at(int dir_fd, const std::string& host_path,
                                const std::string& host_name, const struct stat& st,
                                bool& by_name) {
    if (!by_name || dir_fd < 0) return read_attributes(host_path, host_name, st);
    AttrValue value;
    if (!read_attr_value_at(dir_fd, host_name.c_str(), value)) {
        by_name = false;
        return read_attributes(host_path, host_name, st);
    }
    return attributes_from(value, host_name, st);
}

namespace {

// The mode bits for `attr`.
mode_t mode_for(const struct stat& st, std::uint8_t attr) {
    mode_t mode = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode)) return mode;
    if (attr & kAttrReadOnly) return mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    return mode | S_IWUSR;
}

// The value for `attr` on a file that `st` shows with permissions `mode`
// (just set), keeping a creation time stored before.
std::string stored_value(const struct stat& st, mode_t mode, std::uint8_t attr,
                         std::optional<std::uint64_t> created) {
    const bool dir = S_ISDIR(st.st_mode);
    DosAttrib attrib;
    attrib.bits = (attr & (kXattrBits | kAttrReadOnly)) | (dir ? kAttrDirectory : 0);
    if (!dir) {
        attrib.stamp = stamp_of(st);
        attrib.stamp->mode = static_cast<std::uint32_t>(mode);
    }
    attrib.created = created;
    return dosattrib_value(attrib);
}

}  // namespace

Status write_attributes(const std::string& host_path, const struct stat& st, std::uint8_t attr) {
    const mode_t mode = mode_for(st, attr);
    const HostAt at(host_path);
    if (!at.ok()) return dos_error_from_errno(errno, kPathNotFound);
    if (mode != (st.st_mode & 07777) && ::fchmodat(at.dir(), at.name(), mode, 0) != 0)
        return dos_error_from_errno(errno);
    char buffer[kValueSize];
    const auto old = xattr_value(::getxattr(at.path(), kXattr, buffer, sizeof buffer), buffer);
    const std::string value = stored_value(st, mode, attr, old ? old->created : std::nullopt);
    if (::setxattr(at.path(), kXattr, value.data(), value.size(), 0) != 0) {
        if (errno == EROFS) return kWriteProtected;
    }
    return {};
}

Status write_attributes(int fd, const struct stat& st, std::uint8_t attr) {
    const mode_t mode = mode_for(st, attr);
    if (mode != (st.st_mode & 07777) && ::fchmod(fd, mode) != 0) return dos_error_from_errno(errno);
    const std::string value = stored_value(st, mode, attr, std::nullopt);
    if (::fsetxattr(fd, kXattr, value.data(), value.size(), 0) != 0) {
        if (errno == EROFS) return kWriteProtected;
    }
    return {};
}

void mark_archive(int fd) {
    char buffer[kValueSize];
    auto stored = xattr_value(::fgetxattr(fd, kXattr, buffer, sizeof buffer), buffer);
    if (!stored || (stored->bits & kAttrArchive)) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    stored->bits |= kAttrArchive;
    if (!S_ISDIR(st.st_mode)) stored->stamp = stamp_of(st);
    const std::string value = dosattrib_value(*stored);
    ::fsetxattr(fd, kXattr, value.data(), value.size(), 0);
}

DosStamp dos_stamp(std::time_t seconds) {
    seconds += seconds & 1;
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    const int year = tm.tm_year + 1900;
    if (year < 1980) return {(0 << 9) | (1 << 5) | 1, 0};
    if (year > 2107) return {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
    DosStamp stamp;
    stamp.date =
        static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    stamp.time =
        static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return stamp;
}

std::time_t host_time(std::uint16_t date, std::uint16_t time) {
    std::tm tm{};
    tm.tm_year = (date >> 9) + 80;
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace zefra::platform
