// The exclude file (/EX, /EX:name): a text file of file specifications that
// keeps files out of a run, with whole-subtree entries ("\OLD\**\*.*") and
// SEL lines that turn it into a selection list. It is read once, on the
// first test, and every full path the scans deliver is tested against it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/messages.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"

namespace zefra {

// Results of exclude_test.
enum class ExcludeResult {
    kKeep,
    kLeaveOut,
    kRestOfDirectory,  // leave out this file and the rest of its directory
};

// Exit codes of the fatal load errors.
inline constexpr int kExcludeExitNotFound = 8;
inline constexpr int kExcludeExitEmpty = 16;
inline constexpr int kExcludeExitSyntax = 17;

// A specification split into its parts, each as written ("C:", "\OLD\",
// "NAME", ".EXT"); an empty text is an absent part.
struct SpecParts {
    std::string drive;
    std::string dir;
    std::string name;
    std::string ext;
    bool wildcards = false;  // the name or extension holds '*' or '?'
    bool any() const { return !drive.empty() || !dir.empty() || !name.empty() || !ext.empty(); }
};

// Splits [drive:][\dir\][name[.ext]]; "." and ".." are directories.
SpecParts split_spec(const std::string& spec);

struct ExcludeHooks {
    // Clears the screen before a fatal message (the full-screen display may
    // be up when the file is loaded).
    std::function<void()> clear_screen = [] {};
    // Ends the program with the exit code; the program passes
    // platform::end_program. When it returns (tests), loading stops and the
    // file answers ExcludeResult::kKeep from then on.
    std::function<void(int code)> fatal_exit = [](int) {};
};

class ExcludeFile {
  public:
    // `program_path` is the program's DOS path as it sees itself
    // ("C:\TOOLS\ZEFRA.EXE"); the file is looked for in its directory.
    ExcludeFile(platform::Dos& dos, Console& console, const CopyOptions& options,
                std::string program_path, ExcludeHooks hooks = {})
        : dos_(dos),
          console_(console),
          options_(options),
          program_path_(std::move(program_path)),
          hooks_(std::move(hooks)) {}

    // The DOS path the file is read from: a name with a drive or a '\' as it
    // stands, else the program's directory plus the name (the name alone when
    // the program's path has no "D:\").
    std::string file_path() const;

    // Loads the file unless it is loaded already (or under no /EX). 0, or the
    // exit code of a fatal error after its message and fatal_exit.
    int load();

    // Whether to keep the file, leave it out, or leave it out with the rest
    // of its directory. `path` is a full path (drive, directory, name); it is
    // compared in upper case. kKeep at once without /EX. The first call loads
    // the file: the program calls it once with "X.X" right after reading the
    // switches so that errors show before any work starts.
    ExcludeResult exclude_test(const std::string& path);

    // What was loaded (for tests and diagnostics).
    bool loaded() const { return state_ == State::kLoaded; }
    bool has_select_lines() const { return has_select_; }
    std::size_t entry_count() const { return entries_.size(); }

  private:
    enum class State { kNotLoaded, kLoaded, kFailed };
    struct Entry {
        bool select = false;  // SEL line, else an exclude line
        SpecParts parts;
        std::string pattern;  // name plus extension, for match_name
    };

    int fail(int code);
    int read_text(const std::string& path, std::string& text);
    int parse(const std::string& path, const std::string& text);
    // How one entry meets a file.
    enum class Meets { kNo, kYes, kWholeTree };
    Meets test_entry(const Entry& entry, const SpecParts& file, const std::string& file_name) const;

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    std::string program_path_;
    ExcludeHooks hooks_;

    State state_ = State::kNotLoaded;
    std::vector<Entry> entries_;
    bool has_select_ = false;
};

}  // namespace zefra
