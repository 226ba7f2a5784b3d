// The DOS services the program uses (drives, directories, searches, files,
// free space, verify flag, version), over a table of drive letters. Every
// path here is a DOS path in code page 437: "C:\DOCS\A.TXT", "\DOCS",
// "A.TXT" or "D:SUB\A.TXT", relative to the drive's current directory as in
// DOS. Nothing outside platform/ sees a host path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/block_device.h"
#include "platform/dos/result.h"

namespace zefra::platform {

// DOS attribute bits.
enum : std::uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

// What a host entry is behind its DOS face. A search never walks into a
// linked directory and never opens anything but a regular file or a link
// to one; links and special files are delivered as files so the caller can
// carry a link over as a link or name why it skipped one.
enum class EntryKind : std::uint8_t {
    kRegular,          // a file or directory (image entries are always this)
    kLinkToFile,       // a symbolic link to a regular file
    kLinkToDirectory,  // a symbolic link to a directory
    kDanglingLink,     // a symbolic link to nothing, or a loop
    kSpecial,          // a FIFO, socket or device
};

constexpr bool is_link(EntryKind kind) {
    return kind == EntryKind::kLinkToFile || kind == EntryKind::kLinkToDirectory ||
           kind == EntryKind::kDanglingLink;
}

// Which host file an entry is (device and inode, links looked through), so
// two names of one file are known as one without resolving either. Images
// and entries not looked through leave it unknown.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known() const { return inode != 0; }
    bool operator==(const FileId&) const = default;
};

// One directory entry as a DOS search returns it.
struct FoundEntry {
    std::uint8_t attr = 0;
    std::uint16_t time = 0;  // DOS packed time of last write
    std::uint16_t date = 0;  // DOS packed date of last write
    std::uint64_t size = 0;
    std::string name;  // 8.3 name, upper case, no '.' when the extension is blank
    // Reserved bytes 12-21 of the 32-byte directory entry, filled only by the
    // directory-entry search: the access tracker's program name (blank
    // padded) and last-access date. Host drives give a blank name and the
    // access time's date.
    std::array<std::uint8_t, 8> access_program{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::uint16_t access_date = 0;
    // The entry's own name: the host name (UTF-8 bytes as the host has
    // them) on host drives, the long name or else the 8.3 name on images.
    std::string host_name;
    EntryKind kind = EntryKind::kRegular;
    FileId id;
};

// The two DOS search methods: by handle (4Eh/4Fh) and by directory entry
// (11h/12h, which also sees the reserved bytes); and a look by handle at
// an entry whose attribute byte only needs its directory bit, which spares
// a host file the read of its DOS attributes.
enum class SearchKind { kHandle, kDirectoryEntry, kLook };

// One directory search in progress. Each search owns its state, so
// interleaved searches never disturb each other.
class DirSearch {
  public:
    virtual ~DirSearch() = default;
    // Next matching entry, or kNoMoreFiles.
    virtual Result<FoundEntry> next() = 0;
};

// Free space and geometry of a drive. Sizes are 64-bit: host disks pass 4 GiB.
struct DiskSpace {
    std::uint64_t free_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::uint32_t cluster_size = 0;  // bytes per cluster
    std::uint32_t sector_size = 512;
};

// A host file's time of last write to the nanosecond, which DOS's packed
// date and time (two-second steps) cannot hold.
struct ExactTime {
    std::int64_t seconds = 0;  // since 1970, UTC
    std::uint32_t nanoseconds = 0;
};

enum class OpenMode { kRead, kWrite, kReadWrite };
// DOS sharing modes; host drives map them onto advisory locks.
enum class ShareMode { kCompat, kDenyAll, kDenyWrite, kDenyRead, kDenyNone };

// An open DOS file handle. Destruction closes it; close() reports the error
// on the normal path (a full disk may first show at close).
class File {
  public:
    virtual ~File() = default;
    // Reads up to size bytes; a short count means end of file.
    virtual Result<std::size_t> read(void* buffer, std::size_t size) = 0;
    // Writes all bytes or reports why not (kDiskFull for no room).
    virtual Result<std::size_t> write(const void* buffer, std::size_t size) = 0;
    enum class Whence { kStart, kCurrent, kEnd };
    virtual Result<std::uint64_t> seek(std::int64_t offset, Whence whence) = 0;
    virtual Status truncate(std::uint64_t size) = 0;
    // Date and time of last write (AX=5700h / 5701h). Set applies at close.
    virtual Result<std::pair<std::uint16_t, std::uint16_t>> get_date_time() = 0;  // {date, time}
    virtual Status set_date_time(std::uint16_t date, std::uint16_t time) = 0;
    virtual Status close() = 0;

    // The time of last write as the host keeps it, where that is finer than
    // DOS's (host files); nothing elsewhere.
    virtual std::optional<ExactTime> exact_time() { return std::nullopt; }
    // Sets it at close in place of set_date_time; kInvalidFunction where the
    // file keeps only DOS's date and time.
    virtual Status set_exact_time(const ExactTime& time) {
        (void)time;
        return kInvalidFunction;
    }

    // Makes a file the program has just created one of its work files: held
    // locked from now until the handle is destroyed (past close, until the
    // file is renamed into place or removed), and removed if a signal ends
    // the program first. False where it cannot be.
    virtual bool hold_as_work_file() { return false; }
    // For a work file another run may have left: true when no other handle
    // anywhere holds the file, which this handle then holds alone.
    virtual bool held_by_no_one_else() { return false; }
    // Ends a file created over an old one without putting it in the old
    // one's place, which stays as it was; the handle is then closed. False
    // where the old file is already gone (the caller closes and removes).
    virtual bool discard() { return false; }

    // One chunk of a file copy: up to `size` bytes from `source`'s position to
    // this file's position. `buffer` (at least `size` bytes) carries the data
    // for files that move it through memory; files that can have the host
    // move it directly override this. A short `read` means the source ended.
    struct Transfer {
        std::size_t read = 0;        // bytes taken from the source
        std::size_t written = 0;     // bytes put into this file
        DosError read_error = kOk;   // the source failed: nothing more was written
        DosError write_error = kOk;  // this file failed (kDiskFull for no room)
    };
    virtual Transfer copy_from(File& source, void* buffer, std::size_t size) {
        Transfer t;
        Result<std::size_t> got = source.read(buffer, size);
        if (!got.ok()) {
            t.read_error = got.error();
            return t;
        }
        t.read = *got;
        if (t.read == 0) return t;
        Result<std::size_t> put = write(buffer, t.read);
        if (!put.ok()) {
            t.write_error = put.error();
            return t;
        }
        t.written = *put;
        return t;
    }
    // As copy_from for up to `size` bytes, in as many chunks of `buffer`
    // (`chunk` bytes) as it takes; files that can have the host move the data
    // directly do it in one go. Fewer than `size` bytes read means the source
    // ended or an error stopped the copy.
    virtual Transfer copy_many(File& source, void* buffer, std::size_t chunk, std::uint64_t size) {
        return in_chunks(chunk, size,
                         [&](std::size_t step) { return copy_from(source, buffer, step); });
    }

  protected:
    // Up to `size` bytes in steps of at most `chunk`, each made by `step`,
    // until one falls short or fails.
    template <class Step>
    static Transfer in_chunks(std::size_t chunk, std::uint64_t size, Step step) {
        Transfer total;
        while (total.read < size) {
            const std::uint64_t left = size - total.read;
            const std::size_t want = left < chunk ? static_cast<std::size_t>(left) : chunk;
            const Transfer t = step(want);
            total.read += t.read;
            total.written += t.written;
            total.read_error = t.read_error;
            total.write_error = t.write_error;
            if (t.read < want || t.written < t.read || t.read_error != kOk || t.write_error != kOk)
                break;
        }
        return total;
    }
};

// A critical error: the disk is not ready, write-protected, unreadable or
// failing. DOS asks its handler before the call fails; the handler answers
// retry, or fail (ignore and a failed call both return the error). Abort
// ends the program inside the handler.
enum class CriticalAnswer { kFail, kRetry };
using CriticalHandler = std::function<CriticalAnswer(DosError error, int drive, bool writing)>;
// Whether an error goes to the critical-error handler.
constexpr bool is_critical_error(DosError e) {
    return e == kWriteProtected || e == kNotReady || e == kCrcError || e == kSeekError ||
           e == kSectorNotFound || e == kWriteFault || e == kReadFault || e == kGeneralFailure;
}

// Drive kinds visible to the program.
enum class DriveKind { kNone, kHostDirectory, kImage };

class Dos {
  public:
    virtual ~Dos() = default;

    // --- Drives and directories (0 = A) ---
    virtual int current_drive() const = 0;
    virtual Status set_current_drive(int drive) = 0;
    virtual DriveKind drive_kind(int drive) const = 0;
    // Current directory of a drive without drive and leading '\': "DOCS\SUB", "" at the root.
    virtual Result<std::string> current_directory(int drive) const = 0;
    virtual Status change_directory(const std::string& path) = 0;
    // `host_name` (here and below): the name of the source entry a copy
    // carries over; a new entry is made under it (a long name on images).
    // Empty: the DOS name as given.
    virtual Status make_directory(const std::string& path, std::string_view host_name = {}) = 0;
    virtual Status remove_directory(const std::string& path) = 0;
    // Canonical path (AH=60h): "C:\DOCS\A.TXT", with symbolic links resolved.
    virtual Result<std::string> true_name(const std::string& path) const = 0;

    // --- Searches ---
    virtual Result<std::unique_ptr<DirSearch>> find_first(const std::string& spec,
                                                          std::uint8_t attributes,
                                                          SearchKind kind) = 0;
    // The entry a search of one exact name (no wildcards) by handle finds,
    // with an attribute byte that only needs its directory bit (as
    // SearchKind::kLook); kNoMoreFiles when there is none. Spares the
    // search object where a drive can.
    virtual Result<FoundEntry> look(const std::string& path, std::uint8_t attributes) {
        auto search = find_first(path, attributes, SearchKind::kLook);
        if (!search.ok()) return search.error();
        return (*search)->next();
    }

    // --- Files ---
    virtual Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode,
                                               ShareMode share = ShareMode::kCompat) = 0;
    // Creates or truncates (AH=3Ch) with the given attributes.
    virtual Result<std::unique_ptr<File>> create(const std::string& path, std::uint8_t attr = 0,
                                                 std::string_view host_name = {}) = 0;
    // Creates a file that must not exist yet (AH=5Bh): kFileExists when it does.
    virtual Result<std::unique_ptr<File>> create_new(const std::string& path, std::uint8_t attr = 0,
                                                     std::string_view host_name = {}) {
        if (get_attributes(path).ok()) return kFileExists;
        return create(path, attr, host_name);
    }
    // Puts a finished file in the place of another in one step where the
    // drive can (host directories); elsewhere removes the old one first.
    virtual Status replace(const std::string& from, const std::string& to,
                           std::string_view host_name = {}) {
        const Status gone = remove(to);
        if (!gone.ok() && gone.error() != kFileNotFound) return gone;
        return rename(from, to, host_name);
    }
    virtual Result<std::uint8_t> get_attributes(const std::string& path) const = 0;
    virtual Status set_attributes(const std::string& path, std::uint8_t attr) = 0;
    virtual Status rename(const std::string& from, const std::string& to,
                          std::string_view host_name = {}) = 0;
    virtual Status remove(const std::string& path) = 0;

    // --- Names kept across a copy ---
    // The name under which directory `dir` holds the entry a copy of a
    // source entry lands on: the entry whose own name is `host_name`
    // (exactly, else case-insensitively), never another file that merely
    // shares an alias; when there is none, the free DOS name a new entry
    // made under `host_name` will be listed as. Empty `host_name`: `dos_name`.
    virtual Result<std::string> carried_name(const std::string& dir, std::string_view host_name,
                                             const std::string& dos_name) {
        (void)dir;
        (void)host_name;
        return dos_name;
    }
    // The own name of an existing entry (see FoundEntry::host_name).
    virtual Result<std::string> host_name(const std::string& path) const = 0;
    // The host path a DOS path stands for, links resolved, where a program
    // started on the host is handed one: host-directory drives only.
    virtual std::optional<std::string> host_path(const std::string& path) const {
        (void)path;
        return std::nullopt;
    }
    // Whether two existing files are one however each is reached (a bind
    // mount, a hard link): the same device and inode on host drives.
    virtual bool same_file(const std::string& a, const std::string& b) const {
        (void)a;
        (void)b;
        return false;
    }
    // Makes `to` a symbolic link with the same target as the link `from`,
    // taking the place of an existing `to`: host-directory drives only
    // (kInvalidFunction elsewhere). The link is read, never followed.
    virtual Status copy_link(const std::string& from, const std::string& to,
                             std::string_view host_name = {}) {
        (void)from;
        (void)to;
        (void)host_name;
        return kInvalidFunction;
    }

    // --- Disks ---
    virtual Result<DiskSpace> disk_space(int drive) const = 0;
    // The block-device services of a diskette drive (0 = A): kInvalidDrive
    // for an unmapped letter, kInvalidFunction for a drive that is not a
    // diskette drive (never formatted).
    virtual Result<BlockDevice*> block_device(int drive) {
        (void)drive;
        return kInvalidFunction;
    }

    // Disk reset (function 0Dh): writes out what the drives hold back, then
    // every drive looks at its disk afresh at its next use. Until then an
    // image drive keeps to the disk it last saw, as a diskette drive does
    // while its door stays shut; the program resets whenever the user may
    // have swapped, changed or write-protected an image: after each key it
    // reads and each program it runs.
    virtual void disk_reset() {}
    // Whether another program holds the drive's image: the reason the
    // drive was last found not ready.
    virtual bool in_use_elsewhere(int drive) const {
        (void)drive;
        return false;
    }
    // Writes out what the drives hold back (image drives keep what only
    // adds to a disk until the next pause). The program flushes before it
    // waits for a key, runs a program or ends; the machine itself before
    // deleting, renaming or changing attributes anywhere and before
    // writing on a host drive.
    virtual Status flush_buffers() { return {}; }
    // Whether any drive still holds writes back.
    virtual bool holds_changes() const { return false; }

    // --- Critical errors (none installed: the error is returned at once) ---
    virtual void set_critical_handler(CriticalHandler handler) { (void)handler; }

    // --- Machine ---
    virtual bool verify() const = 0;
    virtual void set_verify(bool on) = 0;
    // DOS version as major * 100 + minor (622).
    virtual int version() const = 0;
};

}  // namespace zefra::platform
