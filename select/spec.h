// Source and target specifications: turning what the user typed ("A:",
// "..\DOC\*.TXT", "C:\UTIL", "NEWDIR") into a directory ending in '\', a
// name pattern and whether a directory was named, asking the user when a
// name without wildcards could be either. Also the rules of the
// comma-separated source list.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/messages.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"
#include "select/dir_entry.h"
#include "select/drives.h"
#include "select/search.h"

namespace zefra {

// Specification kinds.
inline constexpr int kSpecSource = 1;   // a source item
inline constexpr int kSpecTarget = 2;   // the target
inline constexpr int kSpecPattern = 3;  // a source matched by the program itself, or a list line

struct ResolvedSpec {
    std::string dir;      // drive and path ending in '\' ("C:\UTIL\")
    std::string name;     // file-name pattern ("*.TXT")
    std::string full;     // dir + name
    bool is_dir = false;  // the specification named a directory
};

// Answers of the directory-or-file question.
enum class DirOrFile {
    kDirectory,
    kFile,
    kStopAsking,  // a directory, and no name is asked about again this run
    kEsc,
};

// Where the resolver asks outside its own module.
struct SpecHooks {
    // Target drive check (kind 2 with a drive letter): true when the drive
    // can be used; may offer to format a diskette first.
    std::function<bool(char letter)> target_drive_usable = [](char) { return true; };
    // The directory-or-file question for `path`. The default asks through
    // the console.
    std::function<DirOrFile(const std::string& path)> ask_dir_or_file;
};

class SpecResolver {
  public:
    SpecResolver(platform::Dos& dos, Console& console, const CopyOptions& options,
                 DriveProbe& drives);

    // True when resolved into `out` (upper case); false when it failed after
    // showing why, or the user pressed Esc. A drive's current directory is
    // changed only while ".." is expanded and is always changed back.
    bool resolve(int kind, const std::string& spec, ResolvedSpec& out);

    // Set once the user answers S: no name is asked about again this run.
    bool stop_asking() const { return stop_asking_; }
    // Drive letter of the last target specification that named one.
    char target_drive() const { return target_drive_; }

    SpecHooks hooks;

  private:
    // Fill `out`; never fail, and answer true so resolve can end with either.
    bool split(const std::string& work, const std::string& cur_dir, ResolvedSpec& out);
    bool finish(ResolvedSpec& out);
    bool found_is_named_dir(const std::string& work, const std::string& typed,
                            const std::string& found_name) const;
    SearchResult retry_on_hard_disks(std::string& work, DirEntry& found);

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    DriveProbe& drives_;
    bool stop_asking_ = false;
    char target_drive_ = 0;
};

// Splits a specification into an existing directory and a name pattern by
// changing into it: `dir` as DOS reports it ("C:\UTIL", "C:\" for a root)
// and `name` ("*.*" when the whole specification is a directory). True when
// split; false when no directory part exists or the pattern is longer than
// 12 characters. The current drive and every current directory are as before.
bool split_by_chdir(platform::Dos& dos, const std::string& spec, std::string& dir,
                    std::string& name);

// --- The comma-separated source list ---

// Cuts the next item off `rest` at the first ','; true when another follows.
bool cut_next_spec(std::string& rest, std::string& item);
// Removes the '@' that marks a list file; true when there was one.
bool take_list_marker(std::string& item);
// A '*' followed by anything but '.', ' ', '\' or the end ("*TEST*.*").
bool is_extended_pattern(std::string_view item);
// kSpecPattern for an extended pattern or under /S, else kSpecSource.
int source_spec_kind(std::string_view item, const CopyOptions& options);

}  // namespace zefra
