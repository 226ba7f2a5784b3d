/*
 * Defines the switch rows and the handlers behind them. Each row pairs a switch pattern and the
 * form of its value with a handler that writes into the run's CopyOptions, or with a message for a
 * switch given without its value. Handlers return false to refuse a switch. Output, date reading,
 * path tests, the log, verify and program exit go through callbacks in the run's context, and the
 * handlers test each callback before calling it. switch_table hands the rows out as a span.
 */
#include "options/switch_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "options/values.h"

namespace zefra::switch_rules {

namespace {

using O = CopyOptions;

// The array sizes the rest of the program was laid out for; a longer value
// is refused rather than cut, since a cut name selects other files and a cut
// command or path writes somewhere else.
constexpr std::size_t kMaxDriveList = 9;
// Each limit is the most characters the field keeps; store_limited accepts a value of exactly this
// length and refuses one longer, so a 79-character /CD: command is kept and an 80-character one
// refused.
constexpr std::size_t kMaxCommandText = 79;
constexpr std::size_t kMaxCommandFile = 49;
constexpr std::size_t kMaxFileName = 29;
constexpr std::size_t kMaxIfPath = 54;
constexpr std::size_t kMaxOmitBytes = 80;  // names, their separators and the final empty name
constexpr std::size_t kMaxOmitName = 12;
constexpr std::size_t kMaxLabel = 12;
constexpr std::size_t kMaxAccessProgram = 9;

// There is no network shell to answer the Close Bindery request; DOS leaves
// this in AL for it.
constexpr int kNoNetworkShell = 0xFF;

// Sends text to the context's print callback; without one the text is dropped and the caller still
// refuses or goes on as it would.
void print(SwitchRun& run, const std::string& text) {
    if (run.context.print) run.context.print(text);
}

// In this file only /VL: reports through show_msg rather than print.
void show(SwitchRun& run, const std::string& text) {
    if (run.context.show_msg) run.context.show_msg(text);
}

// Asks the context to end the program with the code; when that call returns, or there is no
// callback, the switch is refused.
bool end_program(SwitchRun& run, int code) {
    if (run.context.end_program) run.context.end_program(code);
    return false;
}

// One handler per field and constant: set<&O::subdirs, true> writes true into subdirs and accepts,
// ignoring the value text.
template <auto Field, auto Value>
bool set(SwitchRun& run, std::string_view) {
    run.options.*Field = Value;
    return true;
}

// Accepts a switch and changes nothing, for a bare /D, /K?, /K, /Q and /VL.
bool nothing(SwitchRun&, std::string_view) {
    return true;
}

// Stores a name value unless it is longer than its field allows.
bool store_limited(SwitchRun& run, std::string& field, std::string_view value, std::size_t limit,
                   std::string_view too_long) {
    // A refused value leaves the field as it was.
    if (value.size() > limit) {
        print(run, std::string(too_long));
        return false;
    }
    field = value;
    return true;
}

bool batch(SwitchRun& run, std::string_view) {
    // /BA also forces plain lines, the same as /NW.
    run.options.batch = true;
    run.options.display_mode = DisplayMode::kPlain;
    return true;
}

bool command(SwitchRun& run, std::string_view value) {
    if (!store_limited(run, run.options.command_text, value, kMaxCommandText,
                       "/CD: command too long (at most 79 characters)\n"))
        return false;
    // The flags are set only after the text is stored, so a refused command leaves /CD: off.
    run.options.command_on = true;
    run.options.display_mode = DisplayMode::kPlain;
    return true;
}

bool command_file(SwitchRun& run, std::string_view value) {
    if (!store_limited(run, run.options.command_file, value, kMaxCommandFile,
                       "/CF: file name too long (at most 49 characters)\n"))
        return false;
    // Unlike /CD:, /CF: leaves the display mode alone; it only stores the name and turns the file
    // on.
    run.options.command_file_on = true;
    return true;
}

bool erase_later(SwitchRun& run, std::string_view) {
    // /D2 implies /D-: erasing later disks also turns on erasing the target.
    run.options.erase_later_disks = true;
    run.options.erase_target = true;
    return true;
}

bool copy_all_dirs(SwitchRun& run, std::string_view) {
    // /DCA is /DC that also copies empty directories.
    run.options.dir_copy_mode = DirCopyMode::kWholePath;
    run.options.copy_empty_dirs = true;
    return true;
}

bool drives(SwitchRun& run, std::string_view value) {
    if (!store_limited(run, run.options.drive_list, value, kMaxDriveList,
                       "/DR: lists at most 9 drives\n"))
        return false;
    // /DR: also turns on subdirectory scanning, as /S would.
    run.options.subdirs = true;
    run.options.drive_list_given = true;
    return true;
}

bool dirs_below(SwitchRun& run, std::string_view) {
    // /DS sets the subtree mode and also scans subdirectories.
    run.options.dir_copy_mode = DirCopyMode::kSubtree;
    run.options.subdirs = true;
    return true;
}

bool read_date(SwitchRun& run, std::string_view value, DateSelection (&slots)[2], int& count) {
    DateSelection selection;
    // Both /D: and /LD: hand read_date_value the text with a D: prefix, so the two read one form;
    // the result is added to the given pair of slots and their count only when reading succeeds.
    const std::string text = "D:" + std::string(value);
    if (read_date_value(run.context.dates, text, selection.date, selection.kind,
                        run.context.print) != 0)
        return false;
    add_date_selection(slots, count, selection);
    return true;
}

// /D: fills dates and date_count; /LD: below fills the access pair the same way.
bool date(SwitchRun& run, std::string_view value) {
    return read_date(run, value, run.options.dates, run.options.date_count);
}

bool access_date(SwitchRun& run, std::string_view value) {
    return read_date(run, value, run.options.access_dates, run.options.access_count);
}

bool exclude_name(SwitchRun& run, std::string_view value) {
    // An 8.3 name: at most 8 characters before a dot, 13 with it.
    bool dot = false;
    // The limit is 8 until a dot is seen, then 13: ABCDEFGH.TXT passes, while ABCDEFGHI.X is
    // refused at its ninth character, before its dot.
    for (std::size_t stored = 1; stored <= value.size(); ++stored) {
        dot = dot || value[stored - 1] == '.';
        if (stored > (dot ? 13u : 8u)) {
            print(run, "Exclude file specification too long\n");
            return false;
        }
    }
    run.options.exclude_file = value;
    run.options.exclude_on = true;
    return true;
}

bool exclude_default(SwitchRun& run, std::string_view) {
    // A bare /EX uses ZEFRA.EXC, not the QEXCLUDE.TXT the options start with.
    run.options.exclude_file = "ZEFRA.EXC";
    run.options.exclude_on = true;
    return true;
}

bool first_file(SwitchRun& run, std::string_view value) {
    if (!store_limited(run, run.options.first_file, value, kMaxFileName,
                       "/F: file name too long (at most 29 characters)\n"))
        return false;
    // The flag is raised only when the name fits, so a refused /F: leaves the bound unset.
    run.options.first_file_given = true;
    return true;
}

bool last_file(SwitchRun& run, std::string_view value) {
    if (!store_limited(run, run.options.last_file, value, kMaxFileName,
                       "/L: file name too long (at most 29 characters)\n"))
        return false;
    run.options.last_file_given = true;
    return true;
}

bool if_path(SwitchRun& run, std::string_view value, IfMode mode) {
    if (!store_limited(run, run.options.if_path, value, kMaxIfPath,
                       "IFx: pathname too long (at most 54 characters)\n"))
        return false;
    run.options.if_mode = mode;
    // A bare root such as C:\ cannot be searched for; it is taken as given.
    if (value.size() > 3 &&
        !(run.context.path_exists && run.context.path_exists(std::string(value)))) {
        // A path longer than 3 characters must be confirmed by path_exists; with no such callback
        // it is refused.
        print(run, "IFx: pathname invalid or missing\n");
        return false;
    }
    return true;
}

bool if_present(SwitchRun& run, std::string_view value) {
    return if_path(run, value, IfMode::kOnlyIfPresent);
}
bool if_absent(SwitchRun& run, std::string_view value) {
    return if_path(run, value, IfMode::kOnlyIfAbsent);
}

bool open_log(SwitchRun& run, std::string_view) {
    // The log's path comes from the program path through log_path; /LG is refused, with that path
    // in the message, when there is no open_log callback or it fails.
    const std::string path = log_path(run.context.program_path);
    if (!(run.context.open_log && run.context.open_log(path))) {
        print(run, "Error creating log file " + path + "\n");
        return false;
    }
    run.options.log_given = true;
    run.options.log_active = true;
    return true;
}

bool access_program(SwitchRun& run, std::string_view value) {
    return store_limited(run, run.options.access_program, value, kMaxAccessProgram,
                         "/LP: must be 9 characters or less\n");
}

bool merge(SwitchRun& run, std::string_view) {
    // /ME is /U plus merging, with sources moved rather than copied.
    run.options.update = true;
    run.options.merge = true;
    run.options.copy_mode = CopyMode::kMove;
    return true;
}

bool close_bindery(SwitchRun& run, std::string_view) {
    // /NC always fails: it prints the shell's error code, 255, and ends the program with code 2.
    print(run,
          "NETCLOSE() - Error " + std::to_string(kNoNetworkShell) + " closing network bindary\n");
    return end_program(run, 2);
}

bool omit_list(SwitchRun& run, std::string_view value) {
    std::vector<std::string> names;
    std::string name;
    for (char c : value) {
        // A backslash anywhere refuses the whole list, even after valid names.
        if (c == '\\') {
            print(run, "Error - /Omit parm may not specify directory names\n");
            return false;
        }
        if (c != ',') {
            name += c;
            continue;
        }
        // A name is checked when the comma after it is reached: LONGERNAME.TXT,A.TXT is refused at
        // the first comma, its name being 14 characters.
        if (name.size() > kMaxOmitName) {
            print(run, "Error - File name too long in /Omit parameter\n");
            return false;
        }
        // An empty name would end the list early and drop the names after it.
        if (!name.empty()) names.push_back(name);
        name.clear();
    }
    // The name after the last comma is kept too when not empty, so a trailing comma adds nothing.
    if (!name.empty()) names.push_back(name);
    if (names.empty()) {
        print(run, "Invalid Omit filename list\n");
        return false;
    }
    // The count follows the stored list: each name plus its separator, plus 1 for the final empty
    // name; A.TXT,B.TXT counts 1 + 6 + 6 = 13 of the 80 allowed.
    std::size_t bytes = 1;
    for (const std::string& stored : names) bytes += stored.size() + 1;
    if (bytes > kMaxOmitBytes) {
        print(run, "Error - /Omit parameter too long (at most 80 characters)\n");
        return false;
    }
    run.options.omit_list = std::move(names);
    // A stored list also makes the scan read every file and turns omitting on, the same as a bare
    // /O.
    run.options.pattern_scan = true;
    run.options.omit_on = true;
    return true;
}

bool omit_on(SwitchRun& run, std::string_view) {
    run.options.pattern_scan = true;
    run.options.omit_on = true;
    return true;
}

bool pause_each(SwitchRun& run, std::string_view) {
    // /NP wins over /P in either order.
    if (run.options.pause != PauseMode::kNever) run.options.pause = PauseMode::kEachFile;
    return true;
}

bool quit_after(SwitchRun& run, std::string_view value) {
    std::int64_t count = 0;
    // Only leading digits count: 25X gives 25, and a value with no leading digit gives 0, which
    // means no limit.
    for (std::size_t at = 0; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        count = count * 10 + (value[at] - '0');
        // Checked at each digit, so count stays small enough that the next step cannot overflow 64
        // bits; 2147483648 is refused.
        if (count > INT32_MAX) {
            print(run, "/QA: number too large\n");
            return false;
        }
    }
    // The value is at most INT32_MAX here, so the cast keeps it.
    run.options.quit_after = static_cast<long>(count);
    return true;
}

bool quit_without_colon(SwitchRun& run, std::string_view) {
    // /QA without a colon ends the program with code 255 after the usage line.
    print(run, "Invalid /QA parameter.  Proper usage is /QA:xx\n");
    return end_program(run, 255);
}

// /SN and /SO turn filling on as /FI does and also choose newest or oldest first.
bool fill_order(SwitchRun& run, char order) {
    run.options.fill = true;
    run.options.fill_order = order;
    return true;
}

bool fill_newest(SwitchRun& run, std::string_view) {
    return fill_order(run, 'N');
}
bool fill_oldest(SwitchRun& run, std::string_view) {
    return fill_order(run, 'O');
}

bool split(SwitchRun& run, std::string_view value, SplitMode mode) {
    SizeKind kind = SizeKind::kLess;
    std::int64_t at = 0;
    // The comparison kind parse_compare_number reads is dropped; a parse failure refuses the
    // switch without setting refused here.
    if (parse_compare_number(run.value_at, value, kind, at) < 0) return false;
    // A first part of no bytes would ask for disk after disk: line 1 starts
    // at offset 0.
    if (mode == SplitMode::kAtOffset && at < 1) {
        print(run, "/SP: split offset must be at least 1\n");
        // Values below the minimum leave split_mode and split_at unchanged.
        run.refused = true;
        return false;
    }
    if (mode == SplitMode::kAtLine && at < 2) {
        print(run, "/SPL: split line must be at least 2\n");
        run.refused = true;
        return false;
    }
    run.options.split_mode = mode;
    run.options.split_at = at;
    return true;
}

// /SP: splits at a byte offset, /SPL: at a line; both share split's checks.
bool split_at_offset(SwitchRun& run, std::string_view value) {
    return split(run, value, SplitMode::kAtOffset);
}
bool split_at_line(SwitchRun& run, std::string_view value) {
    return split(run, value, SplitMode::kAtLine);
}

bool size_selection(SwitchRun& run, std::string_view value) {
    SizeKind kind = SizeKind::kLess;
    std::int64_t bytes = 0;
    if (parse_compare_number(run.value_at, value, kind, bytes) < 0) return false;
    // size_sel is set only once the number parses, so a bad /SZ: leaves size selection off.
    run.options.size_sel = true;
    run.options.size_kind = kind;
    run.options.size_value = bytes;
    return true;
}

// /SS: and /ST: accept a comparison prefix and ignore it.
bool free_limit(SwitchRun& run, std::string_view value, bool& flag, std::int64_t& bytes) {
    SizeKind kind = SizeKind::kLess;
    std::int64_t limit = 0;
    if (parse_compare_number(run.value_at, value, kind, limit) < 0) return false;
    flag = true;
    bytes = limit;
    return true;
}

// /SS: and /ST: write only their own flag and byte count; the other limit keeps its value.
bool source_free(SwitchRun& run, std::string_view value) {
    return free_limit(run, value, run.options.stop_source_free, run.options.stop_source_bytes);
}

bool target_free(SwitchRun& run, std::string_view value) {
    return free_limit(run, value, run.options.stop_target_free, run.options.stop_target_bytes);
}

bool test_first(SwitchRun& run, std::string_view) {
    // /TF sets test too, so it implies /T.
    run.options.test_then_ask = true;
    run.options.test = true;
    return true;
}

bool time_selection(SwitchRun& run, std::string_view value) {
    // The value goes on with a T: prefix, and read_time_value writes kind and time straight into
    // the options; time_sel marks them only on success.
    const std::string text = "T:" + std::string(value);
    if (read_time_value(text, run.options.time_value, run.options.time_kind, run.context.print) !=
        0)
        return false;
    run.options.time_sel = true;
    return true;
}

bool volume_label(SwitchRun& run, std::string_view value) {
    // A 12-character label is kept; 13 is refused.
    if (value.size() > kMaxLabel) {
        show(run, "Volume name must be limited to 12 characters\n");
        return false;
    }
    run.options.volume_label = value;
    return true;
}

bool verify(SwitchRun& run, std::string_view) {
    // Verify is switched on through the context when there is a callback for it, and the option is
    // set either way.
    if (run.context.verify_on) run.context.verify_on();
    run.options.verify = true;
    return true;
}

using F = ValueForm;

// Within one letter the longer forms come first; "takes" is the pattern's
// length. Rows with a reject text stand for a switch used without its value.
constexpr std::array kRows{
    SwitchRow{"4", F::kNone, set<&O::descriptions, true>, {}},
    SwitchRow{"AP", F::kNone, set<&O::append_mode, AppendMode::kAppend>, {}},
    SwitchRow{"AZ", F::kNone, set<&O::append_mode, AppendMode::kAppendDropCtrlZ>, {}},
    SwitchRow{"AD", F::kNone, set<&O::assume_dir, true>, {}},
    SwitchRow{"AF", F::kNone, set<&O::assume_file, true>, {}},
    SwitchRow{"A", F::kNone, set<&O::archive_only, true>, {}},
    SwitchRow{"BA", F::kNone, batch, {}},
    SwitchRow{"BW", F::kNone, set<&O::black_white, true>, {}},
    SwitchRow{"B", F::kNone, set<&O::reset_archive, true>, {}},
    SwitchRow{"C2", F::kNone, set<&O::color_set, 2>, {}},
    SwitchRow{"C3", F::kNone, set<&O::color_set, 3>, {}},
    SwitchRow{"CD:", F::kName, command, {}},
    SwitchRow{"CD", F::kNone, nullptr, "Invalid /CD parm.\n"},
    SwitchRow{"CF:", F::kName, command_file, {}},
    SwitchRow{"CF", F::kNone, nullptr, "Invalid /CF parm.\n"},
    SwitchRow{"C", F::kNone, set<&O::copy_mode, CopyMode::kCopy>, {}},
    SwitchRow{"DD", F::kNone, set<&O::date_differs, true>, {}},
    SwitchRow{"DZ", F::kNone, set<&O::zip_debug, true>, {}},
    SwitchRow{"D-", F::kNone, set<&O::erase_target, true>, {}},
    SwitchRow{"DO", F::kNone, set<&O::date_or, true>, {}},
    SwitchRow{"DY", F::kNone, set<&O::sync, true>, {}},
    SwitchRow{"D2", F::kNone, erase_later, {}},
    SwitchRow{"DCA", F::kNone, copy_all_dirs, {}},
    SwitchRow{"DC", F::kNone, set<&O::dir_copy_mode, DirCopyMode::kWholePath>, {}},
    SwitchRow{"DL", F::kNone, set<&O::dir_copy_mode, DirCopyMode::kLastNode>, {}},
    SwitchRow{"DR:", F::kWord, drives, {}},
    SwitchRow{"DR", F::kNone, set<&O::not_all_drives, 0>, {}},
    SwitchRow{"DS", F::kNone, dirs_below, {}},
    SwitchRow{"D:", F::kDate, date, {}},
    SwitchRow{"D", F::kNone, nothing, {}},
    SwitchRow{"EX:", F::kRaw, exclude_name, {}},
    SwitchRow{"EX", F::kNone, exclude_default, {}},
    SwitchRow{"EQ", F::kNone, set<&O::end_quick, true>, {}},
    SwitchRow{"E", F::kNone, set<&O::dups_only, true>, {}},
    SwitchRow{"FA", F::kNone, set<&O::format_all, true>, {}},
    SwitchRow{"FI", F::kNone, set<&O::fill, true>, {}},
    SwitchRow{"FL", F::kNone, set<&O::format_low, true>, {}},
    SwitchRow{"FO", F::kNone, set<&O::format_off, true>, {}},
    SwitchRow{"FQ", F::kNone, set<&O::quick_format, true>, {}},
    SwitchRow{"F:", F::kName, first_file, {}},
    SwitchRow{"F", F::kNone, nullptr, "Invalid First parm.  Use F:filename\n"},
    SwitchRow{"IZ", F::kNone, set<&O::in_zips, true>, {}},
    SwitchRow{"IK", F::kNone, set<&O::key_mode, KeyMode::kIgnore>, {}},
    SwitchRow{"IFP:", F::kName, if_present, {}},
    SwitchRow{"IFA:", F::kName, if_absent, {}},
    SwitchRow{"IF", F::kNone, nullptr, "Invalid IFx parm.  Use IFx:pathname\n"},
    SwitchRow{"KD", F::kNone, set<&O::key_mode, KeyMode::kEcho>, {}},
    SwitchRow{"K?", F::kNone, nothing, {}},
    SwitchRow{"K", F::kNone, nothing, {}},
    SwitchRow{"LG", F::kNone, open_log, {}},
    SwitchRow{"LD:", F::kDate, access_date, {}},
    SwitchRow{"LDO", F::kNone, set<&O::access_or, true>, {}},
    SwitchRow{"LP:", F::kName, access_program, {}},
    SwitchRow{"L:", F::kName, last_file, {}},
    SwitchRow{"L", F::kNone, nullptr, "Invalid Last parm.  Use L:filename\n"},
    SwitchRow{"ME", F::kNone, merge, {}},
    SwitchRow{"MU", F::kNone, set<&O::multi_disk_input, true>, {}},
    SwitchRow{"MO", F::kNone, set<&O::mount_more, true>, {}},
    SwitchRow{"M", F::kNone, set<&O::more, true>, {}},
    SwitchRow{"NA", F::kNone, set<&O::skip_archived, true>, {}},
    SwitchRow{"NC", F::kNone, close_bindery, {}},
    SwitchRow{"NS", F::kNone, set<&O::sound, 'N'>, {}},
    SwitchRow{"NN", F::kNone, set<&O::short_lines, true>, {}},
    SwitchRow{"NP", F::kNone, set<&O::pause, PauseMode::kNever>, {}},
    SwitchRow{"NW", F::kNone, set<&O::display_mode, DisplayMode::kPlain>, {}},
    SwitchRow{"N", F::kNone, set<&O::new_only, true>, {}},
    SwitchRow{"O:", F::kRaw, omit_list, {}},
    SwitchRow{"O", F::kNone, omit_on, {}},
    SwitchRow{"PX", F::kNone, set<&O::copy_mode, CopyMode::kAskToDelete>, {}},
    SwitchRow{"P", F::kNone, pause_each, {}},
    SwitchRow{"QA:", F::kWord, quit_after, {}},
    SwitchRow{"QA", F::kNone, quit_without_colon, {}},
    SwitchRow{"Q", F::kNone, nothing, {}},
    SwitchRow{"RT", F::kNone, set<&O::reset_target_attr, true>, {}},
    SwitchRow{"RO", F::kNone, set<&O::read_only, true>, {}},
    SwitchRow{"RD", F::kNone, set<&O::reset_date, true>, {}},
    SwitchRow{"R", F::kNone, set<&O::replace, true>, {}},
    SwitchRow{"SA", F::kNone, set<&O::save_dups, true>, {}},
    SwitchRow{"SN", F::kNone, fill_newest, {}},
    SwitchRow{"SO", F::kNone, fill_oldest, {}},
    SwitchRow{"SF", F::kNone, set<&O::sys_hidden, true>, {}},
    SwitchRow{"SHN", F::kNone, set<&O::share_mode, SourceShare::kDenyAll>, {}},
    SwitchRow{"SHR", F::kNone, set<&O::share_mode, SourceShare::kDenyWrite>, {}},
    SwitchRow{"SHA", F::kNone, set<&O::share_mode, SourceShare::kDenyNone>, {}},
    SwitchRow{"SH", F::kNone, nullptr, "Invalid share option specified (/SH)\n"},
    SwitchRow{"SPN", F::kNone, set<&O::no_split_input, true>, {}},
    SwitchRow{"SPL:", F::kNumber, split_at_line, {}},
    SwitchRow{"SP:", F::kNumber, split_at_offset, {}},
    SwitchRow{"SP", F::kNone, set<&O::split_mode, SplitMode::kWhenFull>, {}},
    SwitchRow{"SZ:", F::kNumber, size_selection, {}},
    SwitchRow{"SS:", F::kNumber, source_free, {}},
    SwitchRow{"ST:", F::kNumber, target_free, {}},
    SwitchRow{"S", F::kNone, set<&O::subdirs, true>, {}},
    SwitchRow{"TF", F::kNone, test_first, {}},
    SwitchRow{"TO", F::kNone, set<&O::test_override, true>, {}},
    SwitchRow{"T:", F::kTime, time_selection, {}},
    SwitchRow{"T", F::kNone, set<&O::test, true>, {}},
    SwitchRow{"U", F::kNone, set<&O::update, true>, {}},
    // The character after VL is skipped whatever it is; a final /VL sets nothing.
    SwitchRow{"VL?", F::kRaw, volume_label, {}},
    SwitchRow{"VL", F::kNone, nothing, {}},
    SwitchRow{"V", F::kNone, verify, {}},
    SwitchRow{"WH", F::kNone, set<&O::why, true>, {}},
    SwitchRow{"WT", F::kNone, set<&O::wait_disks, true>, {}},
    SwitchRow{"W", F::kNone, set<&O::display_mode, DisplayMode::kWindows>, {}},
    SwitchRow{"X", F::kNone, set<&O::copy_mode, CopyMode::kMove>, {}},
};

}  // namespace

// The span views kRows, which has static storage, so it stays valid for the program's life. Among
// the rows, a bare /D, /K, /Q and /VL are accepted and change nothing, and /DR without letters
// sets not_all_drives to 0. Switches that share a field, such as /C, /X and /PX for copy_mode or
// /NW, /W and /BA for display_mode, each overwrite it.
std::span<const SwitchRow> switch_table() {
    return kRows;
}

}  // namespace zefra::switch_rules
