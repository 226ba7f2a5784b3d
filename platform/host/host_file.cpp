#include "platform/host/host_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "platform/host/host_attrs.h"
#include "platform/host/host_errors.h"
#include "platform/host/host_fast_copy.h"
#include "platform/host/long_paths.h"
#include "platform/host/work_files.h"
#include "platform/posix_io.h"

namespace zefra::platform {
namespace {

// Sharing is kept in locks of each open file description. Reading takes a
// whole-file lock: shared for a handle that reads, exclusive for one that
// denies reading, so one request both checks and holds. (Two handles that
// deny reading without reading exclude each other, which DOS would allow
// only for the deny-read mode; the program never opens that way.) Writing
// uses shared locks on two bytes far beyond any data, "has write access"
// and "denies write", since handles that deny writing must coexist.
constexpr off_t kLockBase = INT64_MAX - 16;
enum LockByte { kHasWrite = 1, kDeniesWrite = 3 };

struct Sharing {
    bool read, write, deny_read, deny_write;
};

Sharing sharing_of(OpenMode mode, ShareMode share) {
    Sharing s{mode != OpenMode::kWrite, mode != OpenMode::kRead, false, false};
    s.deny_read = share == ShareMode::kDenyAll || share == ShareMode::kDenyRead;
    s.deny_write = share == ShareMode::kDenyAll || share == ShareMode::kDenyWrite;
    return s;
}

// Whether another open file description holds a lock on the byte; nothing
// when the file system has no such locks.
std::optional<bool> byte_held(int fd, LockByte byte) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + byte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return std::nullopt;
    return lock.l_type != F_UNLCK;
}

void hold_byte(int fd, LockByte byte) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + byte;
    lock.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

// `whole_locked` tells whether the whole-file lock is held.
Status take_sharing(int fd, const Sharing& s, bool check, bool& whole_locked) {
    const std::pair<bool, LockByte> checks[] = {{s.write, kDeniesWrite}, {s.deny_write, kHasWrite}};
    for (const auto& [needed, byte] : checks) {
        if (!needed || !check) continue;
        auto held = byte_held(fd, byte);
        if (!held) return {};  // no locks here: nothing to share or to deny
        if (*held) return kSharingViolation;
    }
    if (s.read || s.deny_read) {
        if (::flock(fd, (s.deny_read ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? Status(kSharingViolation) : Status();
        whole_locked = true;
    }
    if (s.write) hold_byte(fd, kHasWrite);
    if (s.deny_write) hold_byte(fd, kDeniesWrite);
    return {};
}

ExactTime exact_of(const timespec& t) {
    return {static_cast<std::int64_t>(t.tv_sec), static_cast<std::uint32_t>(t.tv_nsec)};
}

class HostFile final : public File {
  public:
    HostFile(int fd, OpenMode mode, bool readable, std::shared_ptr<const MachineFlags> flags)
        : fd_(fd), mode_(mode), readable_(readable), flags_(std::move(flags)) {}
    ~HostFile() override { close(); }

    Result<std::size_t> read(void* buffer, std::size_t size) override {
        if (fd_ < 0) return kInvalidHandle;
        if (mode_ == OpenMode::kWrite) return kAccessDenied;
        unread_.reset();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = retry_interrupted(
                [&] { return ::read(fd_, static_cast<char*>(buffer) + done, size - done); });
            if (got < 0) return errno == EIO ? kReadFault : dos_error_from_errno(errno);
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
            // A regular file reads short only at its end; a pipe or device
            // may have more to come.
            if (regular_ && done < size) break;
        }
        return done;
    }

    Result<std::size_t> write(const void* buffer, std::size_t size) override {
        if (fd_ < 0) return kInvalidHandle;
        if (mode_ == OpenMode::kRead) return kAccessDenied;
        changed();
        unread_.reset();
        const off_t start = ::lseek(fd_, 0, SEEK_CUR);
        if (!write_fully(fd_, buffer, size))
            return errno == EIO ? kWriteFault : dos_error_from_errno(errno);
        if (!archived_ && size > 0) {
            mark_archive(fd_);
            archived_ = true;
        }
        if (flags_->verify && size > 0) {
            if (Status s = verify_range(start, buffer, size); !s.ok()) return s.error();
        }
        return size;
    }

    // The data moves inside the kernel; verify needs each write read back,
    // so it keeps the plain path.
    Transfer copy_from(File& source, void* buffer, std::size_t size) override {
        return copy_many(source, buffer, size, size);
    }

    Transfer copy_many(File& source, void* buffer, std::size_t chunk, std::uint64_t size) override {
        auto* from = dynamic_cast<HostFile*>(&source);
        if (from == nullptr || fd_ < 0 || from->fd_ < 0 || mode_ == OpenMode::kRead ||
            from->mode_ == OpenMode::kWrite) {
            return through_memory(source, buffer, chunk, size);
        }
        changed();
        const bool holes = from->holes_ ? *from->holes_ : has_holes(from->fd_);
        const std::optional<std::uint64_t> known_end = std::exchange(from->unread_, std::nullopt);
        if (flags_->verify) {
            // Every write is read back; a hole is read back as the zeros it
            // stands for.
            if (!holes) return through_memory(source, buffer, chunk, size);
            return sparse_copy(
                from->fd_, fd_, size,
                [&](std::uint64_t length) { return through_memory(source, buffer, chunk, length); },
                [&](std::uint64_t start, std::uint64_t length) {
                    return verify_zeros(start, length, buffer, chunk);
                });
        }
        Transfer t = host_copy(from->fd_, fd_, buffer, chunk, size, holes, known_end);
        if (t.written > 0 && !archived_) {
            mark_archive(fd_);
            archived_ = true;
        }
        return t;
    }

    Result<std::uint64_t> seek(std::int64_t offset, Whence whence) override {
        if (fd_ < 0) return kInvalidHandle;
        unread_.reset();
        const int how = whence == Whence::kStart     ? SEEK_SET
                        : whence == Whence::kCurrent ? SEEK_CUR
                                                     : SEEK_END;
        const off_t pos = ::lseek(fd_, offset, how);
        if (pos < 0) return kSeekError;
        return static_cast<std::uint64_t>(pos);
    }

    Status truncate(std::uint64_t size) override {
        if (fd_ < 0) return kInvalidHandle;
        changed();
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return dos_error_from_errno(errno);
        return {};
    }

    Result<std::pair<std::uint16_t, std::uint16_t>> get_date_time() override {
        if (fd_ < 0) return kInvalidHandle;
        if (pending_) return std::pair{pending_->date, pending_->time};
        if (opened_) return std::pair{opened_->date, opened_->time};
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return dos_error_from_errno(errno);
        regular_ = S_ISREG(st.st_mode);
        const DosStamp stamp = dos_stamp(st.st_mtime);
        return std::pair{stamp.date, stamp.time};
    }

    // What the file was when a read-only handle opened it: as DOS keeps the
    // entry's date with the handle, nothing written through it changes it.
    void opened_as(const struct stat& st) {
        regular_ = S_ISREG(st.st_mode);
        opened_ = dos_stamp(st.st_mtime);
        opened_exact_ = exact_of(st.st_mtim);
        holes_ = holes_in(st);
        if (regular_) unread_ = static_cast<std::uint64_t>(st.st_size);
    }

    // DOS writes the stamp into the directory entry at close; later writes
    // on this handle must not overwrite it.
    Status set_date_time(std::uint16_t date, std::uint16_t time) override {
        if (fd_ < 0) return kInvalidHandle;
        pending_ = DosStamp{date, time};
        pending_exact_.reset();
        return {};
    }

    std::optional<ExactTime> exact_time() override {
        if (fd_ < 0) return std::nullopt;
        if (pending_exact_) return pending_exact_;
        if (pending_) return ExactTime{host_time(pending_->date, pending_->time), 0};
        if (opened_exact_) return opened_exact_;
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::nullopt;
        return exact_of(st.st_mtim);
    }

    // As set_date_time, to the nanosecond; the DOS view rounds it as a
    // listing would.
    Status set_exact_time(const ExactTime& time) override {
        if (fd_ < 0) return kInvalidHandle;
        if (time.nanoseconds >= 1000000000u) return kInvalidData;
        pending_ = dos_stamp(static_cast<std::time_t>(time.seconds));
        pending_exact_ = time;
        return {};
    }

    bool hold_as_work_file() override {
        if (fd_ < 0 || created_path_.empty()) return false;
        if (!work_hold_) work_hold_ = WorkFileHold::take(fd_, created_path_, created_, locked_);
        return work_hold_ != nullptr;
    }

    bool held_by_no_one_else() override { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

    Status close() override {
        if (fd_ < 0) return {};
        changed();
        Status status;
        if (pending_exact_) {
            const timespec times[2] = {{0, UTIME_OMIT},
                                       {static_cast<time_t>(pending_exact_->seconds),
                                        static_cast<long>(pending_exact_->nanoseconds)}};
            if (::futimens(fd_, times) != 0) status = dos_error_from_errno(errno);
        } else if (pending_) {
            timespec times[2] = {{0, UTIME_OMIT}, {host_time(pending_->date, pending_->time), 0}};
            if (::futimens(fd_, times) != 0) status = dos_error_from_errno(errno);
        }
        if (::close(fd_) != 0 && status.ok())
            status = errno == ENOSPC || errno == EDQUOT ? kDiskFull : kWriteFault;
        fd_ = -1;
        return status;
    }

    void archived() { archived_ = true; }
    void whole_locked() { locked_ = true; }
    void counts_changes(std::shared_ptr<ChangeCount> changes) { changes_ = std::move(changes); }
    // A file this handle made: where, and what it is, for hold_as_work_file.
    void created_at(const std::string& host_path, const struct stat& made) {
        created_path_ = host_path;
        created_ = made;
    }

  private:
    void changed() const {
        if (changes_ != nullptr) changes_->fetch_add(1, std::memory_order_release);
    }

    // Chunk by chunk through `buffer`, each chunk as File::copy_from moves
    // it (never back through this file's own overrides).
    Transfer through_memory(File& source, void* buffer, std::size_t chunk, std::uint64_t size) {
        return in_chunks(chunk, size,
                         [&](std::size_t step) { return File::copy_from(source, buffer, step); });
    }

    // The verify flag over a hole left in this file: it must read back as
    // zeros, as the source's did.
    DosError verify_zeros(std::uint64_t start, std::uint64_t length, void* buffer,
                          std::size_t chunk) {
        if (::fdatasync(fd_) != 0) return kWriteFault;
        if (!readable_) return kOk;
        auto* bytes = static_cast<unsigned char*>(buffer);
        while (length > 0) {
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, chunk));
            const ssize_t got = pread_fully(fd_, bytes, step, static_cast<off_t>(start));
            if (got <= 0) return kWriteFault;
            for (ssize_t i = 0; i < got; ++i)
                if (bytes[i] != 0) return kWriteFault;
            start += static_cast<std::uint64_t>(got);
            length -= static_cast<std::uint64_t>(got);
        }
        return kOk;
    }

    // The verify flag: flush, read the bytes back and compare, as drivers
    // verified with verify on; a mismatch is a write fault.
    Status verify_range(off_t start, const void* expected, std::size_t size) {
        if (::fdatasync(fd_) != 0) return kWriteFault;
        if (!readable_ || start < 0) return {};
        std::vector<char> back(size);
        if (pread_fully(fd_, back.data(), size, start) != static_cast<ssize_t>(size))
            return kWriteFault;
        if (std::memcmp(back.data(), expected, size) != 0) return kWriteFault;
        return {};
    }

    int fd_;
    OpenMode mode_;
    bool readable_;
    bool archived_ = false;
    bool regular_ = false;  // known once the file was looked at
    std::optional<DosStamp> opened_;
    std::optional<ExactTime> opened_exact_;
    std::optional<DosStamp> pending_;
    std::optional<ExactTime> pending_exact_;  // set_exact_time: pending_ is its DOS view
    std::shared_ptr<const MachineFlags> flags_;
    std::optional<bool> holes_;  // known from the look the handle opened with
    // Bytes from the offset to the end as that look saw them, until the
    // offset moves.
    std::optional<std::uint64_t> unread_;
    bool locked_ = false;       // holds a whole-file lock (flock)
    std::string created_path_;  // only for a file this handle made
    struct stat created_ {};
    // A work file's registration and lock: outlives close, ends with the handle.
    std::unique_ptr<WorkFileHold> work_hold_;
    std::shared_ptr<ChangeCount> changes_;  // counted up by each change made
};

}  // namespace

Result<std::unique_ptr<File>> open_host_file(const std::string& host_path, OpenMode mode,
                                             ShareMode share, HostCreate create, std::uint8_t attr,
                                             std::shared_ptr<const MachineFlags> flags,
                                             const HostLook* looked,
                                             std::shared_ptr<ChangeCount> changes) {
    const bool creating = create != HostCreate::kNo;
    // Write-only handles are opened for reading too where allowed, so the
    // verify flag can read back what was written.
    int access = mode == OpenMode::kRead ? O_RDONLY : O_RDWR;
    int extra = O_CLOEXEC | O_NOCTTY;
    if (creating) extra |= O_CREAT;
    if (create == HostCreate::kNew) extra |= O_EXCL;
    // A file just looked at is opened by its name in the directory held
    // open, without walking the whole path again.
    const bool at = looked != nullptr && looked->dir_fd >= 0;
    int fd = at ? retry_interrupted(
                      [&] { return ::openat(looked->dir_fd, looked->name, access | extra, 0666); })
                : open_host_path(host_path, access | extra, 0666);
    if (fd < 0 && errno == EACCES && mode == OpenMode::kWrite) {
        access = O_WRONLY;
        fd = open_host_path(host_path, access | extra, 0666);
    }
    if (fd < 0) return dos_error_from_errno(errno);
    // Reading opens anything; a directory is refused as DOS refuses it.
    struct stat opened {};
    if (looked != nullptr && !creating) {
        opened = looked->st;
    } else if (!creating && mode == OpenMode::kRead) {
        if (::fstat(fd, &opened) != 0) {
            const int err = errno;
            ::close(fd);
            return dos_error_from_errno(err);
        }
        if (S_ISDIR(opened.st_mode)) {
            ::close(fd);
            return kAccessDenied;
        }
    }

    const Sharing sharing = sharing_of(creating ? OpenMode::kReadWrite : mode, share);
    // A file just made has no other handle to conflict with, except a run
    // that took it for a work file left behind in the moment before this
    // handle held it: then its name is not free after all.
    bool locked = false;
    if (Status s = take_sharing(fd, sharing, create != HostCreate::kNew, locked); !s.ok()) {
        ::close(fd);
        return create == HostCreate::kNew ? kFileExists : s.error();
    }
    // Truncate only once the sharing check passed: a denied create must not
    // destroy another handle's file.
    if (create == HostCreate::kTruncate && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return dos_error_from_errno(err);
    }
    struct stat made {};
    const bool looked_at_made = creating && ::fstat(fd, &made) == 0;
    if (looked_at_made && create == HostCreate::kNew && made.st_nlink == 0) {
        ::close(fd);  // removed as left behind before it was held
        return kFileExists;
    }
    auto file = std::make_unique<HostFile>(fd, creating ? OpenMode::kReadWrite : mode,
                                           access == O_RDWR, std::move(flags));
    if (!creating && mode == OpenMode::kRead) file->opened_as(opened);
    if (creating || mode != OpenMode::kRead) file->counts_changes(std::move(changes));
    if (locked) file->whole_locked();
    if (creating) {
        if (looked_at_made) write_attributes(fd, made, attr);
        // The archive bit was just written: the first write need not.
        file->archived();
        if (looked_at_made) file->created_at(host_path, made);
    }
    return std::unique_ptr<File>(std::move(file));
}

}  // namespace zefra::platform
