// Where the data of one copy goes while it is written. A failed copy never
// leaves a partial target and never destroys the old one before the new one
// is complete: on host-directory drives the data goes to a temporary file in
// the target directory that replaces the target only when it is finished;
// image drives write new clusters that take the old file's place at close
// (in place only when asked, for a disk without room for both); appending
// writes in place and is rolled back on failure. A temporary file is held as a work file while it
// lives (locked, and removed if a signal ends the program), and work files that killed runs left in
// a directory are removed when a copy first writes there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/dos/dos.h"

namespace zefra {

class TargetOutput {
  public:
    enum class Kind { kTemporary, kInPlace, kAppend };

    explicit TargetOutput(platform::Dos& dos) : dos_(dos) {}
    ~TargetOutput() { abandon(); }
    TargetOutput(const TargetOutput&) = delete;
    TargetOutput& operator=(const TargetOutput&) = delete;

    // How `name` would be written: appended when `append` and it exists,
    // else through a temporary file on host directories, else in place.
    Kind plan(const std::string& name, bool append) const;

    // Opens `name` for the copy. An existing target that is read-only,
    // hidden, system or a directory is refused with kAccessDenied, as DOS
    // refuses to create over it, unless `protection_lifted` (then never a
    // directory).
    // A new target is made under `host_name` when given (see Dos::create).
    platform::DosError open(const std::string& name, bool append, bool protection_lifted,
                            std::string_view host_name = {});

    // Whether the next open of an existing target gives the old file up at
    // once and writes in its room: for a disk that cannot hold both. Lasts
    // one open.
    void give_old_up_first(bool on) { give_old_up_ = on; }

    // /RO and /SF, before opening again with the protection lifted: in place
    // the attributes are cleared now, as DOS needs; a temporary file leaves
    // the old target untouched until it replaces it.
    platform::Status lift_protection(const std::string& name, bool append);

    // Appending: where the new data starts, and whether it overwrites a
    // final Ctrl-Z; a rollback restores both.
    void set_append_start(std::uint64_t position, bool over_ctrl_z);

    bool is_open() const { return file_ != nullptr && !closed_; }
    Kind kind() const { return kind_; }
    platform::File& file() { return *file_; }
    // The file the data is written into: the temporary file or the target.
    const std::string& written_path() const { return written_; }

    // The source's own time of last write as the host keeps it (finer than
    // DOS's), for set_date_time; nothing where the source has none.
    void keep_exact_time(std::optional<platform::ExactTime> time) { exact_ = time; }
    // Stamps the written file with the source's date and time: to the
    // nanosecond where both the source and the written file keep host times,
    // else DOS's date and time.
    platform::Status set_date_time(std::uint16_t date, std::uint16_t time);

    // Closes the data handle; its error (a full disk may show only here) is
    // returned. A work file stays held until commit or abandon.
    platform::Status close();
    // Puts the finished, closed file in place of the target.
    platform::Status commit();
    // Undoes everything since open: removes what was created, rolls an
    // append back. Safe to call when nothing is open.
    void abandon();

  private:
    Kind plan_for(const std::string& name, bool append,
                  const platform::Result<std::uint8_t>& attr) const;
    platform::Result<std::unique_ptr<platform::File>> create_work_file(const std::string& dir);
    void sweep(const std::string& dir);
    void reset();

    platform::Dos& dos_;
    std::unique_ptr<platform::File> file_;  // kept past close: a work file stays held
    bool closed_ = false;
    bool active_ = false;  // opened and neither committed nor abandoned
    Kind kind_ = Kind::kInPlace;
    std::string target_;     // the target's name as given
    std::string written_;    // where the data goes
    std::string host_name_;  // the own name a new target is made under, if any
    bool protection_lifted_ = false;
    bool give_old_up_ = false;                   // see give_old_up_first
    std::optional<std::uint64_t> append_start_;  // unknown: nothing to roll back
    bool over_ctrl_z_ = false;
    std::optional<std::pair<std::uint16_t, std::uint16_t>>
        old_stamp_;                                 // appended target's date and time
    std::optional<platform::ExactTime> old_exact_;  // the same, as the host keeps it
    std::optional<platform::ExactTime> exact_;      // the source's, for set_date_time
    std::set<std::string> swept_;                   // directories already rid of left work files
};

}  // namespace zefra
