// Where the data of one copy goes while it is written. A failed copy never
// leaves a partial target and never destroys the old one before the new one
// is complete: on host-directory drives the data goes to a temporary file in
// the target directory that replaces the target only when it is finished;
// image drives write in place; appending writes in place and is rolled back
// on failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/dos.h"

namespace zefra {

// Temporary names: "ZFR" and five digits with the extension ".$$$", which no
// finished target of a copy is given.
std::string temporary_name(const std::string& directory, int number);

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

    // /RO and /SF, before opening again with the protection lifted: in place
    // the attributes are cleared now, as DOS needs; a temporary file leaves
    // the old target untouched until it replaces it.
    platform::Status lift_protection(const std::string& name, bool append);

    // Appending: where the new data starts, and whether it overwrites a
    // final Ctrl-Z; a rollback restores both.
    void set_append_start(std::uint64_t position, bool over_ctrl_z);

    bool is_open() const { return file_ != nullptr; }
    Kind kind() const { return kind_; }
    platform::File& file() { return *file_; }
    // The file the data is written into: the temporary file or the target.
    const std::string& written_path() const { return written_; }

    // Closes the data handle; its error (a full disk may show only here) is
    // returned.
    platform::Status close();
    // Puts the finished, closed file in place of the target.
    platform::Status commit();
    // Undoes everything since open: removes what was created, rolls an
    // append back. Safe to call when nothing is open.
    void abandon();

  private:
    Kind plan_for(const std::string& name, bool append,
                  const platform::Result<std::uint8_t>& attr) const;
    void reset();

    platform::Dos& dos_;
    std::unique_ptr<platform::File> file_;
    bool active_ = false;  // opened and neither committed nor abandoned
    Kind kind_ = Kind::kInPlace;
    std::string target_;     // the target's name as given
    std::string written_;    // where the data goes
    std::string host_name_;  // the own name a new target is made under, if any
    bool protection_lifted_ = false;
    std::optional<std::uint64_t> append_start_;  // unknown: nothing to roll back
    bool over_ctrl_z_ = false;
    std::optional<std::pair<std::uint16_t, std::uint16_t>>
        old_stamp_;  // appended target's date and time
};

}  // namespace zefra
