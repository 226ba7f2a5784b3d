// The diskette in an image drive: the image file behind the drive (or the
// current one of a numbered series), whether it is there, blank or
// write-protected, the sectors its ".bad" sidecar makes fail, and sector
// I/O that never reaches outside the image.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/block_device.h"
#include "platform/dos/result.h"
#include "platform/drive_table.h"
#include "platform/fat/fat_layout.h"

namespace zefra::platform {

class ImageMedia {
  public:
    explicit ImageMedia(const DriveConfig& config);
    ~ImageMedia();
    ImageMedia(const ImageMedia&) = delete;
    ImageMedia& operator=(const ImageMedia&) = delete;

    // Looks at the image path again when the change line is up: opened,
    // replaced by another file, changed by another program, or gone.
    void check();
    // Raises the change line: the user may have swapped or changed the image.
    void disk_reset() { changed_ = true; }
    // Forgets the open image so the next check() opens it afresh.
    void rescan();
    // Moves a numbered series on to the next number, making that image
    // blank (the size of the drive's kind) when it does not exist, unless
    // `fresh_when_missing` is false: a disk that is only read is never made
    // up, its drive is empty instead.
    Status next_disk(bool fresh_when_missing = true);

    // Changes whenever another disk (or another state of it) is seen.
    std::uint64_t generation() const { return generation_; }
    MediaState state() const { return state_; }
    bool write_protected() const { return write_protected_; }
    // Another program holds the image (its lock): the drive is not ready.
    bool in_use_elsewhere() const { return in_use_elsewhere_; }
    int disk_number() const { return numbered_ ? number_ : 0; }
    const std::string& path() const { return path_; }
    std::uint64_t sector_count() const { return size_ / 512; }

    // Sector I/O. kNotReady without a disk, kWriteProtected for writes to a
    // protected one, kSectorNotFound outside the image or on an unformatted
    // track, kCrcError / kWriteFault for sectors listed in the sidecar.
    // `verify` reads written sectors back (the DOS verify flag). A write
    // takes the pieces laid end to end and fills the rest with zeros.
    Status read(std::uint64_t first, std::uint32_t count, std::uint8_t* out);
    Status write(std::uint64_t first, std::uint32_t count, std::span<const WritePiece> pieces,
                 bool verify);
    // A write that may wait: sectors that continue the ones waiting before
    // them are gathered and go out together, before any other write and at
    // flush(). Reads see them at once. For file data, whose order against
    // other file data never matters.
    Status write_held(std::uint64_t first, std::uint32_t count, std::span<const WritePiece> pieces);
    // Writes out what write_held() gathered; kept for another try on failure.
    Status flush();
    bool holds_sectors() const { return held_size_ != 0; }
    // Whether the disk may have changed since the last look.
    bool change_line() const { return changed_; }
    // Lays down sectors with the F6h fill of a fresh format; may grow the
    // image up to `limit` sectors (the drive kind's capacity).
    Status format(std::uint64_t first, std::uint32_t count, std::uint64_t limit);

  private:
    void close_image();
    void open_image();
    void load_bad_sectors();
    bool bad_in(std::uint64_t first, std::uint32_t count) const;
    bool formatted(std::uint64_t first, std::uint32_t count) const;
    Status make_blank(const std::string& path) const;
    void note_own_write();
    Status check_write(std::uint64_t first, std::uint32_t count) const;

    std::string template_;
    bool numbered_ = false;
    int number_ = 1;
    int kind_kb_ = 1440;
    std::string path_;

    int fd_ = -1;
    MediaState state_ = MediaState::kNoDisk;
    bool write_protected_ = false;
    bool in_use_elsewhere_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t generation_ = 1;
    bool looked_ = false;
    bool changed_ = true;  // the change line
    // Identity of what was opened, to notice swaps and outside changes.
    std::uint64_t dev_ = 0, ino_ = 0;
    std::int64_t mtime_ns_ = 0;
    unsigned mode_ = 0;
    std::set<std::uint64_t> bad_;
    std::int64_t bad_mtime_ns_ = -1;
    bool own_writes_ = false;  // written since the modification time was last read
    // Gathered sectors: held_size_ / 512 of them from held_first_.
    std::uint64_t held_first_ = 0;
    std::size_t held_size_ = 0;
    std::unique_ptr<std::uint8_t[]> held_;
    // Sector ranges formatted since a blank disk was seen.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> formatted_;
};

// The image path for disk `number` of a series ("a%02d.img", 3 -> "a03.img").
std::string numbered_image_path(const std::string& pattern, int number);

}  // namespace zefra::platform
