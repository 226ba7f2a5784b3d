// The internal commands, on DOS paths through the Dos facade, with
// COMMAND.COM's words for what goes wrong.
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/codepage.h"
#include "platform/command/command_parts.h"
#include "platform/dos/dos_names.h"

namespace zefra::platform::command {
namespace {

// Formats into a 200-byte buffer; snprintf cuts longer output to 199 characters.
std::string printf_string(const char* format, auto... args) {
    char line[200];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// "C:\DOCS\*.TXT" -> {"C:\DOCS\", "*.TXT"}; "A:X" -> {"A:", "X"}.
std::pair<std::string, std::string> split_spec(const std::string& spec) {
    // Splits after the last backslash or colon, so the directory part keeps its separator; a spec
    // with neither is all pattern, with an empty directory.
    const std::size_t cut = spec.find_last_of("\\:");
    if (cut == std::string::npos) return {"", spec};
    return {spec.substr(0, cut + 1), spec.substr(cut + 1)};
}

bool is_directory(Dos& dos, const std::string& path) {
    // Empty or wildcard paths are never directories, and no lookup is made for them.
    if (path.empty() || has_wildcards(path)) return false;
    auto attr = dos.get_attributes(path);
    return attr.ok() && (*attr & kAttrDirectory) != 0;
}

// A spec that names a directory (or ends at one) stands for all its files.
std::string files_of(Dos& dos, std::string spec) {
    // Examples: "" gives "*.*", "A:" gives "A:*.*", and "DOCS" naming a directory gives
    // "DOCS\*.*"; anything else is taken as a file spec.
    if (spec.empty()) return "*.*";
    const char last = spec.back();
    if (last == '\\' || last == ':') return spec + "*.*";
    if (spec == "." || spec == ".." || is_directory(dos, spec)) return spec + "\\*.*";
    return spec;
}

// Every entry a search finds, taken before anything is changed.
std::vector<FoundEntry> find_all(Dos& dos, const std::string& spec, std::uint8_t attributes) {
    std::vector<FoundEntry> found;
    // A failed first search gives an empty list. The loop stops at the first entry that cannot be
    // read, so no entry after it is listed.
    auto search = dos.find_first(spec, attributes, SearchKind::kHandle);
    if (!search.ok()) return found;
    for (;;) {
        auto entry = (*search)->next();
        if (!entry.ok()) break;
        found.push_back(std::move(*entry));
    }
    return found;
}

std::vector<FoundEntry> files_only(std::vector<FoundEntry> entries) {
    // Drops directories, leaving the files that COPY, DEL and REN work on.
    std::erase_if(entries, [](const FoundEntry& e) { return (e.attr & kAttrDirectory) != 0; });
    return entries;
}

// Words and switches of a command's tail; unknown switches are refused.
struct Words {
    std::vector<std::string> args;
    std::vector<char> switches;
};
std::optional<Words> words_of(Context& c, const std::string& tail, std::string_view allowed) {
    Words w;
    // A word starting with '/' and at least two characters long is a switch. Only "/X", with X
    // upper-cased and in allowed, passes, so "/p" counts as P and "/PX" is refused; a lone "/"
    // stays an argument.
    for (std::string& word : split_words(tail, true)) {
        if (word.size() >= 2 && word[0] == '/') {
            const char s = static_cast<char>(cp437_upper(static_cast<unsigned char>(word[1])));
            if (word.size() != 2 || allowed.find(s) == std::string_view::npos) {
                c.out.text("Invalid switch - " + word + "\n");
                return std::nullopt;
            }
            w.switches.push_back(s);
        } else {
            w.args.push_back(std::move(word));
        }
    }
    return w;
}

bool has_switch(const Words& w, char s) {
    return std::find(w.switches.begin(), w.switches.end(), s) != w.switches.end();
}

// Prints the message and gives status 1, so a caller can fail in one line.
int fail(Context& c, const std::string& message) {
    c.out.text(message);
    return 1;
}

std::string dos_date(std::uint16_t date) {
    // DOS packed date: day in bits 0-4, month in bits 5-8, years since 1980 in bits 9-15. It
    // prints month-day-year with the year cut to two digits, so a year field of 20 prints as 00.
    return printf_string("%02d-%02d-%02d", (date >> 5) & 15, date & 31, ((date >> 9) + 80) % 100);
}

std::string dos_time(std::uint16_t time) {
    // DOS packed time: hour in bits 11-15, minute in bits 5-10, and the seconds field is not
    // shown. Hour 0 prints as 12 with 'a', and hour 13 as " 1" with 'p'.
    const int hour = time >> 11;
    return printf_string("%2d:%02d%c", hour % 12 == 0 ? 12 : hour % 12, (time >> 5) & 63,
                         hour < 12 ? 'a' : 'p');
}

// DIR's entry line: name in columns 0-7, extension 9-11, size right-aligned
// before the date at 23-30, as saved listings are read back.
std::string dir_line(const FoundEntry& e) {
    std::string base = e.name, ext;
    const std::size_t dot = e.name.find('.');
    // A leading dot, as in "." or "..", keeps the whole name as the base, with no extension.
    if (dot != std::string::npos && dot != 0) {
        base = e.name.substr(0, dot);
        ext = e.name.substr(dot + 1);
    }
    // Directories get a 10-character <DIR> field, the same width as the size it replaces.
    const std::string size = (e.attr & kAttrDirectory) != 0
                                 ? "   <DIR>  "
                                 : printf_string("%10llu", static_cast<unsigned long long>(e.size));
    return printf_string("%-8s %-3s%s %s  %s\n", base.c_str(), ext.c_str(), size.c_str(),
                         dos_date(e.date).c_str(), dos_time(e.time).c_str());
}

std::string volume_line(Dos& dos, char drive) {
    const std::string root = std::string(1, drive) + ":\\*.*";
    // Entries found without the volume bit are skipped, so only a label is printed.
    const std::vector<FoundEntry> labels = find_all(dos, root, kAttrVolume);
    for (const FoundEntry& e : labels) {
        if ((e.attr & kAttrVolume) == 0) continue;
        std::string label = e.name;
        // Example: a label found as "BACKUPDI.SK1" prints as "BACKUPDISK1".
        std::erase(label, '.');  // the search shows the 11 characters as a name
        return printf_string("\n Volume in drive %c is %s\n", drive, label.c_str());
    }
    return printf_string("\n Volume in drive %c has no label\n", drive);
}

int cmd_dir(Context& c, const ParsedLine& line) {
    // Only /B changes the listing: it drops the header, the footer and the . and .. entries.
    auto w = words_of(c, line.tail, "BPW");
    if (!w) return 1;
    if (w->args.size() > 1) return fail(c, "Too many parameters - " + w->args[1] + "\n");
    const std::string spec = files_of(c.dos, w->args.empty() ? "" : w->args[0]);
    const auto [dir, pattern] = split_spec(spec);
    // Resolves the directory to a full name; its first character is the drive letter used for the
    // label and for free space.
    auto where = c.dos.true_name(dir.empty() ? "." : dir);
    if (!where.ok()) return fail(c, std::string(dos_error_words(where.error())) + "\n");
    // Subdirectories are included, and every entry found, . and .. too, counts in the File(s)
    // total.
    const std::vector<FoundEntry> found = find_all(c.dos, spec, kAttrDirectory);
    const bool bare = has_switch(*w, 'B');
    if (!bare) {
        c.out.text(volume_line(c.dos, (*where)[0]));
        c.out.text(" Directory of " + *where + "\n\n");
    }
    // When nothing matched, the header has already been printed ahead of the not-found message.
    if (found.empty()) return fail(c, kFileNotFoundText);
    for (const FoundEntry& e : found) {
        if (bare) {
            if (e.name != "." && e.name != "..") c.out.text(e.name + "\n");
        } else {
            c.out.text(dir_line(e));
        }
    }
    if (!bare) {
        std::uint64_t free_bytes = 0;
        // Free space shows as 0 when the facade cannot report it.
        if (auto space = c.dos.disk_space((*where)[0] - 'A'); space.ok())
            free_bytes = space->free_bytes;
        c.out.text(printf_string("%9zu File(s) %11llu bytes free\n", found.size(),
                                 static_cast<unsigned long long>(free_bytes)));
    }
    return 0;
}

// Copies one file's data and date; a failed copy leaves no partial target.
DosError copy_one(Dos& dos, const std::string& from, const std::string& to, bool append) {
    // The source is opened to deny writers while it is read.
    auto in = dos.open(from, OpenMode::kRead, ShareMode::kDenyWrite);
    if (!in.ok()) return in.error();
    // Gives out a value before either branch sets it.
    Result<std::unique_ptr<File>> out = kFileNotFound;
    if (append) {
        out = dos.open(to, OpenMode::kWrite);
        // Appending opens the existing target and writes from its end; a failed seek gives
        // kSeekError.
        if (out.ok() && !(*out)->seek(0, File::Whence::kEnd).ok()) return kSeekError;
    } else {
        out = dos.create(to);
    }
    if (!out.ok()) return out.error();
    std::vector<char> buffer(64 * 1024);
    DosError error = kOk;
    for (;;) {
        // Each round moves up to 64 KiB. The loop ends on a zero-byte read or on the first error,
        // and a read error is reported ahead of a write error.
        const File::Transfer t = (*out)->copy_from(**in, buffer.data(), buffer.size());
        if (t.read_error != kOk || t.write_error != kOk) {
            error = t.read_error != kOk ? t.read_error : t.write_error;
            break;
        }
        if (t.read == 0) break;
    }
    // Only a newly created copy takes the source's date and time; a target that was appended to
    // keeps its own.
    if (error == kOk && !append) {
        if (auto stamp = (*in)->get_date_time(); stamp.ok())
            (*out)->set_date_time(stamp->first, stamp->second);
    }
    const Status closed = (*out)->close();
    // A close failure counts only when the copy itself went well.
    if (error == kOk && !closed.ok()) error = closed.error();
    // A failed new copy is removed; a target that was appended to is kept, since it held data
    // before.
    if (error != kOk && !append) dos.remove(to);
    return error;
}

int cmd_copy(Context& c, const ParsedLine& line) {
    auto w = words_of(c, line.tail, "ABVY-");
    if (!w) return 1;
    if (w->args.empty()) return fail(c, "Required parameter missing\n");
    if (w->args.size() > 2) return fail(c, "Too many parameters - " + w->args[2] + "\n");
    // Source joining with + is refused outright.
    if (w->args[0].find('+') != std::string::npos)
        return fail(c, "Joining files with + is not supported\n");
    const std::string spec = files_of(c.dos, w->args[0]);
    const auto [source_dir, source_pattern] = split_spec(spec);
    // Directories among the matches are skipped.
    const std::vector<FoundEntry> found = files_only(find_all(c.dos, spec, 0));
    if (found.empty()) {
        c.out.text("File not found - " + w->args[0] + "\n");
        c.out.text("        0 file(s) copied\n");
        return 1;
    }
    // With no target, the files go to the current directory.
    std::string target = w->args.size() > 1 ? w->args[1] : ".";
    const char last = target.back();
    const bool into_directory = last == '\\' || last == ':' || target == "." || target == ".." ||
                                is_directory(c.dos, target);
    // The added backslash makes split_spec take the whole target as the directory, with an empty
    // name.
    if (into_directory && last != '\\' && last != ':') target += "\\";
    const auto [target_dir, target_name] = split_spec(target);
    // Source names are echoed when the source has wildcards or matched several files.
    const bool shown = has_wildcards(source_pattern) || found.size() > 1;
    // Several files into one named file: DOS joins them.
    const bool joining = !into_directory && !has_wildcards(target_name) && found.size() > 1;
    int copied = 0;
    int status = 0;
    for (const FoundEntry& e : found) {
        const std::string from = source_dir + e.name;
        std::string to =
            target_dir + (into_directory               ? e.name
                          : has_wildcards(target_name) ? rename_by_template(e.name, target_name)
                                                       : target_name);
        if (shown) c.out.text(from + "\n");
        auto from_true = c.dos.true_name(from);
        auto to_true = c.dos.true_name(to);
        // A source and target with the same true name are refused, and the next file is tried.
        if (from_true.ok() && to_true.ok() && *from_true == *to_true) {
            c.out.text("File cannot be copied onto itself\n");
            status = 1;
            continue;
        }
        // While joining, the first file creates the target and each later one is appended.
        // Example: COPY *.TXT ALL.TXT with three matches creates ALL.TXT from the first, appends
        // the other two and reports 1 file copied.
        const DosError error = copy_one(c.dos, from, to, joining && copied > 0);
        if (error != kOk) {
            c.out.text(std::string(dos_error_words(error)) + " - " + to + "\n");
            status = 1;
            // A failed join stops at once; separate copies go on to the next file.
            if (joining) break;
            continue;
        }
        ++copied;
    }
    c.out.text(printf_string("%9d file(s) copied\n", joining && copied > 0 ? 1 : copied));
    return status;
}

int cmd_del(Context& c, const ParsedLine& line) {
    auto w = words_of(c, line.tail, "P");
    if (!w) return 1;
    if (w->args.empty()) return fail(c, "Required parameter missing\n");
    if (w->args.size() > 1) return fail(c, "Too many parameters - " + w->args[1] + "\n");
    const std::string spec = files_of(c.dos, w->args[0]);
    const auto [dir, pattern] = split_spec(spec);
    // A pattern whose 11-character FCB form is all '?' matches every file, so DEL asks first. The
    // question comes before the search, even when nothing would be deleted.
    if (fcb_pattern(pattern) == std::string(11, '?')) {
        c.out.text("All files in directory will be deleted!\nAre you sure (Y/N)?");
        // The key's low byte is the answer. It is echoed, with a control key shown as a blank;
        // only Y or y goes on, and any other key ends with status 0.
        const char answer = static_cast<char>(c.read_key() & 0xFF);
        c.out.text(std::string(1, answer >= ' ' ? answer : ' ') + "\n");
        if (answer != 'Y' && answer != 'y') return 0;
    }
    const std::vector<FoundEntry> found = files_only(find_all(c.dos, spec, 0));
    if (found.empty()) return fail(c, kFileNotFoundText);
    int status = 0;
    // Each file is tried in turn. Failures are printed, the remaining files are still deleted, and
    // the status is 1 at the end.
    for (const FoundEntry& e : found) {
        const Status gone = c.dos.remove(dir + e.name);
        if (!gone.ok()) {
            c.out.text(std::string(dos_error_words(gone.error())) + " - " + dir + e.name + "\n");
            status = 1;
        }
    }
    return status;
}

int cmd_ren(Context& c, const ParsedLine& line) {
    auto w = words_of(c, line.tail, "");
    if (!w) return 1;
    if (w->args.size() < 2) return fail(c, "Required parameter missing\n");
    if (w->args.size() > 2) return fail(c, "Too many parameters - " + w->args[2] + "\n");
    const std::string& templ = w->args[1];
    // The new name is a template applied within the source's directory, so a drive or path in it
    // is refused.
    if (templ.find_first_of(":\\") != std::string::npos) return fail(c, "Invalid parameter\n");
    const auto [dir, pattern] = split_spec(w->args[0]);
    const std::vector<FoundEntry> found = files_only(find_all(c.dos, w->args[0], 0));
    if (found.empty()) return fail(c, "Duplicate file name or file not found\n");
    int status = 0;
    for (const FoundEntry& e : found) {
        // Each match gets its own name from the template. A result that is not a valid DOS name
        // and a failed rename get the same message.
        const auto name = valid_dos_name(rename_by_template(e.name, templ));
        if (!name || !c.dos.rename(dir + e.name, dir + *name).ok()) {
            c.out.text("Duplicate file name or file not found\n");
            status = 1;
        }
    }
    return status;
}

int cmd_type(Context& c, const ParsedLine& line) {
    auto w = words_of(c, line.tail, "");
    if (!w) return 1;
    if (w->args.empty()) return fail(c, "Required parameter missing\n");
    // Wildcards are refused, so TYPE shows exactly one file.
    if (has_wildcards(w->args[0])) return fail(c, "Invalid filename or file not found\n");
    auto file = c.dos.open(w->args[0], OpenMode::kRead);
    if (!file.ok())
        return fail(c, std::string(dos_error_words(file.error())) + " - " + w->args[0] + "\n");
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        auto got = (*file)->read(buffer.data(), buffer.size());
        if (!got.ok()) return fail(c, std::string(dos_error_words(got.error())) + "\n");
        if (*got == 0) return 0;
        // TYPE shows a text file: it ends at the first Ctrl-Z.
        const std::string_view chunk(buffer.data(), *got);
        const std::size_t eof = chunk.find('\x1A');
        // Written raw, so redirected output keeps the file's bytes without the CR that text() adds
        // before each LF.
        c.out.raw(chunk.substr(0, eof));
        if (eof != std::string_view::npos) return 0;
    }
}

int cmd_md(Context& c, const ParsedLine& line) {
    auto w = words_of(c, line.tail, "");
    if (!w) return 1;
    if (w->args.empty()) return fail(c, "Required parameter missing\n");
    // Every failure gives the same message, whatever the DOS error.
    if (!c.dos.make_directory(w->args[0]).ok()) return fail(c, "Unable to create directory\n");
    return 0;
}

int cmd_rd(Context& c, const ParsedLine& line) {
    auto w = words_of(c, line.tail, "");
    if (!w) return 1;
    if (w->args.empty()) return fail(c, "Required parameter missing\n");
    const Status gone = c.dos.remove_directory(w->args[0]);
    if (gone.ok()) return 0;
    // Removing the current directory has its own message; every other failure shares one.
    if (gone.error() == kCurrentDirectory)
        return fail(c, "Attempt to remove current directory - " + w->args[0] + "\n");
    return fail(c, "Invalid path, not directory,\nor directory not empty\n");
}

int cmd_cd(Context& c, const ParsedLine& line) {
    auto w = words_of(c, line.tail, "");
    if (!w) return 1;
    const std::string arg = w->args.empty() ? "" : w->args[0];
    // No argument, or a bare "X:", prints that drive's current directory instead of changing it.
    // Example: "CD b:" upper-cases the letter to drive 1 and prints "B:\" followed by the path
    // that current_directory returns.
    if (arg.empty() || (arg.size() == 2 && arg[1] == ':')) {
        int drive = c.dos.current_drive();
        if (!arg.empty()) drive = cp437_upper(static_cast<unsigned char>(arg[0])) - 'A';
        auto dir = c.dos.current_directory(drive);
        if (!dir.ok()) return fail(c, "Invalid drive specification\n");
        c.out.text(std::string(1, static_cast<char>('A' + drive)) + ":\\" + *dir + "\n");
        return 0;
    }
    // Any other argument changes the directory, and any failure gives one message.
    if (!c.dos.change_directory(arg).ok()) return fail(c, "Invalid directory\n");
    return 0;
}

int cmd_echo(Context& c, const ParsedLine& line) {
    // The line is trimmed, so a tail of blanks is empty; otherwise the
    // character after ECHO (blank, '.', ...) is a separator, not text.
    if (line.tail.empty()) {
        c.out.text("ECHO is on\n");
        return 0;
    }
    // Drops the separator, so "ECHO." has tail "." and prints an empty line. ON and OFF, in any
    // case, print nothing and change nothing.
    const std::string text = line.tail.substr(1);
    const std::string word = cp437_upper(text);
    if (word == "ON" || word == "OFF") return 0;
    c.out.text(text + "\n");
    return 0;
}

int cmd_cls(Context& c, const ParsedLine&) {
    c.out.clear_screen();
    return 0;
}

int cmd_ver(Context& c, const ParsedLine&) {
    const int v = c.dos.version();
    // The version's hundreds are the major number and the rest the minor, so 330 prints as 3.30.
    c.out.text(printf_string("\nDOS Version %d.%02d\n\n", v / 100, v % 100));
    return 0;
}

int cmd_exit(Context&, const ParsedLine&) {
    // Succeeds without doing anything itself.
    return 0;
}

struct Internal {
    const char* name;
    int (*run)(Context&, const ParsedLine&);
};
// Names are compared exactly, so a command name must already be upper-case; aliases share one
// function.
constexpr std::array<Internal, 17> kInternals = {{
    {"DEL", cmd_del},
    {"ERASE", cmd_del},
    {"COPY", cmd_copy},
    {"REN", cmd_ren},
    {"RENAME", cmd_ren},
    {"TYPE", cmd_type},
    {"MD", cmd_md},
    {"MKDIR", cmd_md},
    {"RD", cmd_rd},
    {"RMDIR", cmd_rd},
    {"CD", cmd_cd},
    {"CHDIR", cmd_cd},
    {"DIR", cmd_dir},
    {"ECHO", cmd_echo},
    {"CLS", cmd_cls},
    {"VER", cmd_ver},
    {"EXIT", cmd_exit},
}};

}  // namespace

bool is_internal(std::string_view name) {
    // "X:" is not in the table, so it fails this test even though run_internal handles it.
    for (const Internal& i : kInternals)
        if (name == i.name) return true;
    return false;
}

int run_internal(Context& context, const ParsedLine& line) {
    // "X:" changes the current drive. The letter is used as it stands, so it must be upper-case to
    // give a drive number from 0 to 25.
    if (line.name.size() == 2 && line.name[1] == ':') {
        if (!context.dos.set_current_drive(line.name[0] - 'A').ok())
            return fail(context, "Invalid drive specification\n");
        return 0;
    }
    for (const Internal& i : kInternals)
        if (line.name == i.name) return i.run(context, line);
    // A name not in the table prints the bad-command message and gives status 1.
    return fail(context, kBadCommandText);
}

}  // namespace zefra::platform::command
