/*
 * Maps a host file's state to a DOS attribute byte and back, and converts host times to DOS dates
 * and times. Reading starts from the stat's mode (directory, read-only). It then either takes
 * hidden, system and archive from the user.DOSATTRIB text or, where there is none, falls back to
 * the dot-name and archive defaults. Writing splits the byte the other way: read-only goes into
 * the permission bits and the rest into the xattr text.
 */
#include "platform/host_attrs.h"

#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos.h"
#include "platform/host_errors.h"

namespace zefra::platform {
namespace {

constexpr const char* kXattr = "user.DOSATTRIB";
// Only these three bits are taken from the xattr when reading; read-only and directory always come
// from the mode, even though stored_text writes them into the text too.
constexpr std::uint8_t kXattrBits = kAttrHidden | kAttrSystem | kAttrArchive;

// A read that failed or found an empty value counts as no xattr, so the caller falls back to the
// defaults.
std::optional<std::uint8_t> xattr_bits(ssize_t got, const char* buffer) {
    if (got <= 0) return std::nullopt;
    return parse_dosattrib(std::string_view(buffer, static_cast<std::size_t>(got)));
}

std::string dosattrib_text(std::uint8_t attr) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%x", attr);
    return text;
}

}  // namespace

// Takes at most eight hex digits after the prefix, stops at the first other character and keeps
// the low byte: "0x22" gives 0x22, "0x1ff" gives 0xff, and "0x" or "0xg" gives nothing.
std::optional<std::uint8_t> parse_dosattrib(std::string_view value) {
    if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X'))
        return std::nullopt;
    unsigned bits = 0;
    std::size_t i = 2;
    for (; i < value.size() && i < 10; ++i) {
        const char c = value[i];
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

namespace {

// What the xattr (or its absence) makes of the bits DOS keeps there.
std::uint8_t with_xattr(std::uint8_t attr, ssize_t got, const char* buffer,
                        std::string_view host_name, bool dir) {
    // With an xattr, its bits replace the defaults entirely: a file whose text lacks archive stays
    // without it.
    if (auto bits = xattr_bits(got, buffer)) return attr | (*bits & kXattrBits);
    // With no xattr, a dot name counts as hidden and every non-directory as archived.
    if (!host_name.empty() && host_name.front() == '.') attr |= kAttrHidden;
    if (!dir) attr |= kAttrArchive;
    return attr;
}

std::uint8_t mode_bits(const struct stat& st) {
    const bool dir = S_ISDIR(st.st_mode);
    std::uint8_t attr = dir ? kAttrDirectory : 0;
    // Only the owner's write bit decides read-only; a directory never reports it.
    if (!dir && (st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
    return attr;
}

}  // namespace

std::uint8_t read_attributes(const std::string& host_path, std::string_view host_name,
                             const struct stat& st) {
    char buffer[256];
    const ssize_t got = ::getxattr(host_path.c_str(), kXattr, buffer, sizeof buffer);
    return with_xattr(mode_bits(st), got, buffer, host_name, S_ISDIR(st.st_mode));
}

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

std::uint8_t read_attributes_at(int dir_fd, const std::string& host_path,
                                const std::string& host_name, const struct stat& st,
                                bool& by_name) {
    // by_name is the caller's own flag, so once it is cleared every later entry goes straight to
    // the full path.
    if (!by_name || dir_fd < 0) return read_attributes(host_path, host_name, st);
    // The kernel's own argument block for the *xattrat calls.
    struct {
        std::uint64_t value;
        std::uint32_t size;
        std::uint32_t flags;
    } args{};
    char buffer[256];
    // The kernel writes the value into buffer and returns its length, as getxattr would.
    args.value = reinterpret_cast<std::uintptr_t>(buffer);
    args.size = sizeof buffer;
    const long got =
        ::syscall(SYS_getxattrat, dir_fd, host_name.c_str(), 0, kXattr, &args, sizeof args);
    // Only these errors mean the call itself is unavailable; any other failure, such as an entry
    // with no xattr, goes through with_xattr as absent.
    if (got < 0 && (errno == ENOSYS || errno == EINVAL || errno == EPERM)) {
        by_name = false;  // an older kernel (or a filter that refuses it)
        return read_attributes(host_path, host_name, st);
    }
    return with_xattr(mode_bits(st), static_cast<ssize_t>(got), buffer, host_name,
                      S_ISDIR(st.st_mode));
}

namespace {

// The mode bits for `attr`, and the xattr text.
mode_t mode_for(const struct stat& st, std::uint8_t attr) {
    mode_t mode = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode)) return mode;
    // Setting read-only clears every write bit, but clearing it restores only the owner's: 0644
    // becomes 0444, and 0444 becomes 0644.
    if (attr & kAttrReadOnly) return mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    return mode | S_IWUSR;
}

std::string stored_text(const struct stat& st, std::uint8_t attr) {
    const bool dir = S_ISDIR(st.st_mode);
    // The text carries read-only and the directory bit along with the three xattr bits, though
    // reading takes back only the three.
    return dosattrib_text((attr & (kXattrBits | kAttrReadOnly)) | (dir ? kAttrDirectory : 0));
}

}  // namespace

Status write_attributes(const std::string& host_path, const struct stat& st, std::uint8_t attr) {
    const mode_t mode = mode_for(st, attr);
    // chmod runs only when the mode changes, so changing the xattr bits alone needs no permission
    // change.
    if (mode != (st.st_mode & 07777) && ::chmod(host_path.c_str(), mode) != 0)
        return dos_error_from_errno(errno);
    const std::string text = stored_text(st, attr);
    // A failed xattr write is ignored unless the file system is read-only, leaving only the
    // permission change in place.
    if (::setxattr(host_path.c_str(), kXattr, text.data(), text.size(), 0) != 0) {
        if (errno == EROFS) return kWriteProtected;
    }
    return {};
}

Status write_attributes(int fd, const struct stat& st, std::uint8_t attr) {
    const mode_t mode = mode_for(st, attr);
    if (mode != (st.st_mode & 07777) && ::fchmod(fd, mode) != 0) return dos_error_from_errno(errno);
    const std::string text = stored_text(st, attr);
    if (::fsetxattr(fd, kXattr, text.data(), text.size(), 0) != 0) {
        if (errno == EROFS) return kWriteProtected;
    }
    return {};
}

void mark_archive(int fd) {
    char buffer[256];
    const ssize_t got = ::fgetxattr(fd, kXattr, buffer, sizeof buffer);
    auto bits = xattr_bits(got, buffer);
    // Without an existing xattr there is nothing to update, and the defaults already report files
    // as archived; with archive already set the write is skipped.
    if (!bits || (*bits & kAttrArchive)) return;
    const std::string text = dosattrib_text(*bits | kAttrArchive);
    ::fsetxattr(fd, kXattr, text.data(), text.size(), 0);
}

DosStamp dos_stamp(std::time_t seconds) {
    // An odd second is rounded up because DOS keeps halved seconds: 13:45:31 becomes 13:45:32,
    // stored as (13<<11)|(45<<5)|16 = 28080.
    seconds += seconds & 1;
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    const int year = tm.tm_year + 1900;
    // Earlier years clamp to 1980-01-01 00:00:00, later ones to 2107-12-31 23:59:58.
    if (year < 1980) return {(0 << 9) | (1 << 5) | 1, 0};
    if (year > 2107) return {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
    DosStamp stamp;
    // Year from 1980 in bits 9-15, month 1-12 in bits 5-8, day in bits 0-4: 2024-03-15 gives
    // (44<<9)|(3<<5)|15 = 22639.
    stamp.date =
        static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    stamp.time =
        static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return stamp;
}

std::time_t host_time(std::uint16_t date, std::uint16_t time) {
    std::tm tm{};
    // Undoes dos_stamp's packing: date 22639 gives tm_year 124, tm_mon 2 and tm_mday 15.
    tm.tm_year = (date >> 9) + 80;
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    // -1 lets mktime decide from the local rules whether daylight saving applies.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace zefra::platform
