#include "platform/fat/fat_file.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zefra::platform {
namespace {

constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFu;

class FatFile final : public File {
  public:
    FatFile(std::shared_ptr<FatVolume> volume, std::shared_ptr<FileNode> node, OpenMode mode,
            bool deny_read, bool deny_write)
        : volume_(std::move(volume)),
          node_(std::move(node)),
          mode_(mode),
          deny_read_(deny_read),
          deny_write_(deny_write) {}
    ~FatFile() override { close(); }

    Result<std::size_t> read(void* buffer, std::size_t size) override {
        if (node_ == nullptr) return kInvalidHandle;
        if (mode_ == OpenMode::kWrite) return kAccessDenied;
        if (volume_->detached()) return kGeneralFailure;
        if (pos_ >= node_->size) return std::size_t{0};
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, node_->size - pos_));
        // Bytes the entry claims but the chain does not hold are a read
        // error, never a silently short file.
        const Status s =
            volume_->file_io(node_->chain, pos_, static_cast<std::uint8_t*>(buffer), n, false);
        if (!s.ok()) return s.error();
        pos_ += n;
        return n;
    }

    Result<std::size_t> write(const void* buffer, std::size_t size) override {
        if (Status s = can_write(); !s.ok()) return s.error();
        if (size == 0) return std::size_t{0};
        if (pos_ + size > kMaxFileSize) return kDiskFull;
        if (Status s = put(pos_, static_cast<const std::uint8_t*>(buffer), size); !s.ok())
            return s.error();
        pos_ += size;
        return size;
    }

    Result<std::uint64_t> seek(std::int64_t offset, Whence whence) override {
        if (node_ == nullptr) return kInvalidHandle;
        const std::int64_t base = whence == Whence::kStart     ? 0
                                  : whence == Whence::kCurrent ? static_cast<std::int64_t>(pos_)
                                                               : node_->size;
        const std::int64_t target = base + offset;
        if (target < 0) return kSeekError;
        pos_ = static_cast<std::uint64_t>(target);
        return pos_;
    }

    Status truncate(std::uint64_t size) override {
        if (Status s = can_write(); !s.ok()) return s;
        if (size > kMaxFileSize) return kDiskFull;
        // Cutting a file made over an old one gives the old one up at once:
        // the way to write in place where there is no room for both.
        if (node_->replacing) {
            if (Status s = volume_->update_entry(*node_, true, nullptr); !s.ok()) return s;
            written_ = true;
        }
        if (size > node_->size) return put(node_->size, nullptr, size - node_->size);
        if (size == node_->size) return {};
        const std::uint32_t cb = volume_->cluster_bytes();
        const std::size_t keep = static_cast<std::size_t>((size + cb - 1) / cb);
        const FatVolume::WriteThrough through(*volume_);
        if (!through.status().ok()) return through.status();
        // The entry gives the clusters up before the FAT frees them.
        FileNode shorter = *node_;
        shorter.size = static_cast<std::uint32_t>(size);
        shorter.chain.resize(std::min(keep, shorter.chain.size()));
        if (Status s = volume_->update_entry(shorter, true, nullptr); !s.ok()) return s;
        node_->size = shorter.size;
        node_->disk_first = shorter.disk_first;
        node_->entry_pending = false;
        written_ = true;
        volume_->cut(node_->chain, keep);
        return volume_->flush_fat();
    }

    Result<std::pair<std::uint16_t, std::uint16_t>> get_date_time() override {
        if (node_ == nullptr) return kInvalidHandle;
        if (pending_) return std::pair{pending_->date, pending_->time};
        return volume_->entry_date_time(node_->ref);
    }

    // As DOS, the stamp goes into the entry at close; later writes on this
    // handle do not replace it.
    Status set_date_time(std::uint16_t date, std::uint16_t time) override {
        if (node_ == nullptr) return kInvalidHandle;
        pending_ = EntryStamp{date, time};
        return {};
    }

    Status close() override {
        if (node_ == nullptr) return {};
        Status status;
        if (written_ || pending_ || node_->entry_pending) {
            const EntryStamp stamp = pending_ ? *pending_ : volume_->now_stamp();
            status = volume_->detached() ? Status(kGeneralFailure)
                                         : volume_->update_entry(*node_, written_, &stamp);
        }
        volume_->close_node(node_, mode_ != OpenMode::kWrite, mode_ != OpenMode::kRead, deny_read_,
                            deny_write_);
        node_.reset();
        return status;
    }

    bool discard() override {
        if (node_ == nullptr || !node_->replacing) return false;
        volume_->drop_replacement(*node_);
        volume_->close_node(node_, mode_ != OpenMode::kWrite, mode_ != OpenMode::kRead, deny_read_,
                            deny_write_);
        node_.reset();
        return true;
    }

  private:
    Status can_write() const {
        if (node_ == nullptr) return kInvalidHandle;
        if (mode_ == OpenMode::kRead) return kAccessDenied;
        if (volume_->detached()) return kGeneralFailure;
        if (volume_->device().write_protected()) return kWriteProtected;
        // Never extend or cut a chain that another file shares or that
        // breaks off: that would damage the other file.
        if (node_->damaged) return kGeneralFailure;
        return {};
    }

    // Writes `size` bytes (zeros when `data` is null) at `at`, zero-filling
    // from the old end when `at` lies beyond it. Data first; the FAT and the
    // entry follow (the volume writes the FAT before any entry).
    Status put(std::uint64_t at, const std::uint8_t* data, std::size_t size) {
        const std::uint32_t cb = volume_->cluster_bytes();
        const std::uint64_t end = at + size;
        const std::uint64_t need = (end + cb - 1) / cb;
        std::vector<std::uint32_t> more;
        if (need > node_->chain.size()) {
            auto got = volume_->allocate(static_cast<std::uint32_t>(need - node_->chain.size()));
            if (!got.ok()) return got.error();
            more = std::move(*got);
        }
        std::vector<std::uint32_t> chain = node_->chain;
        chain.insert(chain.end(), more.begin(), more.end());
        Status s;
        const std::uint64_t kept = std::max<std::uint64_t>(node_->size, at);
        if (at > node_->size) s = zeros(chain, node_->size, at - node_->size);
        if (s.ok()) {
            s = data != nullptr
                    ? volume_->file_io(chain, at, const_cast<std::uint8_t*>(data), size, true, kept)
                    : zeros(chain, at, size);
        }
        if (!s.ok()) {
            volume_->release(more);
            return s;
        }
        volume_->link(node_->chain, more);
        node_->chain = std::move(chain);
        written_ = true;
        node_->size = static_cast<std::uint32_t>(std::max<std::uint64_t>(end, node_->size));
        // A chain the entry on disk holds grows there at once, FAT before
        // entry; a chain no entry names yet goes out with the entry at close.
        if (!more.empty() && node_->disk_first != 0)
            return volume_->update_entry(*node_, true, nullptr);
        return {};
    }

    Status zeros(const std::vector<std::uint32_t>& chain, std::uint64_t at, std::uint64_t size) {
        std::vector<std::uint8_t> zero(
            static_cast<std::size_t>(std::min<std::uint64_t>(size, 65536)), 0);
        while (size > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(size, zero.size()));
            if (Status s = volume_->file_io(chain, at, zero.data(), n, true, node_->size); !s.ok())
                return s;
            at += n;
            size -= n;
        }
        return {};
    }

    std::shared_ptr<FatVolume> volume_;
    std::shared_ptr<FileNode> node_;
    OpenMode mode_;
    bool deny_read_;
    bool deny_write_;
    std::uint64_t pos_ = 0;
    bool written_ = false;
    std::optional<EntryStamp> pending_;
};

}  // namespace

std::unique_ptr<File> make_fat_file(std::shared_ptr<FatVolume> volume,
                                    std::shared_ptr<FileNode> node, OpenMode mode, bool deny_read,
                                    bool deny_write) {
    return std::make_unique<FatFile>(std::move(volume), std::move(node), mode, deny_read,
                                     deny_write);
}

}  // namespace zefra::platform
