/*
 * Decides what happens to one file whose target may already exist. decide starts a TargetDecision
 * from the file's modes and /SA. A missing target is handled by /DO, and a present one by /NO.
 * Otherwise decide gets the target's date, time and size, compares them with the source, and lets
 * apply_duplicate_switches settle the case. Only when no switch does is the user asked, and
 * apply_answer turns the reply into the decision. The state word and skip reason in FileWords are
 * written at each step. save_old_copy is separate: it moves an old target aside to a numbered
 * name.
 */
#include "copy/existing_target.h"

#include <cstdio>
#include <iterator>
#include <optional>

#include "console/format.h"

namespace zefra {
namespace {

// Search attribute for the target: read-only, hidden, system and directory
// entries included.
constexpr std::uint8_t kTargetSearch = 0x17;
// Number of numbered names tried, .?01 to .?99, matching the two-digit field the names are printed
// with.
constexpr int kOldCopyNames = 99;

}  // namespace

// Date first, then time, both as unsigned words; size only tells the two equal-stamp cases apart.
// For example, an older source that is larger is still "Older", since size is never reached.
Comparison compare_with_target(const DirEntry& source, std::uint16_t target_date,
                               std::uint16_t target_time, std::uint64_t target_size) {
    if (source.date > target_date) return {CompareResult::kSourceNewer, "Newer file"};
    if (source.date == target_date) {
        if (source.time > target_time) return {CompareResult::kSourceNewer, "Newer file"};
        if (source.time == target_time) {
            if (source.size == target_size) return {CompareResult::kSameStamp, "Duplicate"};
            return {CompareResult::kSameStampSize, "Size Diff."};
        }
    }
    return {CompareResult::kSourceOlder, "Older"};
}

// Only the first switch set in this order counts: append, replace, /DD, update, /DO. A false
// return with the outcome still kGoOn means the file is transferred unasked. Under /DD that
// happens whenever the stamps differ.
bool apply_duplicate_switches(const CopyOptions& options, const RunTotals& totals,
                              CompareResult comparison, FileWords& words,
                              TargetDecision& decision) {
    FileModes& modes = decision.modes;
    if (modes.append_mode != AppendMode::kOff) {
        words.state_word = "Appended";
        // /AP with /R: the first file replaces the target, the rest append.
        if (totals.files_done == 0 && modes.replace) {
            modes.append_mode = AppendMode::kOff;
            words.state_word = "Replaced";
        }
        return false;
    }
    // Replace keeps the comparison's word and copies without asking.
    if (modes.replace) return false;
    if (options.date_differs) {
        if (comparison == CompareResult::kSameStamp ||
            comparison == CompareResult::kSameStampSize) {
            words.state_word = "Same date/time";
            words.skip_reason = words.state_word;
            decision.outcome = TargetOutcome::kSkip;
        }
        return false;
    }
    // Under update a newer source is copied; anything else is either merged away or skipped.
    if (options.update) {
        if (comparison == CompareResult::kSourceNewer) return false;
        if (options.merge) {
            decision.merge_delete = true;
        } else {
            // The skip reason is the comparison's word, such as "Older" or "Duplicate".
            words.skip_reason = words.state_word;
            decision.outcome = TargetOutcome::kSkip;
        }
        return false;
    }
    if (options.dups_only) {
        words.state_word = "Duplicate";
        return false;
    }
    return true;
}

// Position 0 ('S') gives kSave and position 4 ('A') gives kAppend. A negative or larger choice, as
// the question returns for Esc, gives kEsc.
TargetAnswer target_answer(int choice) {
    // The question's letters are in the order of the answers.
    static constexpr TargetAnswer kByPosition[] = {TargetAnswer::kSave, TargetAnswer::kReplace,
                                                   TargetAnswer::kNo, TargetAnswer::kContinuous,
                                                   TargetAnswer::kAppend};
    if (choice >= 0 && choice < static_cast<int>(std::size(kByPosition)))
        return kByPosition[choice];
    return TargetAnswer::kEsc;
}

void apply_answer(TargetAnswer answer, FileWords& words, TargetDecision& decision) {
    // Set for every answer, Esc included, so the file gets no second question.
    decision.prompted = true;
    switch (answer) {
        case TargetAnswer::kSave:
            // A /SA already in force stays kBySwitch; only otherwise does this file alone save its
            // old copy.
            if (decision.save_dups == SaveOld::kNo) decision.save_dups = SaveOld::kByAnswer;
            words.state_word = "Saved old";
            break;
        case TargetAnswer::kContinuous:
            decision.modes.replace = true;
            decision.continuous_replace = true;
            // C also does all that R does: append mode is cleared and the word is "Replaced".
            [[fallthrough]];
        case TargetAnswer::kReplace:
            decision.modes.append_mode = AppendMode::kOff;
            words.state_word = "Replaced";
            break;
        case TargetAnswer::kAppend:
            decision.modes.append_mode = AppendMode::kAppend;
            words.state_word = "Appended";
            break;
        case TargetAnswer::kNo:
            words.skip_reason = "Exists";
            decision.outcome = TargetOutcome::kSkip;
            break;
        case TargetAnswer::kEsc:
            decision.outcome = TargetOutcome::kEndSpec;
            break;
    }
}

ExistingTargets::ExistingTargets(platform::Dos& dos, Console& console, const CopyOptions& options,
                                 const RunTotals& totals)
    : ask(console_ask(console)), dos_(dos), console_(console), options_(options), totals_(totals) {}

std::optional<platform::FoundEntry> ExistingTargets::look(const std::string& target_file) {
    // Any failed search, not only "not found", counts as no target.
    auto found = dos_.look(target_file, kTargetSearch);
    if (!found.ok()) return std::nullopt;
    return std::move(found.value());
}

TargetDecision ExistingTargets::decide(const std::string& target_file,
                                       const std::optional<platform::FoundEntry>& target_entry,
                                       const DirEntry& entry, FileWords& words,
                                       const FileModes& modes) {
    TargetDecision decision;
    decision.modes = modes;
    // Each call starts from the run's /SA and the caller's modes, so one file's answer never
    // changes the next file's start.
    decision.save_dups = options_.save_dups ? SaveOld::kBySwitch : SaveOld::kNo;
    words.state_word = "New";

    const bool found = target_entry.has_value();
    std::optional<TargetInfo> listed;  // a plain file's data as the search gave it
    if (found) {
        // Taken even for a directory entry, whose date and time are not used.
        decision.target_size = target_entry->size;
        if ((target_entry->attr & platform::kAttrDirectory) == 0)
            listed = TargetInfo{target_entry->date, target_entry->time, target_entry->size};
    }
    // With no target the word stays "New"; under /DO the file is skipped because it is no
    // duplicate.
    if (!found) {
        if (options_.dups_only) {
            words.skip_reason = "Not dupe";
            decision.outcome = TargetOutcome::kSkip;
        }
        return decision;
    }
    decision.target_exists = true;
    if (options_.new_only) {
        words.skip_reason = "Not new";
        decision.outcome = TargetOutcome::kSkip;
        return decision;
    }

    // The search already read the file's date, time and size; a directory
    // in the way is opened, which fails as it should.
    TargetInfo target;
    // Only plain files use the listed data. A directory goes to target_file_info, whose open is
    // expected to fail and end the specification with an error.
    if (listed) {
        target = *listed;
    } else if (!target_file_info(target_file, target)) {
        console_.show_msg("DOS error getting data for file %s\n", target_file.c_str());
        decision.outcome = TargetOutcome::kEndSpecError;
        return decision;
    }
    const Comparison cmp = compare_with_target(entry, target.date, target.time, target.size);
    words.state_word = cmp.state_word;
    // A false return means the switches decided, so no question is shown.
    if (!apply_duplicate_switches(options_, totals_, cmp.result, words, decision)) return decision;
    apply_answer(ask_user(cmp.result, target_file, entry, target), words, decision);
    return decision;
}

TargetAnswer ExistingTargets::ask_user(CompareResult comparison, const std::string& target_file,
                                       const DirEntry& entry, const TargetInfo& target) {
    // These switches answer the question without showing it, in this order of priority.
    if (options_.command_on) return TargetAnswer::kReplace;
    if (options_.save_dups) return TargetAnswer::kSave;
    if (options_.batch) return TargetAnswer::kNo;

    // The word describes the existing copy.
    const char* word = "Older";
    // The word describes the target, so it is the opposite of the comparison: an older source
    // means a "Newer" existing copy.
    if (comparison == CompareResult::kSourceOlder) word = "Newer";
    if (comparison == CompareResult::kSameStamp) word = "Exact";
    if (comparison == CompareResult::kSameStampSize) word = "Unequal size";
    std::string target_date, target_time, source_date, source_time;
    format_dos_date_time(target.date, target.time, target_date, target_time);
    format_dos_date_time(entry.date, entry.time, source_date, source_time);
    console_.show_msg("%s copy of %s already exists--\n", word, target_file.c_str());
    console_.show_msg("     Exists: %s %s (%lld)       Copy: %s %s (%lld)\n", target_date.c_str(),
                      target_time.c_str(), static_cast<long long>(target.size), source_date.c_str(),
                      source_time.c_str(), static_cast<long long>(entry.size));
    return target_answer(
        ask("SRNCA", "<S>ave  <R>eplace  <N>o action  <C>ontinuous Replace  <A>ppend  <Escape>? "));
}

// The size comes from seeking to the end. The file is closed before the results are checked, so it
// is closed on both paths. info is left untouched on failure.
bool ExistingTargets::target_file_info(const std::string& path, TargetInfo& info) {
    auto opened = dos_.open(path, platform::OpenMode::kRead);
    if (!opened.ok()) return false;
    platform::File& file = *opened.value();
    const auto stamp = file.get_date_time();
    const auto size = file.seek(0, platform::File::Whence::kEnd);
    file.close();
    if (!stamp.ok() || !size.ok()) return false;
    info.date = stamp->first;
    info.time = stamp->second;
    info.size = *size;
    return true;
}

// The name starts after the last backslash, else after a drive prefix such as "B:", else at 0. For
// "A:\DATA\REPORT.TXT" the candidates are A:\DATA\REPORT.T01, REPORT.T02 and so on.
bool ExistingTargets::save_old_copy(const std::string& path, std::string& out) {
    std::size_t name_at = path.rfind('\\');
    if (name_at != std::string::npos) {
        ++name_at;
    } else {
        name_at = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    }
    const std::string dir = path.substr(0, name_at);
    // The first dot of the name ends the base: "ARC.TAR.GZ" gives base "ARC" and letter 'T'.
    const std::size_t dot = path.find('.', name_at);
    const std::string base = path.substr(name_at, dot == std::string::npos ? dot : dot - name_at);
    // With no dot, or a dot at the very end, the letter is 'Q'.
    const char first = dot != std::string::npos && dot + 1 < path.size() ? path[dot + 1] : 'Q';

    std::string chosen;
    for (int n = 1; n <= kOldCopyNames && chosen.empty(); ++n) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".%c%02d", first, n);
        const std::string candidate = dir + base + ext;
        const auto attr = dos_.get_attributes(candidate);
        // Readable attributes mean the name is taken; only "file not found" marks a free name, and
        // any other error stops the search.
        if (attr.ok()) continue;
        if (attr.error() != platform::kFileNotFound) {
            console_.show_msg("DOS Error %d in locating file %s\n", static_cast<int>(attr.error()),
                              candidate.c_str());
            return false;
        }
        chosen = base + ext;
    }
    if (chosen.empty()) {
        console_.show_msg(
            "No free name to save the old copy of %s: %s%s.%c01 to .%c99 all exist.\n",
            path.c_str(), dir.c_str(), base.c_str(), first, first);
        return false;
    }
    // In test mode the free name is still found and returned, but nothing is renamed.
    if (!options_.test) {
        const std::string renamed = dir + chosen;
        const platform::Status moved = dos_.rename(path, renamed);
        if (!moved.ok()) {
            console_.show_msg("DOS Error %d renaming file %s to %s.\n",
                              static_cast<int>(moved.error()), path.c_str(), renamed.c_str());
            return false;
        }
    }
    out = chosen;
    return true;
}

}  // namespace zefra
