#include "platform/fat/image_media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix_io.h"

namespace zefra::platform {
namespace {

std::int64_t mtime_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool io_all(int fd, std::uint8_t* buffer, std::size_t size, off_t offset, bool writing, int& err) {
    if (writing) {
        if (pwrite_fully(fd, buffer, size, offset)) return true;
        err = errno;
        return false;
    }
    const ssize_t n = pread_fully(fd, buffer, size, offset);
    if (n == static_cast<ssize_t>(size)) return true;
    err = n < 0 ? errno : 0;
    return false;
}

// Writes every byte of the pieces, in one request where the host takes
// them whole.
bool write_all(int fd, std::span<const iovec> parts, off_t offset, int& err) {
    std::size_t total = 0;
    for (const iovec& part : parts) total += part.iov_len;
    ssize_t n = retry_interrupted([&] {
        return ::pwritev(fd, parts.data(),
                         static_cast<int>(std::min<std::size_t>(parts.size(), IOV_MAX)), offset);
    });
    if (n >= 0 && static_cast<std::size_t>(n) == total) return true;
    if (n <= 0) {
        err = n < 0 ? errno : EIO;
        return false;
    }
    // A short transfer: the rest piece by piece.
    std::vector<iovec> rest(parts.begin(), parts.end());
    std::size_t next = 0;
    auto done = static_cast<std::size_t>(n);
    for (;;) {
        offset += static_cast<off_t>(done);
        while (next < rest.size() && done >= rest[next].iov_len) done -= rest[next++].iov_len;
        if (next == rest.size()) return true;
        rest[next].iov_base = static_cast<char*>(rest[next].iov_base) + done;
        rest[next].iov_len -= done;
        const int count = static_cast<int>(std::min<std::size_t>(rest.size() - next, IOV_MAX));
        n = retry_interrupted([&] { return ::pwritev(fd, rest.data() + next, count, offset); });
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            return false;
        }
        done = static_cast<std::size_t>(n);
    }
}

// Two programs writing one image would each trust a FAT the other changes
// beneath it: the drive holds the image alone while it uses it (a reader of
// a write-protected one shares it with other readers). An open-file lock,
// which flock(2) users such as mtools never meet, so they can still look
// at the image while the program waits. False only when another holds it.
bool lock_image(int fd, bool writing) {
    struct flock lock {};
    lock.l_type = writing ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (retry_interrupted([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); }) == 0) return true;
    return errno != EAGAIN && errno != EACCES;
}

// A sidecar larger than this is read only this far: far more lines than
// any diskette has sectors.
constexpr std::size_t kSidecarLimit = 1 << 20;

// File data gathered before it goes out: a few dozen small files' worth.
constexpr std::size_t kHeldLimit = 32 * 1024;

std::string read_small_file(const std::string& path, std::size_t limit) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return text;
    char buffer[4096];
    while (text.size() < limit) {
        const ssize_t n = retry_interrupted([&] { return ::read(fd, buffer, sizeof buffer); });
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

std::string numbered_image_path(const std::string& pattern, int number) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t width = 0;
        const bool zero = j < pattern.size() && pattern[j] == '0';
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
            width = width * 10 + static_cast<std::size_t>(pattern[j++] - '0');
        if (j >= pattern.size() || pattern[j] != 'd') {
            out += pattern[i];  // not a field: kept as it stands
            continue;
        }
        std::string digits = std::to_string(number);
        if (digits.size() < width) digits.insert(0, width - digits.size(), zero ? '0' : ' ');
        out += digits;
        i = j;
    }
    return out;
}

ImageMedia::ImageMedia(const DriveConfig& config)
    : template_(config.host_path), numbered_(config.numbered), kind_kb_(config.image_kb) {
    path_ = numbered_ ? numbered_image_path(template_, number_) : template_;
}

ImageMedia::~ImageMedia() {
    close_image();
}

void ImageMedia::close_image() {
    // What was gathered belongs to the image it was written to.
    (void)flush();
    held_size_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Status ImageMedia::make_blank(const std::string& path) const {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? kOk : kNotReady;
    const bool sized = ::ftruncate(fd, static_cast<off_t>(kind_kb_) * 1024) == 0;
    ::close(fd);
    return sized ? kOk : kNotReady;
}

void ImageMedia::check() {
    // An image another program holds is looked at again each time: it may
    // have let it go.
    if (!changed_ && !in_use_elsewhere_) return;
    changed_ = false;
    // The first disk of a numbered series is a fresh diskette until written.
    if (numbered_ && !looked_) make_blank(path_);
    looked_ = true;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        if (state_ != MediaState::kNoDisk || fd_ >= 0) {
            close_image();
            state_ = MediaState::kNoDisk;
            ++generation_;
        }
        return;
    }
    // Our own writes since the last look explain a new modification time;
    // the size they left is known.
    const bool same = fd_ >= 0 && st.st_dev == dev_ && st.st_ino == ino_ &&
                      (own_writes_ || mtime_ns(st) == mtime_ns_) && (st.st_mode & 07777) == mode_ &&
                      (S_ISBLK(st.st_mode) || static_cast<std::uint64_t>(st.st_size) == size_);
    if (same) {
        mtime_ns_ = mtime_ns(st);
        own_writes_ = false;
        return;
    }
    close_image();
    open_image();
    ++generation_;
}

void ImageMedia::rescan() {
    changed_ = true;
    close_image();
    state_ = MediaState::kNoDisk;
    ++generation_;
}

Status ImageMedia::next_disk(bool fresh_when_missing) {
    if (!numbered_) {
        rescan();
        check();
        return {};
    }
    ++number_;
    path_ = numbered_image_path(template_, number_);
    const Status made = fresh_when_missing ? make_blank(path_) : Status{};
    rescan();
    check();
    return made;
}

void ImageMedia::open_image() {
    state_ = MediaState::kNoDisk;
    formatted_.clear();
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    // No write permission bit means a closed write-protect tab, even for root.
    write_protected_ = (st.st_mode & 0222) == 0;
    if (!write_protected_) fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        if (!write_protected_ && errno != EACCES && errno != EROFS && errno != EPERM) return;
        write_protected_ = true;
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) return;
    }
    in_use_elsewhere_ = !lock_image(fd_, !write_protected_);
    if (in_use_elsewhere_ || ::fstat(fd_, &st) != 0) {
        close_image();
        return;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    mtime_ns_ = mtime_ns(st);
    own_writes_ = false;
    mode_ = st.st_mode & 07777;
    if (S_ISBLK(st.st_mode)) {
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    } else {
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    // An empty or all-zero image is a diskette that was never formatted; a
    // formatted one shows it in its boot sector, so that is read first.
    // Only the part the drive kind can use is read: a huge zero image
    // answers as soon as a diskette would.
    const std::uint64_t usable = std::min<std::uint64_t>(size_, std::uint64_t(kind_kb_) * 1024);
    bool blank = true;
    std::vector<std::uint8_t> chunk(512);
    for (std::uint64_t at = 0; at < usable && blank;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), usable - at));
        int err = 0;
        if (!io_all(fd_, chunk.data(), n, static_cast<off_t>(at), false, err)) break;
        blank = std::all_of(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n),
                            [](std::uint8_t b) { return b == 0; });
        at += n;
        if (blank) chunk.resize(65536);
    }
    state_ = blank ? MediaState::kBlank : MediaState::kReady;
    bad_mtime_ns_ = -1;
    load_bad_sectors();
}

void ImageMedia::load_bad_sectors() {
    const std::string sidecar = path_ + ".bad";
    struct stat st {};
    const std::int64_t stamp = ::stat(sidecar.c_str(), &st) == 0 ? mtime_ns(st) : -2;
    if (stamp == bad_mtime_ns_) return;
    bad_mtime_ns_ = stamp;
    bad_.clear();
    // One sector number a line; anything else on a line voids it.
    const std::string text = read_small_file(sidecar, kSidecarLimit);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::uint64_t value = 0;
        bool digits = false;
        for (std::size_t i = at; i < end; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9' && value <= (UINT64_MAX - 9) / 10) {
                value = value * 10 + static_cast<std::uint64_t>(c - '0');
                digits = true;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                digits = false;
                break;
            }
        }
        if (digits) bad_.insert(value);
        at = end + 1;
    }
}

bool ImageMedia::bad_in(std::uint64_t first, std::uint32_t count) const {
    auto it = bad_.lower_bound(first);
    return it != bad_.end() && *it < first + count;
}

bool ImageMedia::formatted(std::uint64_t first, std::uint32_t count) const {
    if (state_ != MediaState::kBlank) return true;
    // Every sector must lie in a range laid down since.
    std::uint64_t at = first;
    const std::uint64_t end = first + count;
    bool moved = true;
    while (at < end && moved) {
        moved = false;
        for (const auto& [from, to] : formatted_) {
            if (from <= at && at < to) {
                at = to;
                moved = true;
            }
        }
    }
    return at >= end;
}

Status ImageMedia::read(std::uint64_t first, std::uint32_t count, std::uint8_t* out) {
    if (fd_ < 0 || state_ == MediaState::kNoDisk) return kNotReady;
    if ((first + count) * 512 > size_ || !formatted(first, count)) return kSectorNotFound;
    if (bad_in(first, count)) return kCrcError;
    int err = 0;
    if (!io_all(fd_, out, std::size_t{count} * 512, static_cast<off_t>(first * 512), false, err))
        return err == 0 ? kSectorNotFound : kReadFault;
    // Gathered sectors are newer than the disk.
    const std::uint64_t held_end = held_first_ + held_size_ / 512;
    const std::uint64_t from = std::max(first, held_first_);
    const std::uint64_t to = std::min(first + count, held_end);
    if (from < to)
        std::memcpy(out + (from - first) * 512, held_.get() + (from - held_first_) * 512,
                    (to - from) * 512);
    return {};
}

Status ImageMedia::check_write(std::uint64_t first, std::uint32_t count) const {
    if (fd_ < 0 || state_ == MediaState::kNoDisk) return kNotReady;
    if (write_protected_) return kWriteProtected;
    if ((first + count) * 512 > size_ || !formatted(first, count)) return kSectorNotFound;
    if (bad_in(first, count)) return kWriteFault;
    return {};
}

Status ImageMedia::write_held(std::uint64_t first, std::uint32_t count,
                              std::span<const WritePiece> pieces) {
    if (Status s = check_write(first, count); !s.ok()) return s;
    const std::size_t total = std::size_t{count} * 512;
    const std::uint64_t held_end = held_first_ + held_size_ / 512;
    std::size_t at = 0;
    if (held_size_ != 0 && first >= held_first_ && first + count <= held_end) {
        at = (first - held_first_) * 512;  // rewritten while still held
    } else {
        if (held_size_ != 0 && (first != held_end || held_size_ + total > kHeldLimit)) {
            if (Status s = flush(); !s.ok()) return s;
        }
        if (total > kHeldLimit) return write(first, count, pieces, false);
        if (!held_) held_ = std::make_unique_for_overwrite<std::uint8_t[]>(kHeldLimit);
        if (held_size_ == 0) held_first_ = first;
        at = held_size_;
        held_size_ += total;
    }
    std::size_t bytes = 0;
    for (const WritePiece& piece : pieces) {
        const std::size_t size = std::min(piece.size, total - bytes);
        std::memcpy(held_.get() + at + bytes, piece.data, size);
        bytes += size;
    }
    std::memset(held_.get() + at + bytes, 0, total - bytes);
    return {};
}

Status ImageMedia::flush() {
    if (held_size_ == 0) return {};
    if (fd_ < 0) return kNotReady;
    const iovec part{held_.get(), held_size_};
    int err = 0;
    const bool ok = write_all(fd_, std::span(&part, 1), static_cast<off_t>(held_first_ * 512), err);
    note_own_write();
    if (!ok) return err == EROFS ? kWriteProtected : kWriteFault;
    held_size_ = 0;
    return {};
}

Status ImageMedia::write(std::uint64_t first, std::uint32_t count,
                         std::span<const WritePiece> pieces, bool verify) {
    if (Status s = check_write(first, count); !s.ok()) return s;
    // Held data goes before anything written after it.
    if (Status s = flush(); !s.ok()) return s;
    const std::size_t total = std::size_t{count} * 512;
    // A few pieces and a zero tail: on the stack unless there are many.
    static constexpr std::uint8_t kZeroSector[512] = {};
    std::array<iovec, 8> local;
    std::vector<iovec> many;
    if (pieces.size() + 1 > local.size()) many.resize(pieces.size() + 1);
    const std::span<iovec> room = many.empty() ? std::span<iovec>(local) : std::span<iovec>(many);
    std::size_t used = 0;
    std::size_t bytes = 0;
    for (const WritePiece& piece : pieces) {
        const std::size_t size = std::min(piece.size, total - bytes);
        if (size == 0) continue;
        room[used++] = {const_cast<std::uint8_t*>(piece.data), size};
        bytes += size;
    }
    std::vector<std::uint8_t> zeros;  // a tail longer than a sector, rare
    if (bytes < total) {
        const std::size_t pad = total - bytes;
        if (pad <= sizeof kZeroSector) {
            room[used++] = {const_cast<std::uint8_t*>(kZeroSector), pad};
        } else {
            zeros.assign(pad, 0);
            room[used++] = {zeros.data(), pad};
        }
    }
    const std::span<const iovec> parts = room.first(used);
    const auto offset = static_cast<off_t>(first * 512);
    int err = 0;
    const bool ok = write_all(fd_, parts, offset, err);
    note_own_write();
    if (!ok) return err == EROFS ? kWriteProtected : kWriteFault;
    if (verify) {
        if (::fdatasync(fd_) != 0) return kWriteFault;
        std::vector<std::uint8_t> back(total);
        if (!io_all(fd_, back.data(), total, offset, false, err)) return kWriteFault;
        std::size_t at = 0;
        for (const iovec& part : parts) {
            if (std::memcmp(back.data() + at, part.iov_base, part.iov_len) != 0) return kWriteFault;
            at += part.iov_len;
        }
    }
    return {};
}

Status ImageMedia::format(std::uint64_t first, std::uint32_t count, std::uint64_t limit) {
    if (fd_ < 0 || state_ == MediaState::kNoDisk) return kNotReady;
    if (write_protected_) return kWriteProtected;
    if (first + count > limit) return kSectorNotFound;
    if (bad_in(first, count)) return kCrcError;
    if (Status s = flush(); !s.ok()) return s;
    std::vector<std::uint8_t> fill(std::size_t{count} * 512, 0xF6);
    int err = 0;
    const bool ok =
        io_all(fd_, fill.data(), fill.size(), static_cast<off_t>(first * 512), true, err);
    note_own_write();
    if (!ok) return err == EROFS ? kWriteProtected : kWriteFault;
    size_ = std::max<std::uint64_t>(size_, (first + count) * 512);
    if (state_ == MediaState::kBlank) formatted_.emplace_back(first, first + count);
    return {};
}

void ImageMedia::note_own_write() {
    // The stamp is taken at the next look instead of after every write.
    own_writes_ = true;
}

}  // namespace zefra::platform
