// The selection tests: every candidate the scan delivers is put through
// select_file, which applies the selection switches in a fixed order and
// accepts the file or rejects it with a short reason word (shown by /WH).
#pragma once

#include <functional>
#include <string>

#include "console/keys.h"
#include "console/messages.h"
#include "options/copy_options.h"
#include "options/run_totals.h"
#include "platform/dos/dos.h"
#include "select/dir_entry.h"

namespace zefra {

// Results of select_file.
enum class SelectResult : int { kSelected = 0, kRejected = 1, kSelectEsc = 2 };
using enum SelectResult;

// What the tests ask of other modules. Every default lets them run alone.
struct SelectorHooks {
    // Whether a name is one of the split parts the copy engine has already
    // rejoined during this run.
    std::function<bool(const std::string& name)> split_processed = [](const std::string&) {
        return false;
    };
    // Whether links reach the target as links (host drive to host drive);
    // elsewhere only a link to a file can go, as the file's content.
    std::function<bool()> links_carried = [] { return false; };
    // The keyboard as the interruption check sees it; empty = the Keys given.
    std::function<bool()> key_waiting;
    std::function<int()> wait_key;
};

class Selector {
  public:
    Selector(platform::Dos& dos, Console& console, Keys& keys, const CopyOptions& options,
             RunTotals& totals)
        : dos_(dos),
          console_(console),
          keys_(keys),
          options_(options),
          totals_(totals),
          first_file_wait_(options.first_file_given) {}

    // Applies the tests to `entry` (found with `source_pattern`, the item's
    // name pattern). kSelected; kRejected with `skip_reason` set; kSelectEsc
    // when Esc answered the interruption prompt (the run ends). Ends the wait
    // for the /F: file when that file is met.
    SelectResult select_file(const DirEntry& entry, const std::string& source_pattern,
                             std::string& skip_reason);

    // Whether files are still skipped until the /F: file; a new pass after
    // a test pass waits for it again.
    bool waiting_for_first_file() const { return first_file_wait_; }
    void wait_for_first_file() { first_file_wait_ = options_.first_file_given; }

    SelectorHooks hooks;

  private:
    // One test: nullptr when the file passes, else the reason word (or the
    // Esc mark of the interruption prompt).
    struct Candidate {
        const DirEntry& entry;
        const std::string& pattern;
    };
    using Test = const char* (Selector::*)(const Candidate&);
    static const Test kTests[];

    const char* kind_test(const Candidate& c);
    const char* split_test(const Candidate& c);
    const char* description_test(const Candidate& c);
    const char* first_file_test(const Candidate& c);
    const char* hidden_test(const Candidate& c);
    const char* omit_test(const Candidate& c);
    const char* interruption(const Candidate& c);
    const char* presence_test(const Candidate& c);
    const char* archive_test(const Candidate& c);
    const char* archived_test(const Candidate& c);
    const char* size_test(const Candidate& c);
    const char* date_test(const Candidate& c);
    const char* access_date_test(const Candidate& c);
    const char* program_test(const Candidate& c);
    const char* time_test(const Candidate& c);

    platform::Dos& dos_;
    Console& console_;
    Keys& keys_;
    const CopyOptions& options_;
    RunTotals& totals_;
    bool first_file_wait_;  // the /F: file was not met yet
};

}  // namespace zefra
