// Input file lists: a source item "@NAME" names a text file of file
// specifications, one a line, or a saved DIR listing. Without /S each line is
// resolved and searched like a source item and its files are delivered one
// by one; under /S the lines are name patterns that the tree scan applies in
// every directory it visits.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/messages.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"
#include "select/dir_entry.h"
#include "select/exclude.h"
#include "select/search.h"
#include "select/spec.h"

namespace zefra {

// What file_list is asked to do.
enum class ListRequest { kOpen, kNext, kRestart };

// Results of file_list, open and next.
enum class ListResult {
    kOk,          // opened, a file delivered, or rewound
    kCannotOpen,  // the list cannot be opened
    kFinished,    // no file of the list is left
    kNotUsable,   // the list failed (its message is shown)
};

// Results of read_list_line.
enum class LineResult { kRead, kEnd, kInvalid };

// Longest piece of a list line that is looked at; the rest of a longer line
// is dropped, never taken as a line of its own.
inline constexpr std::size_t kListLineMax = 199;

// What a line of a saved DIR listing or a typed list becomes: "" for a line
// that names no file (a header or summary line of a listing, a blank line),
// else the specification in upper case without blanks or control
// characters. An entry line of a listing ("REPORT   TXT      1234 01-15-94
// ...") becomes "REPORT.TXT"; one without an extension "README.".
std::string list_line_spec(std::string_view line);

// Where the reader asks outside its own module.
struct ListHooks {
    // Exclude test of a file's full path (anything but kKeep leaves it
    // out); called only under /EX.
    std::function<ExcludeResult(const std::string& path)> exclude = [](const std::string&) {
        return ExcludeResult::kKeep;
    };
    // The key wait after a message; the default waits through the console.
    std::function<int()> wait_key;
    // The list cannot be rewound: ends the program with this exit code. The
    // default ends the process at once.
    std::function<void(int code)> end_program;
};

class ListReader {
  public:
    ListReader(platform::Dos& dos, Console& console, const CopyOptions& options,
               SpecResolver& resolver);

    // The three requests in one call: kOpen opens `directory` + entry.name;
    // kNext delivers the next file into (directory, entry); kRestart rewinds
    // an open list.
    ListResult file_list(ListRequest request, std::string& directory, DirEntry& entry);

    // Opens the list `directory` + `name`: kOk, kCannotOpen, or under /S
    // kNotUsable when a line is not valid there (its message shown). Under
    // /S every line is read into the pattern list and the file closed.
    ListResult open(const std::string& directory, const std::string& name);
    // The next file of the list: kOk with `entry` and its `directory`,
    // kFinished, or kNotUsable.
    ListResult next(std::string& directory, DirEntry& entry);
    // Rewinds an open list and forgets the line being searched.
    void restart();
    void close();

    // Under /S: whether a name matches any pattern of the list.
    bool matches(const std::string& name) const;
    const std::vector<std::string>& patterns() const { return patterns_; }

    // The next line that names something, as list_line_spec gives it:
    // kRead, kEnd, or kInvalid for a drive or path under /S (the message is
    // shown and a key awaited).
    LineResult read_list_line(std::string& line);

    ListHooks hooks;

  private:
    LineResult read_raw_line(std::string& line);
    LineResult fill_buffer();
    bool take(const DirEntry& entry) const;
    SearchResult first_match(const ResolvedSpec& spec, DirEntry& entry);
    int wait_key();

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    SpecResolver& resolver_;

    std::unique_ptr<platform::File> file_;
    std::string buffer_;  // bytes read from the list and not yet taken
    std::size_t buffer_pos_ = 0;
    bool file_ended_ = false;  // end of the data or a Ctrl-Z

    bool searching_ = false;  // further matches of the current line may follow
    bool own_match_ = false;  // the current line's pattern is matched here, not by DOS
    bool finished_ = false;
    std::string line_dir_;  // directory of the current line
    std::string pattern_;   // pattern of the current line
    Search search_;

    std::vector<std::string> patterns_;  // under /S
};

}  // namespace zefra
