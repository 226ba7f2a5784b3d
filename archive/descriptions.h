// File descriptions kept in DESCRIPT.ION (one line per file: the name, one
// blank, the description), carried along with copied and moved files under
// /4; and the target attribute reset of /RT.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/messages.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"

namespace zefra {

inline constexpr const char* kDescriptionFile = "DESCRIPT.ION";
inline constexpr const char* kDescriptionWork = "DESCRIPT.A$A";

// The part of a DESCRIPT.ION line that is read: longer lines are cut.
inline constexpr std::size_t kDescriptionLineMax = 199;

class Descriptions {
  public:
    Descriptions(platform::Dos& dos, Console& console, const CopyOptions& options)
        : dos_(dos), console_(console), options_(options) {}

    // Carries the description of `source_path`'s file into the DESCRIPT.ION
    // of `target_path`'s directory and, for a move, drops it from the
    // source's. Both paths are full ("C:\DOCS\A.TXT"). Nothing in test mode.
    // Failures are shown and awaited; the run goes on.
    void keep_description(const std::string& source_path, const std::string& target_path);

    // True with the description of `name` in `directory`'s DESCRIPT.ION;
    // false when it has none or there is no DESCRIPT.ION. Names compare
    // ignoring case.
    bool lookup_description(const std::string& directory, const std::string& name,
                            std::string& description);
    // Appends "NAME DESCRIPTION" (creating the file when missing): true, or
    // false when the directory already describes the name (left unchanged) or
    // the file cannot be written (left as it was).
    bool add_description(const std::string& directory, const std::string& name,
                         const std::string& description);
    // Drops every line of `name` through DESCRIPT.A$A, keeping DESCRIPT.ION's
    // attributes: true, or false when nothing was dropped or the new file
    // could not be put in place (the old one then stays whole).
    bool remove_description(const std::string& directory, const std::string& name);

    // /RT on the target file: a hidden file is left read-only at most and
    // visible; the archive attribute is cleared. True, or false after a
    // message.
    bool reset_attr(const std::string& path);

    // The key wait after a message; the default waits through the console.
    std::function<int()> wait_key;

  private:
    enum class Added { kAdded, kAlreadyDescribed, kWriteFailed };
    Added append_entry(const std::string& directory, const std::string& name,
                       const std::string& description);
    // Shows why an attribute was not set; false, for reset_attr to return.
    bool attr_failed(platform::DosError error, const std::string& path);
    void pause();

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
};

}  // namespace zefra
