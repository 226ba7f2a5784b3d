/*
 * Carries out the Dos calls over a table of 26 drive slots, keeping a current drive and, per
 * letter, a current directory. A path call first turns its DOS path into a drive and a normalised
 * component list through locate; rooted paths have their directory part parsed once and kept in a
 * small ring. Calls that change a disk may then flush what every drive holds back, and the drive's
 * own operation runs through guarded with the letter and whether the call writes. Opened and
 * created files come back wrapped in GuardedFile, and host paths found by the drives are mapped
 * back to letters by the longest matching real root.
 */
#include "platform/dos/dos_machine.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/dos/guarded_file.h"
#include "platform/host/long_paths.h"

namespace zefra::platform {
namespace {

// Letters 0 to 25 (A to Z); drive() returns null outside this range, so callers report
// kInvalidDrive rather than index past the table.
bool valid_letter(int drive) {
    return drive >= 0 && drive < 26;
}

// Whether `path` is `root` or lies below it; sets the remainder.
bool below(const std::string& path, const std::string& root, std::string& rest) {
    // Every absolute host path lies below "/", so the remainder is just the path without its
    // leading slash.
    if (root == "/") {
        rest = path.substr(1);
        return !path.empty() && path[0] == '/';
    }
    // A prefix match alone is not enough: root "/d/dos" matches "/d/dosx/a" here, but the next
    // check wants a '/' after the root, so only "/d/dos" itself or "/d/dos/..." (rest "a/b" for
    // "/d/dos/a/b") count.
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() == root.size()) {
        rest.clear();
        return true;
    }
    if (path[root.size()] != '/') return false;
    rest = path.substr(root.size() + 1);
    return true;
}

}  // namespace

// The current drive starts at the lowest mapped letter, or at A when no slot is filled.
DosMachine::DosMachine(DriveArray drives, std::shared_ptr<MachineFlags> flags)
    : drives_(std::move(drives)), flags_(std::move(flags)) {
    current_ = 0;
    for (int i = 0; i < 26; ++i) {
        if (drives_[i] != nullptr) {
            current_ = i;
            break;
        }
    }
}

// Sets the current drive and its directory as given, without locate or the drive resolving them,
// so the directory is taken as already canonical.
void DosMachine::set_start(int drive, DosPath directory) {
    current_ = drive;
    current_dirs_[drive] = std::move(directory);
}

Drive* DosMachine::drive(int letter) const {
    return valid_letter(letter) ? drives_[letter].get() : nullptr;
}

// When roots nest, the longest real root wins: with drives at "/data" and "/data/dos", the host
// path "/data/dos/x" matches both, and the 9-character root beats the 5-character one, giving rest
// "x". Roots are resolved through realpath once and cached in real_roots_.
std::pair<int, DosPath> DosMachine::locate_host_path(const std::string& host_path) const {
    int best = -1;
    std::string best_rest;
    std::size_t best_len = 0;
    for (int i = 0; i < 26; ++i) {
        if (drives_[i] == nullptr) continue;
        auto root = drives_[i]->host_root();
        if (!root) continue;
        if (!real_roots_[i]) {
            // A root not made yet (the program's directory) has no links to
            // resolve; keeping it as named saves asking again on every call.
            char buffer[PATH_MAX];
            real_roots_[i] = ::realpath(root->c_str(), buffer) != nullptr ? buffer : *root;
        }
        std::string rest;
        if (below(host_path, *real_roots_[i], rest) &&
            (best < 0 || real_roots_[i]->size() > best_len)) {
            best = i;
            best_len = real_roots_[i]->size();
            best_rest = rest;
        }
    }
    // No drive holds the path: letter -1 and an empty DOS path.
    if (best < 0) return {-1, {}};
    return {best, drives_[best]->dos_path_of_host(best_rest)};
}

// split_drive separates a leading letter from the rest; a negative letter means none was given and
// the current drive is used.
Result<DosMachine::Located> DosMachine::locate(const std::string& path) const {
    auto split = split_drive(path);
    if (!split.ok()) return split.error();
    return locate(split->first, split->second);
}

// A relative path is normalised against the drive's current directory on every call, since that
// can change. A rooted one such as "\DOCS\SUB\A.TXT" splits into "\DOCS\SUB\", looked up or parsed
// once, and "A.TXT", parsed against it. The cache key is the directory text exactly as written, so
// "\docs\" and "\DOCS\" take separate slots.
Result<DosMachine::Located> DosMachine::locate(int letter, std::string_view rest) const {
    Located where;
    where.letter = letter < 0 ? current_ : letter;
    where.drive = drive(where.letter);
    if (where.drive == nullptr) return kInvalidDrive;
    // Only a path from the root: it depends on nothing that may change.
    const bool rooted = !rest.empty() && rest.front() == '\\';
    if (!rooted) {
        auto normal = normalise_path(rest, current_dirs_[where.letter]);
        if (!normal.ok()) return normal.error();
        where.path = std::move(*normal);
        return where;
    }
    // The last component is parsed against its directory's, as a relative
    // path would be, so "." and ".." mean the same.
    const std::string_view dir = rest.substr(0, rest.rfind('\\') + 1);
    const ParsedPath* parsed = nullptr;
    for (const ParsedPath& p : parsed_) {
        if (p.letter == where.letter && p.dir == dir) parsed = &p;
    }
    if (parsed == nullptr) {
        auto normal = normalise_path(dir, {});
        if (!normal.ok()) return normal.error();
        ParsedPath& p = parsed_[next_parsed_];
        // The ring is refilled round-robin: the next slot is overwritten, whatever it held.
        next_parsed_ = (next_parsed_ + 1) % parsed_.size();
        p.letter = where.letter;
        p.dir.assign(dir);
        p.path = std::move(*normal);
        parsed = &p;
    }
    auto normal = normalise_path(rest.substr(dir.size()), parsed->path);
    if (!normal.ok()) return normal.error();
    where.path = std::move(*normal);
    return where;
}

// Only a mapped letter can become current; the drive's directory is left as it was.
Status DosMachine::set_current_drive(int drive_number) {
    if (drive(drive_number) == nullptr) return kInvalidDrive;
    current_ = drive_number;
    return {};
}

DriveKind DosMachine::drive_kind(int drive_number) const {
    const Drive* d = drive(drive_number);
    return d == nullptr ? DriveKind::kNone : d->kind();
}

Result<std::string> DosMachine::current_directory(int drive_number) const {
    if (drive(drive_number) == nullptr) return kInvalidDrive;
    return join_path(current_dirs_[drive_number]);
}

// Only the named drive's directory changes, never the current drive: "D:\SUB" given while C is
// current sets D's directory and leaves C current. The drive's canonical form is what gets stored.
Status DosMachine::change_directory(const std::string& path) {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    auto canonical =
        guarded(where->letter, false, [&] { return where->drive->resolve_directory(where->path); });
    if (!canonical.ok()) return canonical.error();
    current_dirs_[where->letter] = std::move(*canonical);
    return {};
}

// Every mapped drive is committed even after one fails; the first failure is the one returned. The
// Flushing guard clears the flag on each way out.
Status DosMachine::flush_buffers() {
    // The critical-error handler asks a question while a flush fails; the
    // key it reads must not start the same flush again.
    if (flushing_) return {};
    struct Flushing {
        bool& on;
        explicit Flushing(bool& flag) : on(flag) { on = true; }
        ~Flushing() { on = false; }
    } const flushing(flushing_);
    Status first_failure;
    for (int i = 0; i < 26; ++i) {
        if (drives_[i] == nullptr) continue;
        const Status s = guarded(i, true, [&] { return drives_[i]->commit(); });
        if (!s.ok() && first_failure.ok()) first_failure = s;
    }
    return first_failure;
}

// Whether any drive except `letter` still holds writes back.
bool DosMachine::others_hold_changes(int letter) const {
    for (int i = 0; i < 26; ++i) {
        if (i != letter && drives_[i] != nullptr && drives_[i]->holds_changes()) return true;
    }
    return false;
}

// A destructive call flushes every drive; a non-destructive one flushes only when it targets a
// host directory, so make_directory on an image drive flushes nothing.
Status DosMachine::flush_before(const Located& where, bool destructive) {
    if (!destructive && where.drive->kind() != DriveKind::kHostDirectory) return {};
    return flush_buffers();
}

Status DosMachine::make_directory(const std::string& path, std::string_view host_name) {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (Status s = flush_before(*where, false); !s.ok()) return s;
    return guarded(where->letter, true,
                   [&] { return where->drive->make_directory(where->path, host_name); });
}

// The check below compares canonical forms: with current directory DOCS\SUB, removing DOCS gives
// {DOCS}, no longer than {DOCS, SUB} and equal to its start, so kCurrentDirectory. The root
// (empty) matches any current directory. Only this drive's current directory is checked.
Status DosMachine::remove_directory(const std::string& path) {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    auto canonical = where->drive->resolve_directory(where->path);
    if (!canonical.ok()) return canonical.error();
    // DOS refuses to remove a drive's current directory (or one above it).
    const DosPath& cwd = current_dirs_[where->letter];
    if (canonical->size() <= cwd.size() &&
        std::equal(canonical->begin(), canonical->end(), cwd.begin()))
        return kCurrentDirectory;
    if (Status s = flush_before(*where, true); !s.ok()) return s;
    return guarded(where->letter, true,
                   [&] { return where->drive->remove_directory(where->path); });
}

// A drive that answers kNotReady still gets a name built from the located path. When the drive
// resolves a link to a host path, the name comes from whichever drive holds that path.
Result<std::string> DosMachine::true_name(const std::string& path) const {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    int letter = where->letter;
    DosPath canonical = where->path;
    auto name = where->drive->true_name(where->path);
    if (name.ok()) {
        canonical = name->path;
        if (name->resolved_host_path) {
            auto [found, dos] = locate_host_path(*name->resolved_host_path);
            if (found < 0) {
                // A link leading outside every drive is named as DOS names a
                // redirected one, so it never equals a path on a drive.
                std::string unc = "\\\\HOST" + utf8_to_cp437(*name->resolved_host_path);
                // For instance "/tmp/x" becomes "\\HOST/tmp/x", then "\\HOST\tmp\x", and
                // cp437_upper gives "\\HOST\TMP\X".
                std::replace(unc.begin(), unc.end(), '/', '\\');
                return cp437_upper(unc);
            }
            letter = found;
            canonical = std::move(dos);
        }
    } else if (name.error() != kNotReady) {
        return name.error();
    }
    return std::string(1, static_cast<char>('A' + letter)) + ":\\" + join_path(canonical);
}

// "C:\DOCS\*.TXT" gives the located directory "\DOCS\" and pattern "*.TXT"; "*.txt" with no
// backslash gives an empty directory part (the current directory) and pattern "*.TXT". The pattern
// is upper-cased, never normalised.
Result<std::pair<DosMachine::Located, std::string>> DosMachine::locate_search(
    const std::string& spec) const {
    // The last component is the pattern; only the directory part is a path.
    auto split = split_drive(spec);
    if (!split.ok()) return split.error();
    const std::string_view rest = split->second;
    const std::size_t slash = rest.rfind('\\');
    const std::string_view dir_part =
        slash == std::string_view::npos ? std::string_view{} : rest.substr(0, slash + 1);
    const std::string_view pattern =
        slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    auto where = locate(split->first, dir_part);
    if (!where.ok()) return where.error();
    return std::pair{std::move(*where), cp437_upper(pattern)};
}

Result<std::unique_ptr<DirSearch>> DosMachine::find_first(const std::string& spec,
                                                          std::uint8_t attributes,
                                                          SearchKind kind) {
    auto search = locate_search(spec);
    if (!search.ok()) return search.error();
    const Located& where = search->first;
    const std::string& upper = search->second;
    return guarded(where.letter, false,
                   [&] { return where.drive->find_first(where.path, upper, attributes, kind); });
}

// Goes straight to the drive's look, so no search object is made here.
Result<FoundEntry> DosMachine::look(const std::string& path, std::uint8_t attributes) {
    auto search = locate_search(path);
    if (!search.ok()) return search.error();
    const Located& where = search->first;
    const std::string& upper = search->second;
    return guarded(where.letter, false,
                   [&] { return where.drive->look(where.path, upper, attributes); });
}

Result<std::unique_ptr<File>> DosMachine::open(const std::string& path, OpenMode mode,
                                               ShareMode share) {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    // An empty path is the drive's root, which cannot be opened as a file.
    if (where->path.empty()) return kAccessDenied;
    // Opening to write counts as destructive and flushes every drive first; reading flushes
    // nothing.
    if (mode != OpenMode::kRead) {
        if (Status s = flush_before(*where, true); !s.ok()) return s.error();
    }
    return guard_file(guarded(where->letter, mode != OpenMode::kRead,
                              [&] { return where->drive->open(where->path, mode, share); }),
                      where->letter);
}

Result<std::unique_ptr<File>> DosMachine::create(const std::string& path, std::uint8_t attr,
                                                 std::string_view host_name) {
    return make_file(path, attr, false, host_name);
}

Result<std::unique_ptr<File>> DosMachine::create_new(const std::string& path, std::uint8_t attr,
                                                     std::string_view host_name) {
    return make_file(path, attr, true, host_name);
}

// On a host drive the flush below happens whatever `rewrites` is. On an image drive it happens
// only when another drive holds changes and the target already exists; creating a new file there
// flushes nothing.
Result<std::unique_ptr<File>> DosMachine::make_file(const std::string& path, std::uint8_t attr,
                                                    bool must_be_new, std::string_view host_name) {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (where->path.empty()) return kAccessDenied;
    // Only rewriting a file that exists can undo what another drive holds
    // back (an image drive keeps its own changes in order itself).
    const bool rewrites = where->drive->kind() == DriveKind::kImage &&
                          others_hold_changes(where->letter) &&
                          where->drive->get_attributes(where->path).ok();
    if (Status s = flush_before(*where, rewrites); !s.ok()) return s.error();
    return guard_file(
        guarded(where->letter, true,
                [&] {
                    return must_be_new ? where->drive->create_new(where->path, attr, host_name)
                                       : where->drive->create(where->path, attr, host_name);
                }),
        where->letter);
}

Result<std::uint8_t> DosMachine::get_attributes(const std::string& path) const {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    return guarded(where->letter, false, [&] { return where->drive->get_attributes(where->path); });
}

Status DosMachine::set_attributes(const std::string& path, std::uint8_t attr) {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    // Changing attributes flushes every drive first, like removing and renaming.
    if (Status s = flush_before(*where, true); !s.ok()) return s;
    return guarded(where->letter, true,
                   [&] { return where->drive->set_attributes(where->path, attr); });
}

// A rename's two paths, which must lie on one drive.
Result<std::pair<DosMachine::Located, DosMachine::Located>> DosMachine::locate_pair(
    const std::string& from, const std::string& to) const {
    // Two letters give kNotSameDevice even when both drives sit on one host file system.
    auto source = locate(from);
    if (!source.ok()) return source.error();
    auto target = locate(to);
    if (!target.ok()) return target.error();
    if (source->letter != target->letter) return kNotSameDevice;
    return std::pair{std::move(*source), std::move(*target)};
}

Status DosMachine::rename(const std::string& from, const std::string& to,
                          std::string_view host_name) {
    return move_entry(from, to, false, host_name);
}

Status DosMachine::replace(const std::string& from, const std::string& to,
                           std::string_view host_name) {
    return move_entry(from, to, true, host_name);
}

// Both rename and replace flush every drive and then hand the pair to the source drive, which
// received both paths on its own.
Status DosMachine::move_entry(const std::string& from, const std::string& to, bool replacing,
                              std::string_view host_name) {
    auto both = locate_pair(from, to);
    if (!both.ok()) return both.error();
    // Named members, not structured bindings: clang before 16 cannot
    // capture those in the lambda below.
    auto& source = both->first;
    auto& target = both->second;
    if (Status s = flush_before(source, true); !s.ok()) return s;
    return guarded(source.letter, true, [&] {
        return replacing ? source.drive->replace(source.path, target.path, host_name)
                         : source.drive->rename(source.path, target.path, host_name);
    });
}

Result<std::string> DosMachine::carried_name(const std::string& dir, std::string_view host_name,
                                             const std::string& dos_name) {
    auto where = locate(dir);
    if (!where.ok()) return where.error();
    return guarded(where->letter, false,
                   [&] { return where->drive->carried_name(where->path, host_name, dos_name); });
}

Result<std::string> DosMachine::host_name(const std::string& path) const {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    return guarded(where->letter, false, [&] { return where->drive->host_name(where->path); });
}

// Only drives with a host root answer; the drive's true_name supplies the resolved host path,
// which may itself be absent.
std::optional<std::string> DosMachine::host_path(const std::string& path) const {
    auto where = locate(path);
    if (!where.ok() || !where->drive->host_root()) return std::nullopt;
    auto name = where->drive->true_name(where->path);
    if (!name.ok()) return std::nullopt;
    return name->resolved_host_path;
}

// Any path without a host path, or whose stat fails, makes the answer false; otherwise device and
// inode decide.
bool DosMachine::same_file(const std::string& a, const std::string& b) const {
    const std::optional<std::string> first = host_path(a);
    const std::optional<std::string> second = host_path(b);
    if (!first || !second) return false;
    struct stat one {
    }, other{};
    if (stat_host_path(*first, one) != 0 || stat_host_path(*second, other) != 0) return false;
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Links cross between host drives: read on one, made on the other.
Status DosMachine::copy_link(const std::string& from, const std::string& to,
                             std::string_view host_name) {
    // The source and target may be on different drives: the link text is read from the source
    // drive and the link made on the target one, after flushing before the target.
    auto source = locate(from);
    if (!source.ok()) return source.error();
    auto target = locate(to);
    if (!target.ok()) return target.error();
    // A drive root can be neither the link read nor the link made.
    if (source->path.empty() || target->path.empty()) return kAccessDenied;
    auto text = source->drive->read_link(source->path);
    if (!text.ok()) return text.error();
    if (Status s = flush_before(*target, true); !s.ok()) return s;
    return guarded(target->letter, true,
                   [&] { return target->drive->make_link(target->path, *text, host_name); });
}

// Removal flushes every drive before the drive removes the entry.
Status DosMachine::remove(const std::string& path) {
    auto where = locate(path);
    if (!where.ok()) return where.error();
    if (Status s = flush_before(*where, true); !s.ok()) return s;
    return guarded(where->letter, true, [&] { return where->drive->remove(where->path); });
}

Result<DiskSpace> DosMachine::disk_space(int drive_number) const {
    Drive* d = drive(drive_number);
    if (d == nullptr) return kInvalidDrive;
    return guarded(drive_number, false, [&] { return d->disk_space(); });
}

// A mapped drive with no block device is not a diskette drive, hence kInvalidFunction rather than
// kInvalidDrive.
Result<BlockDevice*> DosMachine::block_device(int drive_number) {
    Drive* d = drive(drive_number);
    if (d == nullptr) return kInvalidDrive;
    BlockDevice* device = d->block_device();
    if (device == nullptr) return kInvalidFunction;
    return device;
}

// Failures pass through unchanged; a file that opened is wrapped in GuardedFile with the machine's
// critical_ and the drive letter it came from.
Result<std::unique_ptr<File>> DosMachine::guard_file(Result<std::unique_ptr<File>> file,
                                                     int drive) {
    if (!file.ok()) return file;
    return std::unique_ptr<File>(
        std::make_unique<GuardedFile>(std::move(file.value()), critical_, drive));
}

}  // namespace zefra::platform
