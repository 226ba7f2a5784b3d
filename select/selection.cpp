#include "select/selection.h"

#include <algorithm>

#include "select/match.h"
#include "select/search.h"

namespace zefra {
namespace {

// Marks the Esc answer of the interruption prompt among the reason words.
const char kEscMark[] = "";

struct DateWords {
    const char* too_new;
    const char* too_old;
    const char* wrong;
};

// The date procedure of /D: and /LD:. Slot 1 (the later-given value) is
// taken first. Without `any_of` every slot must pass; with it one accepting
// slot is enough. DOS packed dates order in time as unsigned numbers.
const char* date_slots(std::uint16_t date, int count, const DateSelection* slots, bool any_of,
                       const DateWords& words) {
    const char* reason = nullptr;
    for (int i = 0; i < std::min(count, 2); ++i) {
        const DateSelection& slot = slots[i];
        bool fails;
        const char* word;
        if (slot.kind == DateKind::kBefore) {
            fails = date >= slot.date;
            word = words.too_new;
        } else if (slot.kind == DateKind::kAfter) {
            fails = date <= slot.date;
            word = words.too_old;
        } else {
            fails = date != slot.date;
            word = words.wrong;
        }
        if (!fails) {
            if (any_of) return nullptr;
            continue;
        }
        reason = word;
        if (!any_of) return reason;
    }
    return reason;
}

}  // namespace

// The order is part of the behaviour: the first rejecting test gives the
// reason, so a hidden file is "Hid/Sys" whatever else it fails.
const Selector::Test Selector::kTests[] = {
    &Selector::kind_test,        &Selector::split_test,    &Selector::description_test,
    &Selector::first_file_test,  &Selector::hidden_test,   &Selector::omit_test,
    &Selector::interruption,     &Selector::presence_test, &Selector::archive_test,
    &Selector::archived_test,    &Selector::size_test,     &Selector::date_test,
    &Selector::access_date_test, &Selector::program_test,  &Selector::time_test,
};

SelectResult Selector::select_file(const DirEntry& entry, const std::string& source_pattern,
                                   std::string& skip_reason) {
    const Candidate candidate{entry, source_pattern};
    for (const Test test : kTests) {
        const char* reason = (this->*test)(candidate);
        if (reason == nullptr) continue;
        if (reason == kEscMark) return kSelectEsc;
        skip_reason = reason;
        return kRejected;
    }
    return kSelected;
}

// Nothing but a file, or a link to one, is ever opened: a FIFO would hang
// the run, a device could be endless, and a linked directory lies outside
// the tree.
const char* Selector::kind_test(const Candidate& c) {
    using platform::EntryKind;
    switch (c.entry.kind) {
        case EntryKind::kSpecial:
            return "Not a file";
        case EntryKind::kLinkToDirectory:
        case EntryKind::kDanglingLink:
            return hooks.links_carried() ? nullptr : "Link";
        default:
            return nullptr;
    }
}

const char* Selector::split_test(const Candidate& c) {
    if (!hooks.split_processed || !hooks.split_processed(c.entry.name)) return nullptr;
    // The part was counted as found, but its data went with the rejoined file.
    --totals_.files_found;
    return "Processed as split";
}

const char* Selector::description_test(const Candidate& c) {
    if (options_.descriptions && c.entry.name == "DESCRIPT.ION") return "DESCRIPT.ION/4DOS skipped";
    return nullptr;
}

const char* Selector::first_file_test(const Candidate& c) {
    if (!first_file_wait_) return nullptr;
    if (match_name(c.entry.name, options_.first_file) != NameMatch::kMatches)
        return "Before BEGFILE";
    first_file_wait_ = false;
    return nullptr;
}

const char* Selector::hidden_test(const Candidate& c) {
    const std::uint8_t hidden_system = platform::kAttrHidden | platform::kAttrSystem;
    if ((c.entry.attr & hidden_system) != 0 && !options_.sys_hidden) return "Hid/Sys";
    return nullptr;
}

const char* Selector::omit_test(const Candidate& c) {
    if (!options_.omit_on) return nullptr;
    // /O without a list omits the files of the source pattern itself.
    if (options_.omit_list.empty()) {
        return match_name(c.entry.name, c.pattern) == NameMatch::kMatches ? "Omitted" : nullptr;
    }
    for (const std::string& pattern : options_.omit_list) {
        if (match_name(c.entry.name, pattern) == NameMatch::kMatches) return "Omitted";
    }
    return nullptr;
}

const char* Selector::interruption(const Candidate&) {
    if (options_.batch || options_.key_mode == KeyMode::kIgnore) return nullptr;
    const bool waiting = hooks.key_waiting ? hooks.key_waiting() : keys_.key_waiting();
    if (!waiting) return nullptr;
    console_.clear_message_window(0);
    console_.show_msg("  Press <ESC> to exit, <F3> to enter DOS cmd. any other key to continue.\n");
    const int key = hooks.wait_key ? hooks.wait_key() : keys_.wait_key();
    if (key == kKeyEsc) return kEscMark;
    console_.clear_message_window(0);
    return nullptr;
}

const char* Selector::presence_test(const Candidate& c) {
    if (options_.if_mode == IfMode::kOff) return nullptr;
    std::string path = options_.if_path;
    if (path.empty() || path.back() != '\\') path += '\\';
    path += c.entry.name;
    // Its own search object: the scan's search in progress is left alone.
    Search search(dos_);
    DirEntry other;
    const bool found = search.find_first(path, kSearchFilesAndDirs, other) == SearchResult::kFound;
    if (options_.if_mode == IfMode::kOnlyIfPresent) return found ? nullptr : "Absent /IFP";
    if (!found) return nullptr;
    if (!options_.update) return "Found/IFA";
    if (c.entry.date < other.date) return "Older /IFA";
    if (c.entry.date == other.date) {
        if (c.entry.time < other.time) return "Older /IFA";
        if (c.entry.time == other.time) return "Dupe /IFA";
    }
    return nullptr;
}

const char* Selector::archive_test(const Candidate& c) {
    if (options_.archive_only && (c.entry.attr & platform::kAttrArchive) == 0) return "Not updated";
    return nullptr;
}

const char* Selector::archived_test(const Candidate& c) {
    if (options_.skip_archived && (c.entry.attr & platform::kAttrArchive) != 0)
        return "Was updated";
    return nullptr;
}

const char* Selector::size_test(const Candidate& c) {
    if (!options_.size_sel) return nullptr;
    // Host files pass 2 GiB: the size is compared as the number it is, never
    // wrapped into 32 bits.
    const std::int64_t value = options_.size_value;
    const bool above = value < 0 || c.entry.size > static_cast<std::uint64_t>(value);
    if (options_.size_kind == SizeKind::kLess) return above ? "Too Large" : nullptr;
    return above ? nullptr : "Too Small";
}

const char* Selector::date_test(const Candidate& c) {
    if (options_.date_count <= 0) return nullptr;
    return date_slots(c.entry.date, options_.date_count, options_.dates, options_.date_or,
                      {"Too New", "Too Old", "Wrong Date"});
}

const char* Selector::access_date_test(const Candidate& c) {
    if (options_.access_count <= 0 || options_.in_zips) return nullptr;
    return date_slots(c.entry.access_date, options_.access_count, options_.access_dates,
                      options_.access_or, {"Recent Access", "Old Access", "Wrong Date"});
}

const char* Selector::program_test(const Candidate& c) {
    if (options_.access_program.empty() || options_.in_zips) return nullptr;
    std::string program = c.entry.access_program.substr(0, 8);
    program.erase(std::find(program.begin(), program.end(), ' '), program.end());
    std::string_view pattern = options_.access_program;
    const bool negated = pattern.front() == '-';
    if (negated) pattern.remove_prefix(1);
    const bool matches = match_name(program, pattern) == NameMatch::kMatches;
    return matches == negated ? "Last program" : nullptr;
}

const char* Selector::time_test(const Candidate& c) {
    if (!options_.time_sel) return nullptr;
    // Times are given to the minute: the two-second field never counts.
    const std::uint16_t time = c.entry.time & 0xFFE0;
    const std::uint16_t value = options_.time_value;
    if (options_.time_kind == DateKind::kBefore) return time >= value ? "Too New" : nullptr;
    if (options_.time_kind == DateKind::kAfter) return time <= value ? "Too Old" : nullptr;
    return time != value ? "Wrong Time" : nullptr;
}

}  // namespace zefra
