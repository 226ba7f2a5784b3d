// A diskette image as a DOS drive: the FAT file system on the image, the
// disk states of a diskette drive (empty, blank, write-protected), disk
// changes, and the block-device services formatting needs.
//
// Errors that DOS would send through the critical-error handler come back
// as their codes (19 write-protected, 21 not ready, 23 CRC, 27 sector not
// found, 29/30 write/read fault, 31 general failure, which is also what an
// unformatted or unreadable disk gives); the caller decides on a retry.
#include <algorithm>
#include <cstring>

#include "platform/dos/drive.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/image_media.h"

namespace zefra::platform {
namespace {

// Puts the shared ImageMedia behind the SectorDevice interface a FatVolume mounts on. The verify
// flag is read on every call through the shared MachineFlags, so changing it affects the next
// write without a remount.
class MediaSectors final : public SectorDevice {
  public:
    MediaSectors(std::shared_ptr<ImageMedia> media, std::shared_ptr<const MachineFlags> flags)
        : media_(std::move(media)), flags_(std::move(flags)) {}
    Status read(std::uint32_t first, std::uint32_t count, std::uint8_t* out) override {
        return media_->read(first, count, out);
    }
    Status write(std::uint32_t first, std::uint32_t count,
                 std::span<const WritePiece> pieces) override {
        // Metadata writes always go straight to the media, verified when the machine's verify flag
        // is set.
        return media_->write(first, count, pieces, flags_->verify);
    }
    bool write_protected() const override { return media_->write_protected(); }
    Status write_data(std::uint32_t first, std::uint32_t count,
                      std::span<const WritePiece> pieces) override {
        // With verify on, data writes take the same verified path. With it off, they go through
        // write_held, and holds_writes() reports true in exactly that case.
        if (flags_->verify) return write(first, count, pieces);
        return media_->write_held(first, count, pieces);
    }
    Status flush() override { return media_->flush(); }
    bool holds_writes() const override { return !flags_->verify; }

  private:
    std::shared_ptr<ImageMedia> media_;
    std::shared_ptr<const MachineFlags> flags_;
};

// Serves a directory search from the list of entries taken when the search began. Changes made to
// the directory afterwards do not show up in a running search. Once the list is used up, every
// call returns kNoMoreFiles.
class Snapshot final : public DirSearch {
  public:
    explicit Snapshot(std::vector<FoundEntry> entries) : entries_(std::move(entries)) {}
    Result<FoundEntry> next() override {
        if (index_ >= entries_.size()) return kNoMoreFiles;
        return entries_[index_++];
    }

  private:
    std::vector<FoundEntry> entries_;
    std::size_t index_ = 0;
};

// Is both the DOS drive and its own block device. ready() mounts the FatVolume on demand. The
// volume is dropped when the media's generation moves past seen_, or when raw sector work writes
// beneath it.
class ImageDrive final : public Drive, public BlockDevice {
  public:
    ImageDrive(const DriveConfig& config, std::shared_ptr<const MachineFlags> flags)
        : media_(std::make_shared<ImageMedia>(config)),
          flags_(flags),
          device_(std::make_shared<MediaSectors>(media_, flags)) {
        const DisketteFormat* kind = diskette_format(config.image_kb);
        // An image size with no known diskette format falls back to the 1440 KB format, so kind_
        // always holds a real format. params_ starts at that format's full geometry.
        kind_ = kind != nullptr ? *kind : *diskette_format(1440);
        params_.device_type = kind_.device_type;
        params_.cylinders = kind_.cylinders;
        params_.bpb = kind_.bpb;
    }

    // Held changes are committed on destruction; a failure cannot be reported from here and is
    // dropped.
    ~ImageDrive() override { (void)commit(); }
    ImageDrive(const ImageDrive&) = delete;
    ImageDrive& operator=(const ImageDrive&) = delete;

    DriveKind kind() const override { return DriveKind::kImage; }
    void disk_reset() override { media_->disk_reset(); }
    bool in_use_elsewhere() const override { return media_->in_use_elsewhere(); }
    Status commit() override {
        if (volume_ != nullptr) {
            // The volume's own held changes go first so the media flush after them carries them
            // out. A volume failure returns without flushing the media.
            if (Status s = volume_->commit(); !s.ok()) return s;
        }
        return media_->flush();
    }
    bool holds_changes() const override {
        return (volume_ != nullptr && volume_->holds_changes()) || media_->holds_sectors();
    }
    BlockDevice* block_device() override { return this; }

    Result<std::unique_ptr<DirSearch>> find_first(const DosPath& dir, const std::string& pattern,
                                                  std::uint8_t attributes,
                                                  SearchKind kind) override {
        // Every file call follows this pattern. ready() notices a disk change and mounts on
        // demand, and its error (not ready, general failure or the mount's own) is passed on
        // unchanged.
        auto v = ready();
        if (!v.ok()) return v.error();
        auto found = (*v)->search(dir, pattern, attributes, kind);
        if (!found.ok()) return found.error();
        // The whole result is copied into a Snapshot, so the search holds no reference to the
        // volume.
        return std::unique_ptr<DirSearch>(std::make_unique<Snapshot>(std::move(*found)));
    }
    Result<DosPath> resolve_directory(const DosPath& dir) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->resolve_directory(dir);
    }
    Status make_directory(const DosPath& path, std::string_view host_name) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->make_directory(path, host_name);
    }
    Status remove_directory(const DosPath& path) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->remove_directory(path);
    }
    Result<std::unique_ptr<File>> open(const DosPath& path, OpenMode mode,
                                       ShareMode share) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->open(path, mode, share);
    }
    Result<std::unique_ptr<File>> create(const DosPath& path, std::uint8_t attr,
                                         std::string_view host_name) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->create(path, attr, host_name);
    }
    Result<std::uint8_t> get_attributes(const DosPath& path) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->get_attributes(path);
    }
    Status set_attributes(const DosPath& path, std::uint8_t attr) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->set_attributes(path, attr);
    }
    Status rename(const DosPath& from, const DosPath& to, std::string_view host_name) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->rename(from, to, host_name);
    }
    Result<std::string> carried_name(const DosPath& dir, std::string_view host_name,
                                     const std::string& dos_name) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->carried_name(dir, host_name, dos_name);
    }
    Result<std::string> host_name(const DosPath& path) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->host_name(path);
    }
    Status remove(const DosPath& path) override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->remove(path);
    }
    Result<TrueName> true_name(const DosPath& path) override {
        auto v = ready();
        if (v.ok()) {
            auto names = (*v)->true_name(path);
            if (!names.ok()) return names.error();
            return TrueName{std::move(*names), std::nullopt};
        }
        // DOS forms the canonical name without reading the disk.
        DosPath spelled;
        // Each part takes its valid_dos_name form when it has one and otherwise stays as spelled.
        for (const std::string& part : path) spelled.push_back(valid_dos_name(part).value_or(part));
        return TrueName{std::move(spelled), std::nullopt};
    }
    Result<DiskSpace> disk_space() override {
        auto v = ready();
        if (!v.ok()) return v.error();
        return (*v)->space();
    }

    // --- Block device ---
    MediaState media_state() override {
        // look() runs first so a swapped or vanished image is noticed before its state is
        // reported.
        look();
        return media_->state();
    }
    bool write_protected() override {
        look();
        return media_->write_protected();
    }
    // Returns the current parameters, which set_device_params may have narrowed below the
    // format's.
    Result<DeviceParams> get_device_params() override { return params_; }

    Status set_device_params(const DeviceParams& p) override {
        const Bpb& b = p.bpb;
        const Bpb& most = kind_.bpb;
        // Accepts only a geometry with kSectorSize-byte sectors that stays within the configured
        // format in sectors per track, heads, cylinders and total sectors. For example, on a kind
        // with 9 sectors per track, a BPB asking for 10 is refused with invalid function.
        const bool fits = b.bytes_per_sector == kSectorSize && b.sectors_per_track > 0 &&
                          b.sectors_per_track <= most.sectors_per_track && b.heads > 0 &&
                          b.heads <= most.heads && p.cylinders > 0 &&
                          p.cylinders <= kind_.cylinders && b.total_sectors() <= capacity_sectors();
        if (!fits) return kInvalidFunction;
        // Only these fields are taken; device_type stays the format's.
        params_.special_functions = p.special_functions;
        params_.device_attributes = p.device_attributes;
        params_.cylinders = p.cylinders;
        params_.media_type = p.media_type;
        params_.bpb = b;
        return {};
    }

    Status format_track(int head, int cylinder) override {
        // Settling first sends anything the volume still holds to the media before the track is
        // formatted. drop_volume afterwards detaches the volume without committing.
        if (Status s = settle(); !s.ok()) return s;
        const Bpb& b = params_.bpb;
        if (head < 0 || cylinder < 0 || head >= b.heads || cylinder >= params_.cylinders)
            return kSectorNotFound;
        // Tracks are laid out cylinder by cylinder, head within cylinder. With 2 heads and 9
        // sectors per track, cylinder 3 head 1 starts at (3*2+1)*9 = 63.
        const std::uint64_t first =
            (std::uint64_t(cylinder) * b.heads + std::uint64_t(head)) * b.sectors_per_track;
        // The bound passed is the format's full capacity, not the possibly narrowed params_.
        const Status s = media_->format(first, b.sectors_per_track, capacity_sectors());
        // After a successful format the mounted volume no longer matches the disk. The next file
        // call mounts afresh.
        if (s.ok()) drop_volume();
        return s;
    }

    Status set_access_flag(bool allowed) override {
        // The flag gates only read_sectors and write_sectors.
        access_allowed_ = allowed;
        return {};
    }

    Status set_media_id(std::uint32_t serial, std::string_view label,
                        std::string_view fs_type) override {
        if (Status s = settle(); !s.ok()) return s;
        std::uint8_t boot[kSectorSize];
        if (Status s = media_->read(0, 1, boot); !s.ok()) return s;
        // Offset 38 holds the FAT extended boot signature 0x29. Without it the boot sector has no
        // serial, label or type fields to set.
        if (boot[38] != 0x29) return kInvalidData;
        // The serial is stored little-endian at offset 39, so 0x12345678 becomes the bytes 78 56
        // 34 12.
        for (int i = 0; i < 4; ++i) boot[39 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
        pad(boot + 43, label, 11);
        pad(boot + 54, fs_type, 8);
        const WritePiece piece{boot, sizeof boot};
        const Status s = media_->write(0, 1, std::span(&piece, 1), flags_->verify);
        // The volume is dropped even when the write failed, so the next mount reads the boot
        // sector afresh.
        drop_volume();
        return s;
    }

    Status read_sectors(std::uint32_t first, std::uint32_t count, void* buffer) override {
        if (Status s = settle(); !s.ok()) return s;
        // With access off, sector reads fail with general failure while a disk is in. With no
        // disk, the call goes on to the media, which reports for itself.
        if (!access_allowed_ && media_->state() != MediaState::kNoDisk) return kGeneralFailure;
        return media_->read(first, count, static_cast<std::uint8_t*>(buffer));
    }

    Status write_sectors(std::uint32_t first, std::uint32_t count, const void* buffer) override {
        if (Status s = settle(); !s.ok()) return s;
        if (!access_allowed_ && media_->state() != MediaState::kNoDisk) return kGeneralFailure;
        // The byte length is the sector count times 512.
        const WritePiece piece{static_cast<const std::uint8_t*>(buffer), std::size_t{count} * 512};
        const Status s = media_->write(first, count, std::span(&piece, 1), flags_->verify);
        // The file system was written beneath: read it afresh.
        drop_volume();
        return s;
    }

    // Both advance to another disk image; they differ only in the fresh_when_missing flag passed
    // to the media.
    Status next_disk() override { return move_on(true); }
    Status next_input_disk() override { return move_on(false); }
    Status rescan() override {
        if (Status s = commit(); !s.ok()) return s;
        drop_volume();
        media_->rescan();
        media_->check();
        // Recording the new generation keeps the next look() from treating the rescan as a disk
        // change.
        seen_ = media_->generation();
        return {};
    }
    int disk_number() const override { return media_->disk_number(); }

  private:
    Status move_on(bool fresh_when_missing) {
        // A failed commit leaves the current disk in place and returns its error.
        if (Status s = commit(); !s.ok()) return s;
        drop_volume();
        const Status s = media_->next_disk(fresh_when_missing);
        // seen_ follows the media even when next_disk failed, since the volume is already dropped.
        seen_ = media_->generation();
        return s;
    }

    static void pad(std::uint8_t* to, std::string_view text, std::size_t width) {
        // Longer text is cut at `width`, and shorter text is padded with spaces. No terminator is
        // written.
        for (std::size_t i = 0; i < width; ++i)
            to[i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
    }

    // The configured format's full size, whatever params_ now says.
    std::uint64_t capacity_sectors() const { return std::uint64_t{kind_.bpb.total_sectors()}; }

    void drop_volume() {
        // Detaching first means any other owner of the shared volume sees it as detached. Its FAT
        // flushes then fail with general failure.
        if (volume_ != nullptr) volume_->detach();
        volume_.reset();
    }

    // Raw sector work sees and replaces what the file system wrote.
    Status settle() {
        // Committing after look() sends held changes to the disk now in the drive, not to one that
        // was swapped out.
        look();
        return commit();
    }

    // Notices a swapped, changed or vanished image; what the old disk was
    // given goes to it first.
    void look() {
        // The commit result is ignored: the old disk gets what can be written before check() moves
        // on.
        if (media_->change_line() && volume_ != nullptr) (void)volume_->commit();
        media_->check();
        // A new generation means a different or changed disk, so the volume built for the old one
        // is dropped.
        if (media_->generation() != seen_) {
            drop_volume();
            seen_ = media_->generation();
        }
    }

    Result<FatVolume*> ready() {
        look();
        if (media_->state() == MediaState::kNoDisk) return kNotReady;
        // A volume detached elsewhere, such as after a failed FAT write, is thrown away so a fresh
        // mount replaces it.
        if (volume_ != nullptr && volume_->detached()) volume_.reset();
        if (volume_ == nullptr) {
            auto mounted = FatVolume::mount(device_);
            // A diskette never formatted (or formatted only in part since)
            // gives what DOS reports for it: a general failure.
            if (!mounted.ok())
                return media_->state() == MediaState::kBlank ? kGeneralFailure : mounted.error();
            volume_ = std::move(*mounted);
        }
        return volume_.get();
    }

    std::shared_ptr<ImageMedia> media_;
    std::shared_ptr<const MachineFlags> flags_;
    // Wraps the same media_ that this class holds, so file-system writes and raw sector work reach
    // one ImageMedia.
    std::shared_ptr<SectorDevice> device_;
    std::shared_ptr<FatVolume> volume_;
    // The media generation the current volume was mounted for.
    std::uint64_t seen_ = 0;
    DisketteFormat kind_;
    DeviceParams params_;
    // Cleared by set_access_flag to block raw sector reads and writes while a disk is in.
    bool access_allowed_ = true;
};

}  // namespace

// Builds an image drive for one configured drive. The flags are shared with the drive's sector
// device, so later changes to verify reach it.
std::unique_ptr<Drive> make_image_drive(const DriveConfig& config,
                                        std::shared_ptr<const MachineFlags> flags) {
    return std::make_unique<ImageDrive>(config, std::move(flags));
}

}  // namespace zefra::platform
