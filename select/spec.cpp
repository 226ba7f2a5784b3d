/*
 * Turns what the user typed as a source or target into an upper-case directory ending in '\', a
 * name pattern and whether a directory was named. SpecResolver::resolve first rewrites the text: a
 * drive letter, then one leading "." or "..". It then picks a case: wildcards, a trailing '\', a
 * trailing '.', or a disk search that may retry on other hard disks or ask the user. Each
 * successful path ends in split or finish, which add the drive and its current directory.
 * split_by_chdir lets DOS find the directory by changing into it, and a PlaceGuard puts drive and
 * directories back on every return. The last functions cut up the comma-separated source list.
 */
#include "select/spec.h"

#include <vector>

#include "select/dos_path.h"
#include "select/search.h"

namespace zefra {
namespace {

// base + tail without a doubled '\' where they meet.
std::string join_path(const std::string& base, std::string_view tail) {
    std::string joined = base;
    // Drops one '\' so that a root base "C:\" and tail "\SUB" give "C:\SUB"; if either side is
    // empty, nothing is dropped.
    if (!joined.empty() && joined.back() == '\\' && !tail.empty() && tail.front() == '\\') {
        tail.remove_prefix(1);
    }
    joined += tail;
    return joined;
}

bool is_drive_root(const std::string& path) {
    // True only for exactly three characters such as "C:\", never for "C:\X" or "C:".
    return path.size() == 3 && has_drive(path) && path[2] == '\\';
}

// Whether a component is a plain 8.3 name as DOS would show it.
bool is_short_name(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    // Examples: "README.TXT" passes; "LONGNAMEX" fails with a base of 9; ".X" fails with an empty
    // base; "A.B.C" fails because its extension "B.C" holds a dot.
    if (base.empty() || base.size() > 8) return false;
    if (dot == std::string_view::npos) return true;
    const std::string_view ext = name.substr(dot + 1);
    return ext.size() <= 3 && ext.find('.') == std::string_view::npos;
}

std::string last_component(const std::string& path) {
    // Takes the text after the last '\' or ':', so "D:NAME" gives "NAME", "C:\UTIL\X" gives "X",
    // and text with neither comes back whole.
    const std::size_t at = path.find_last_of("\\:");
    return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

SpecResolver::SpecResolver(platform::Dos& dos, Console& console, const CopyOptions& options,
                           DriveProbe& drives)
    : dos_(dos), console_(console), options_(options), drives_(drives) {
    // The default is installed here, so a caller can replace hooks.ask_dir_or_file after
    // construction.
    hooks.ask_dir_or_file = [this](const std::string& path) {
        // The answer's position in the letters, in the order of DirOrFile.
        const int choice = console_.ask_choice(
            "DFS", "Is %s a directory or filename? (<D> <F> <S>Dir/Stop asking / <ESC> exit)",
            path.c_str());
        // Any index other than 0 to 2, including the one Esc yields, becomes kEsc.
        switch (choice) {
            case 0:
                return DirOrFile::kDirectory;
            case 1:
                return DirOrFile::kFile;
            case 2:
                return DirOrFile::kStopAsking;
            default:
                return DirOrFile::kEsc;
        }
    };
}

bool SpecResolver::resolve(int kind, const std::string& spec, ResolvedSpec& out) {
    // Reset so that fields from an earlier call never carry into this one.
    out = ResolvedSpec{};
    // An empty spec means every file in the current directory; typed keeps the user's spelling for
    // found_is_named_dir.
    std::string work = spec.empty() ? std::string("*.*") : spec;
    std::string typed = work;

    int drive = dos_.current_drive();
    std::size_t rest_at = 0;
    if (has_drive(work)) {
        // A bare "D:" becomes "D:*.*", meaning all files in that drive's current directory.
        if (work.size() == 2) work += "*.*";
        drive = drive_number(work[0]);
        // Only a target's drive letter is remembered and checked, and a refusal from the hook ends
        // the whole resolve.
        if (kind == kSpecTarget) {
            target_drive_ = dos_upper(work.substr(0, 1))[0];
            if (hooks.target_drive_usable && !hooks.target_drive_usable(target_drive_)) {
                console_.show_msg("ZEFRA ended. Target drive %c: not usable\n", target_drive_);
                return false;
            }
        }
        // rest_at skips the "D:" so the leading-dot test looks at the path itself.
        rest_at = 2;
    }

    // A negative drive number is reported as kInvalidDrive without asking DOS; cur is the drive's
    // current directory, used later by split.
    platform::Result<std::string> cur = drive < 0
                                            ? platform::Result<std::string>(platform::kInvalidDrive)
                                            : full_current_directory(dos_, drive);
    if (!cur.ok()) {
        console_.show_msg("Invalid drive letter identifier %s specified. DOS error %d\n",
                          work.c_str(), static_cast<int>(cur.error()));
        return false;
    }

    // Only one leading "." or ".." is expanded.
    const std::string_view rest = std::string_view(work).substr(rest_at);
    // Example: with cur "C:\" the spec ".\SUB" becomes "C:\SUB"; with cur "C:\WORK" it becomes
    // "C:\WORK\SUB".
    if (!rest.empty() && rest.front() == '.') {
        out.is_dir = true;
        if (rest.size() >= 2 && rest[1] == '.') {
            const std::string tail(rest.substr(2));
            // The parent is found by changing the drive to ".." and reading back its current
            // directory.
            const platform::Status up =
                dos_.change_directory(std::string{drive_letter(drive), ':', '.', '.'});
            if (!up.ok()) {
                console_.show_msg("Unable to locate higher directory (..) %s %d\n", work.c_str(),
                                  static_cast<int>(up.error()));
                return false;
            }
            const auto parent = full_current_directory(dos_, drive);
            // The original directory is restored before parent's result is checked, so a failed
            // read never leaves the drive moved.
            const platform::Status back = dos_.change_directory(*cur);
            if (!back.ok()) {
                console_.show_msg("Unable to loc orig dir\n");
                return false;
            }
            if (!parent.ok()) {
                console_.show_msg("Unable to locate higher directory (..) %s %d\n", work.c_str(),
                                  static_cast<int>(parent.error()));
                return false;
            }
            work = join_path(*parent, tail);
        } else {
            work = join_path(*cur, rest.substr(1));
        }
        // The expanded path now counts as what was typed.
        typed = work;
    }

    // "C:\" or "\" alone become wildcard patterns and go to split below.
    if (is_drive_root(work) || work == "\\") work += "*.*";

    // Any wildcard goes straight to split, without touching the disk.
    if (work.find_first_of("*?") != std::string::npos) return split(work, *cur, out);

    // A trailing '\' names a directory; it is taken as given, without checking that it exists.
    if (work.back() == '\\') {
        out.name = "*.*";
        out.is_dir = true;
        out.dir = work;
        return finish(out);
    }
    // "NAME." is split as a file name with no extension and never searched for.
    if (work.back() == '.') {
        work.pop_back();
        return split(work, *cur, out);
    }

    Search search(dos_);
    DirEntry found;
    SearchResult result = search.find_first(work, kSearchFilesAndDirs, found);
    // On a miss, retry_on_hard_disks may rewrite work with another drive's letter.
    if (result != SearchResult::kFound) result = retry_on_hard_disks(work, found);

    bool as_dir = false;
    if (result == SearchResult::kFound) {
        // A found entry is used as a directory only when it is one and is the one named; anything
        // else, such as a file, goes to split.
        if (!found_is_named_dir(work, typed, found.name) ||
            !(found.attr & platform::kAttrDirectory))
            return split(work, *cur, out);
        as_dir = true;
    } else {
        // A source that does not exist is an error; targets and patterns go on.
        if (kind == kSpecSource) {
            console_.show_msg("From file or path does not exist (%s)\n", work.c_str());
            return false;
        }
        // A name with a dot is taken as a file.
        if (work.find('.') != std::string::npos) return split(work, *cur, out);
        // Order of precedence: pattern as file, then directory-copy mode or an earlier S, then
        // assume_file before assume_dir, and only then the question.
        if (kind == kSpecPattern) {
            as_dir = false;
        } else if (options_.dir_copy_mode != DirCopyMode::kNone || stop_asking_) {
            as_dir = true;
        } else if (options_.assume_file) {
            as_dir = false;
        } else if (options_.assume_dir) {
            as_dir = true;
        } else {
            switch (hooks.ask_dir_or_file(work)) {
                case DirOrFile::kDirectory:
                    as_dir = true;
                    break;
                case DirOrFile::kFile:
                    as_dir = false;
                    break;
                case DirOrFile::kStopAsking:
                    as_dir = true;
                    // stop_asking_ lasts for every later resolve on this resolver.
                    stop_asking_ = true;
                    break;
                case DirOrFile::kEsc:
                    console_.show_msg("Processing terminated per user request\n");
                    return false;
            }
        }
    }
    if (!as_dir) return split(work, *cur, out);
    // Example: "NEWDIR" answered D gives dir "NEWDIR\", and finish expands it to the drive's
    // current directory plus "NEWDIR\".
    out.name = "*.*";
    out.dir = add_backslash(work);
    out.is_dir = true;
    return finish(out);
}

// A found directory counts as the one named when its name is not "." or ".."
// and the user typed it. A long host name the user typed shows up under its
// short alias, which is the same directory.
bool SpecResolver::found_is_named_dir(const std::string& work, const std::string& typed,
                                      const std::string& found_name) const {
    // Empty names and "." or ".." entries never count.
    if (found_name.empty() || found_name.front() == '.') return false;
    // Substring test: typed "C:\UTIL" matches found name "UTIL".
    if (typed.find(found_name) != std::string::npos) return true;
    // If the found name is not in the text, a last component that is not 8.3 still counts, since
    // the entry shows its short alias.
    return !is_short_name(last_component(work));
}

// "\PATH" not found on the current drive: with /DR without letters, the first
// other hard disk that has it, provided the current drive is a hard disk too.
SearchResult SpecResolver::retry_on_hard_disks(std::string& work, DirEntry& found) {
    // Only paths starting with '\' and without a drive qualify, and only when not_all_drives is
    // zero.
    if (work.empty() || work.front() != '\\' || options_.not_all_drives != 0) {
        return SearchResult::kNothingFound;
    }
    const std::string disks = drives_.list_hard_disks();
    const char current = drive_letter(dos_.current_drive());
    // The current drive must itself be in the hard-disk list.
    if (disks.find(current) == std::string::npos) return SearchResult::kNothingFound;
    // Disks are tried in list order and the first hit wins, so "\DATA" may become "D:\DATA", with
    // found holding that entry.
    for (const char letter : disks) {
        if (letter == current) continue;
        const std::string candidate = std::string{letter, ':'} + work;
        Search search(dos_);
        if (search.find_first(candidate, kSearchFilesAndDirs, found) == SearchResult::kFound) {
            work = candidate;
            return SearchResult::kFound;
        }
    }
    return SearchResult::kNothingFound;
}

bool SpecResolver::split(const std::string& work, const std::string& cur_dir, ResolvedSpec& out) {
    // Example: "C:\DOC\*.TXT" gives dir "C:\DOC\" and name "*.TXT".
    const std::size_t at = work.find_last_of("\\:");
    if (at != std::string::npos && work[at] == '\\') {
        out.is_dir = true;
        out.name = work.substr(at + 1);
        out.dir = work.substr(0, at + 1);
    } else {
        // "D:*.TXT" or a bare name: the drive's current directory.
        out.name = at == std::string::npos ? work : work.substr(at + 1);
        out.dir = cur_dir;
        add_backslash(out.dir);
    }
    return finish(out);
}

bool SpecResolver::finish(ResolvedSpec& out) {
    // A dir with no drive, such as "\DOC\", gains the current drive's letter.
    if (!has_drive(out.dir)) {
        out.dir = std::string{drive_letter(dos_.current_drive()), ':'} + out.dir;
    }
    // A directory named relative to a drive ("NEWDIR" or "D:NEWDIR") is
    // spelt out from that drive's current directory, as DOS would take it.
    if (out.dir.size() > 2 && out.dir[2] != '\\' && drive_number(out.dir[0]) >= 0) {
        auto cur = full_current_directory(dos_, drive_number(out.dir[0]));
        if (cur.ok()) out.dir = add_backslash(*cur) + out.dir.substr(2);
    }
    // Both parts are upper-cased before full is built, so full always matches dir plus name.
    out.dir = dos_upper(out.dir);
    out.name = dos_upper(out.name);
    out.full = out.dir + out.name;
    return true;
}

// --- split_by_chdir ---

namespace {

// Puts the current drive and every current directory it was told about back
// as they were, whatever way the function leaves.
class PlaceGuard {
  public:
    // The drive current at construction is the one put back.
    explicit PlaceGuard(platform::Dos& dos) : dos_(dos), drive_(dos.current_drive()) {}
    ~PlaceGuard() {
        // Directories go back first and the drive last; failures here are ignored.
        for (const auto& [drive, dir] : dirs_) dos_.change_directory(dir);
        dos_.set_current_drive(drive_);
    }
    PlaceGuard(const PlaceGuard&) = delete;
    PlaceGuard& operator=(const PlaceGuard&) = delete;

    // Remembers a drive's directory before it may change.
    void keep(int drive) {
        // A drive is recorded once, so its first directory wins over later calls.
        for (const auto& kept : dirs_) {
            if (kept.first == drive) return;
        }
        auto dir = full_current_directory(dos_, drive);
        // A drive whose directory can't be read is not restored.
        if (dir.ok()) dirs_.emplace_back(drive, *dir);
    }

  private:
    platform::Dos& dos_;
    int drive_;
    std::vector<std::pair<int, std::string>> dirs_;
};

// The length of an 8.3 name with its dot.
constexpr std::size_t kMaxPatternLength = 12;

}  // namespace

bool split_by_chdir(platform::Dos& dos, const std::string& spec_in, std::string& dir,
                    std::string& name) {
    // Created before any change, so every return below restores the drive and directories.
    PlaceGuard guard(dos);
    name = "*.*";
    const int start_drive = dos.current_drive();
    guard.keep(start_drive);

    std::string spec = spec_in;
    // An empty spec means the current directory itself, which the change below then accepts whole.
    if (spec.empty()) {
        auto cur = full_current_directory(dos, start_drive);
        if (!cur.ok()) return false;
        spec = *cur;
    } else if (spec.back() == '\\') {
        spec += "*.*";
    }

    // ".." climbs on the current drive and returns the parent with name "*.*"; the guard moves
    // back afterwards.
    if (spec == "..") {
        if (!dos.change_directory("..").ok()) return false;
        auto cur = full_current_directory(dos, start_drive);
        if (!cur.ok()) return false;
        dir = *cur;
        return true;
    }

    int drive = start_drive;
    if (has_drive(spec)) {
        drive = drive_number(spec[0]);
        // Switching drives makes relative parts resolve against the named drive, and keep records
        // its directory for the guard.
        if (drive < 0 || !dos.set_current_drive(drive).ok()) return false;
        guard.keep(drive);
        if (spec.size() == 2) {
            auto cur = full_current_directory(dos, drive);
            if (!cur.ok()) return false;
            spec = add_backslash(*cur) + "*.*";
        }
    } else {
        // A spec without a drive gains the current drive's letter.
        spec = std::string{drive_letter(drive), ':'} + spec;
    }

    // If the whole spec is a directory, dir is it and name stays "*.*".
    if (dos.change_directory(spec).ok()) {
        auto cur = full_current_directory(dos, drive);
        if (!cur.ok()) return false;
        dir = *cur;
        return true;
    }

    const std::size_t last = spec.find_last_of('\\');
    std::string part;
    if (last == std::string::npos) {
        // "D:NAME": the name in the drive's current directory.
        name = spec.substr(2);
        auto cur = full_current_directory(dos, drive);
        if (!cur.ok()) return false;
        part = *cur;
    } else {
        name = spec.substr(last + 1);
        part = spec.substr(0, last);
        // "C:\*.TXT" leaves part "C:", which alone would mean C's current directory, so the '\' is
        // put back.
        if (part.size() == 2 && has_drive(part)) part += '\\';  // a root keeps its '\'
    }
    // Set before the change, so a failure still leaves the tried part in dir.
    dir = part;
    if (!dos.change_directory(part).ok()) return false;
    auto cur = full_current_directory(dos, drive);
    if (!cur.ok()) return false;
    dir = *cur;
    // An over-long pattern fails only after dir has been filled.
    if (name.size() > kMaxPatternLength) return false;
    return true;
}

// --- The source list ---

bool cut_next_spec(std::string& rest, std::string& item) {
    // Example: "A,B" gives item "A", rest "B" and true; then "B" gives item "B", empty rest and
    // false; "A,,B" yields an empty item.
    const std::size_t comma = rest.find(',');
    if (comma == std::string::npos) {
        // rest is cleared after the move so it is empty whatever the moved-from state holds.
        item = std::move(rest);
        rest.clear();
        return false;
    }
    item = rest.substr(0, comma);
    rest.erase(0, comma + 1);
    return true;
}

bool take_list_marker(std::string& item) {
    // Only the first '@' is removed, wherever it stands in the item.
    const std::size_t at = item.find('@');
    if (at == std::string::npos) return false;
    item.erase(at, 1);
    return true;
}

bool is_extended_pattern(std::string_view item) {
    for (std::size_t i = 0; i < item.size(); ++i) {
        // Examples: in "*TEST*.*" the first '*' is followed by 'T', so true; "*.TXT" and a
        // trailing "ABC*" give false.
        if (item[i] != '*') continue;
        if (i + 1 == item.size()) continue;
        const char next = item[i + 1];
        if (next != '.' && next != ' ' && next != '\\') return true;
    }
    return false;
}

int source_spec_kind(std::string_view item, const CopyOptions& options) {
    // Either condition alone gives kSpecPattern.
    return is_extended_pattern(item) || options.subdirs ? kSpecPattern : kSpecSource;
}

}  // namespace zefra
