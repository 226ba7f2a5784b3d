// The work directory ZEFRA.TMP in which ZIP members are extracted, the
// extraction of one member into it, and the deletion of a moved member from
// its archive, both through the archivers' command lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/messages.h"
#include "options/copy_options.h"
#include "platform/command/command.h"
#include "platform/command/zip_directory.h"
#include "platform/dos/dos.h"

namespace zefra {

inline constexpr const char* kZipWorkName = "ZEFRA.TMP";

class ZipWork {
  public:
    // `program_path` is the program's DOS path ("C:\...\ZEFRA.EXE"), whose
    // directory takes the work directory where the current drive's root
    // cannot, and the archivers' output under /DZ.
    ZipWork(platform::Dos& dos, Console& console, platform::CommandProcessor& commands,
            const CopyOptions& options, std::string program_path);

    // Makes sure a member of `size` bytes can be extracted: the work
    // directory exists (made when missing) and its drive has the room. False
    // after "Insufficient space to extract zip file on drive %c" or "Erorr
    // making the ZEFRA temporary directory".
    bool prepare(std::uint64_t size);
    // The work directory with its drive and a trailing '\' (after prepare).
    const std::string& dir() const { return dir_; }

    // Extracts the member into the work directory, where a stale file of
    // its name is removed first. The DOS path of the extracted copy, or
    // nothing after a message.
    std::optional<std::string> extract(const std::string& zip_path,
                                       const platform::ZipMember& member);
    // Deletes an extracted copy; false after the alert and "Error deleting %s".
    bool remove_copy(const std::string& path);
    // Deletes the member, by its whole stored name, from its archive; false
    // after "Error deleting %s from %s".
    bool delete_member(const std::string& zip_path, const platform::ZipMember& member);
    // Removes the work directory; silently nothing while it holds files.
    void remove_dir();

    // Makes the program's own directory when it does not exist yet.
    std::function<void()> make_program_dir;

  private:
    std::string program_dir() const;
    bool make_dir(const std::string& dir);
    // " > NUL", or under /DZ " > " and a file of the program's directory.
    std::optional<std::string> output_to(const char* debug_file) const;
    // Runs an archiver's line; its result, or -1 when the line cannot be built.
    int run_archiver(const std::string& line, const std::string& what);

    platform::Dos& dos_;
    Console& console_;
    platform::CommandProcessor& commands_;
    const CopyOptions& options_;
    std::string program_path_;
    std::string dir_;
};

// Removes the work directories a run under /IZ may have made, where empty.
void remove_zip_work_dirs(platform::Dos& dos, const std::string& program_path);

}  // namespace zefra
