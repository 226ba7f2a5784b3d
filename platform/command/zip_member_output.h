// Where one extracted member's data goes. The data is written into a work
// file made new in the target directory (never through a link, never over
// an existing name) and takes the member's name only once it is complete
// and checked, so a damaged member or a full disk leaves the existing file
// of that name as it was. Targets follow the copies' rules: an existing
// read-only, hidden or system file or a directory is never replaced.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/dos/dos.h"

namespace zefra::platform::command {

class MemberOutput {
  public:
    explicit MemberOutput(Dos& dos) : dos_(dos) {}
    ~MemberOutput() { abandon(); }
    MemberOutput(const MemberOutput&) = delete;
    MemberOutput& operator=(const MemberOutput&) = delete;

    // Checks the target `dir` + `name` (a member's own name, code page 437;
    // a name that is not 8.3 is kept as the entry's long name) and the room
    // for `size` bytes, then opens the work file.
    DosError open(const std::string& dir, const std::string& name, std::uint64_t size);
    // The target as the messages name it.
    const std::string& target() const { return target_; }
    bool write(const char* data, std::size_t size);
    // Stamps, closes and puts the work file in place of the target.
    DosError commit(std::time_t mtime);
    // Removes the work file; the target is untouched. Safe when nothing is open.
    void abandon();

  private:
    Dos& dos_;
    std::unique_ptr<File> file_;
    std::string target_;     // DOS path of the member's name
    std::string host_name_;  // its long name, when it is not 8.3
    std::string work_;       // DOS path of the work file, while it exists
};

}  // namespace zefra::platform::command
