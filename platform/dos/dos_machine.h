// The Dos facade over a table of drives: drive letters, the current drive,
// each drive's current directory, and DOS path parsing. The host process's
// working directory is never changed.
#pragma once

#include <array>
#include <memory>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"

namespace zefra::platform {

class DosMachine final : public Dos {
  public:
    using DriveArray = std::array<std::unique_ptr<Drive>, 26>;
    DosMachine(DriveArray drives, std::shared_ptr<MachineFlags> flags);

    // Start-up position: a drive and its current directory (canonical names).
    void set_start(int drive, DosPath directory);
    // The drive whose host directory holds `host_path` most closely (links
    // resolved), and the DOS path there; -1 when none does.
    std::pair<int, DosPath> locate_host_path(const std::string& host_path) const;
    Drive* drive(int letter) const;

    int current_drive() const override { return current_; }
    Status set_current_drive(int drive) override;
    DriveKind drive_kind(int drive) const override;
    Result<std::string> current_directory(int drive) const override;
    Status change_directory(const std::string& path) override;
    Status make_directory(const std::string& path, std::string_view host_name = {}) override;
    Status remove_directory(const std::string& path) override;
    Result<std::string> true_name(const std::string& path) const override;

    Result<std::unique_ptr<DirSearch>> find_first(const std::string& spec, std::uint8_t attributes,
                                                  SearchKind kind) override;
    Result<FoundEntry> look(const std::string& path, std::uint8_t attributes) override;

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode,
                                       ShareMode share = ShareMode::kCompat) override;
    Result<std::unique_ptr<File>> create(const std::string& path, std::uint8_t attr = 0,
                                         std::string_view host_name = {}) override;
    Result<std::unique_ptr<File>> create_new(const std::string& path, std::uint8_t attr = 0,
                                             std::string_view host_name = {}) override;
    Result<std::uint8_t> get_attributes(const std::string& path) const override;
    Status set_attributes(const std::string& path, std::uint8_t attr) override;
    Status rename(const std::string& from, const std::string& to,
                  std::string_view host_name = {}) override;
    Status remove(const std::string& path) override;
    Status replace(const std::string& from, const std::string& to,
                   std::string_view host_name = {}) override;
    Result<std::string> carried_name(const std::string& dir, std::string_view host_name,
                                     const std::string& dos_name) override;
    Result<std::string> host_name(const std::string& path) const override;
    std::optional<std::string> host_path(const std::string& path) const override;
    bool same_file(const std::string& a, const std::string& b) const override;
    Status copy_link(const std::string& from, const std::string& to,
                     std::string_view host_name = {}) override;

    Result<DiskSpace> disk_space(int drive) const override;
    Result<BlockDevice*> block_device(int drive) override;
    bool in_use_elsewhere(int drive_number) const override {
        const Drive* d = drive(drive_number);
        return d != nullptr && d->in_use_elsewhere();
    }

    void set_critical_handler(CriticalHandler handler) override { critical_ = std::move(handler); }

    bool verify() const override { return flags_->verify; }
    void set_verify(bool on) override { flags_->verify = on; }
    void disk_reset() override {
        (void)flush_buffers();
        for (auto& drive : drives_)
            if (drive != nullptr) drive->disk_reset();
    }
    Status flush_buffers() override;
    bool holds_changes() const override { return others_hold_changes(-1); }
    int version() const override { return 622; }

  private:
    // Makes a call again while it fails with a critical error and the
    // handler answers retry.
    template <class Call>
    auto guarded(int drive, bool writing, Call call) const -> decltype(call()) {
        for (;;) {
            auto result = call();
            if (result.ok() || !is_critical_error(result.error()) || !critical_ ||
                critical_(result.error(), drive, writing) != CriticalAnswer::kRetry) {
                return result;
            }
            // The user was asked to put things right: look at the disk again.
            if (drive >= 0 && drive < 26 && drives_[drive] != nullptr) drives_[drive]->disk_reset();
        }
    }
    // Creates (AH=3Ch) or creates new (AH=5Bh).
    Result<std::unique_ptr<File>> make_file(const std::string& path, std::uint8_t attr,
                                            bool must_be_new, std::string_view host_name);
    Result<std::unique_ptr<File>> guard_file(Result<std::unique_ptr<File>> file, int drive);
    CriticalHandler critical_;
    struct Located {
        int letter = 0;
        Drive* drive = nullptr;
        DosPath path;
    };
    // Parses a DOS path against the current drive and directories.
    Result<Located> locate(const std::string& path) const;
    // A path already split from its drive (-1: the current drive).
    Result<Located> locate(int letter, std::string_view rest) const;
    // A search's directory, located, and its last component in upper case.
    Result<std::pair<Located, std::string>> locate_search(const std::string& spec) const;
    Result<std::pair<Located, Located>> locate_pair(const std::string& from,
                                                    const std::string& to) const;
    // Renames (or with `replacing` puts in the place of) an entry; both
    // paths on one drive.
    Status move_entry(const std::string& from, const std::string& to, bool replacing,
                      std::string_view host_name);
    // What image drives hold back goes out before a change that could undo
    // or outlast it: anything on a host drive, and anywhere a deletion,
    // rename, attribute change or rewrite of an existing file.
    Status flush_before(const Located& where, bool destructive);
    bool others_hold_changes(int letter) const;

    DriveArray drives_;
    std::array<DosPath, 26> current_dirs_;
    int current_ = 2;
    std::shared_ptr<MachineFlags> flags_;
    mutable std::array<std::optional<std::string>, 26> real_roots_;  // roots, links resolved
    bool flushing_ = false;
    // Directories of paths from the root parsed lately ("\\DOCS\\" of
    // "\\DOCS\\A.TXT"): a copy names files in its source and target
    // directories many times in one file's step, and the next file's lie
    // there too.
    struct ParsedPath {
        int letter = -1;
        std::string dir;
        DosPath path;
    };
    mutable std::array<ParsedPath, 4> parsed_;
    mutable std::size_t next_parsed_ = 0;
};

}  // namespace zefra::platform
