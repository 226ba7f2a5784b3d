// Existing targets: before a file is transferred, find out whether its
// target exists, compare date, time and size, name the result in the state
// word, apply the duplicate switches and, when none decides, ask. Also keeps
// an old target under a numbered name (*.?01 to *.?99).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/ask.h"
#include "console/messages.h"
#include "options/copy_options.h"
#include "options/file_words.h"
#include "options/run_totals.h"
#include "platform/dos/dos.h"
#include "select/dir_entry.h"

namespace zefra {

// How the existing-target step ends.
// Whether the old target is kept as *.?nn: by /SA for every file, or by
// the S answer for this one.
enum class SaveOld { kNo, kBySwitch, kByAnswer };

enum class TargetOutcome {
    kGoOn,          // transfer the file
    kSkip,          // skip_reason is set
    kEndSpec,       // Esc: end the current source specification
    kEndSpecError,  // the target's data cannot be read: end it with exit code 1
};

// The modes the existing-target step may change for one file; each file
// starts from the run's values.
struct FileModes {
    AppendMode append_mode = AppendMode::kOff;  // as CopyOptions::append_mode
    bool replace = false;                       // as CopyOptions::replace
    bool operator==(const FileModes&) const = default;
};

// What the step hands on to the transfer, for this file only.
struct TargetDecision {
    TargetOutcome outcome = TargetOutcome::kGoOn;
    bool target_exists = false;
    std::uint64_t target_size = 0;  // from the target's directory entry
    bool merge_delete = false;      // /ME: delete the source without copying
    bool prompted = false;          // the question was answered: no /P question
    SaveOld save_dups = SaveOld::kNo;
    bool continuous_replace = false;  // C: replace every later target; keep replace's default on
    FileModes modes;                  // the file's modes after the step
};

// Source against target by DOS date, time (unsigned) and size.
enum class CompareResult {
    kSourceNewer,
    kSourceOlder,
    kSameStamp,      // same date, time and size
    kSameStampSize,  // same date and time, different size
};
struct Comparison {
    CompareResult result;
    const char* state_word;
};
Comparison compare_with_target(const DirEntry& source, std::uint16_t target_date,
                               std::uint16_t target_time, std::uint64_t target_size);

// The duplicate switches, first rule that applies, with the file's modes in
// `decision.modes`. Sets words and, for the first file under /AP with /R,
// clears the append mode. Returns true when the rules leave the decision to
// the question.
bool apply_duplicate_switches(const CopyOptions& options, const RunTotals& totals,
                              CompareResult comparison, FileWords& words, TargetDecision& decision);

// Answers of the question, in the order of its letters "SRNCA", then Esc.
enum class TargetAnswer { kSave, kReplace, kNo, kContinuous, kAppend, kEsc };
// The answer at a position of the question's letters (or kChoiceEsc).
TargetAnswer target_answer(int choice);
// Acts on an answer.
void apply_answer(TargetAnswer answer, FileWords& words, TargetDecision& decision);

// The target's date, time and size, as its directory entry or the open file
// gives them.
struct TargetInfo {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint64_t size = 0;
};

class ExistingTargets {
  public:
    ExistingTargets(platform::Dos& dos, Console& console, const CopyOptions& options,
                    const RunTotals& totals);

    // The existing-target step for `target_file` and the source's `entry`,
    // whose modes are `modes` so far.
    TargetDecision check(const std::string& target_file, const DirEntry& entry, FileWords& words,
                         const FileModes& modes) {
        return decide(target_file, look(target_file), entry, words, modes);
    }
    // The target's entry as a search finds it (its directory bit, date,
    // time, size and file id), or nothing when it is not there.
    std::optional<platform::FoundEntry> look(const std::string& target_file);
    // The step for a target already looked at.
    TargetDecision decide(const std::string& target_file,
                          const std::optional<platform::FoundEntry>& target, const DirEntry& entry,
                          FileWords& words, const FileModes& modes);

    // True with the date, time and size of `path` in `info`; false when the
    // file cannot be opened or read.
    bool target_file_info(const std::string& path, TargetInfo& info);

    // Renames the old target `path` to the first free *.?01 .. *.?99 (not in
    // test mode). True with the new name (no directory) in `out`, or false
    // after a message.
    bool save_old_copy(const std::string& path, std::string& out);

    AskChoice ask;  // default: the console's question

  private:
    TargetAnswer ask_user(CompareResult comparison, const std::string& target_file,
                          const DirEntry& entry, const TargetInfo& target);

    platform::Dos& dos_;
    Console& console_;
    const CopyOptions& options_;
    const RunTotals& totals_;
};

}  // namespace zefra
