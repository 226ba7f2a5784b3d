#include "disk/target_dir.h"

#include <algorithm>
#include <optional>

#include "console/error_text.h"
#include "disk/free_space.h"
#include "platform/system.h"

namespace zefra {
namespace {

// Room a new directory entry may need on the target disk.
constexpr std::uint64_t kDirectoryRoom = 3000;

enum { kYes = 0, kNo = 1, kStopAsking = 2 };
enum { kTerminate = 0, kOtherDisk = 1 };

int drive_of(const platform::Dos& dos, const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = path[0];
        if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
        if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
    }
    return dos.current_drive() + 1;
}

}  // namespace

TargetDirs::TargetDirs(platform::Dos& dos, Console& console, const CopyOptions& options,
                       const RunTotals& totals, int& exit_code)
    : mount_next_disk([] { return false; }),
      ask(console_ask(console)),
      dos_(dos),
      console_(console),
      options_(options),
      totals_(totals),
      exit_code_(exit_code) {}

bool TargetDirs::directory_exists(const std::string& path) const {
    const platform::Result<std::uint8_t> attr = dos_.get_attributes(path);
    return attr.ok() && (*attr & platform::kAttrDirectory) != 0;
}

// The components of a DOS path after its drive and root: "D:\A\B" gives
// the prefix "D:\" and {"A", "B"}.
std::vector<std::string> split_components(const std::string& path, std::string& prefix) {
    std::size_t pos = 0;
    prefix.clear();
    if (path.size() >= 2 && path[1] == ':') {
        prefix = path.substr(0, 2);
        pos = 2;
    }
    if (pos < path.size() && path[pos] == '\\') {
        prefix += '\\';
        ++pos;
    }
    std::vector<std::string> parts;
    while (pos < path.size()) {
        std::size_t end = path.find('\\', pos);
        if (end == std::string::npos) end = path.size();
        if (end > pos) parts.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

std::string join_components(const std::string& prefix, const std::vector<std::string>& parts,
                            std::size_t count) {
    std::string out = prefix;
    for (std::size_t i = 0; i < count; ++i) {
        if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
        out += parts[i];
    }
    return out;
}

bool TargetDirs::prepare_target_dir(std::string& path, bool test, const CarriedDirs& carried) {
    if (path == last_path_ && totals_.disk_count == last_disk_count_) {
        path = last_resolved_;
        return true;
    }

    const std::string asked = path;
    std::string dir = path;
    bool ready = true;
    if (dir.size() > 3) {
        const bool slash = dir.back() == '\\';
        if (slash) dir.pop_back();
        const std::vector<std::string>& names = host_names_of(carried);
        if (!resolve_carried(dir, names) || !directory_exists(dir))
            ready = make_missing(dir, test, names);
        path = slash ? dir + '\\' : dir;
    }
    // Only a directory that is there (or, in test mode, would be) is
    // remembered: after a refusal the same path is asked about again.
    if (ready) {
        last_path_ = asked;
        last_resolved_ = path;
        last_disk_count_ = totals_.disk_count;
    }
    return ready;
}

// What `memo` (the last call's answers) says for `key`, else `find`'s
// answer, kept in `next` for the next call.
template <class Find>
std::string remembered(const std::vector<std::pair<std::string, std::string>>& memo,
                       std::vector<std::pair<std::string, std::string>>& next, std::string key,
                       Find find) {
    std::string value;
    auto hit =
        std::find_if(memo.begin(), memo.end(), [&](const auto& e) { return e.first == key; });
    if (hit != memo.end()) {
        value = hit->second;
    } else if (auto found = find(); found) {
        value = std::move(*found);
    } else {
        return {};  // nothing known: asked again next time
    }
    next.emplace_back(std::move(key), value);
    return value;
}

const std::vector<std::string>& TargetDirs::host_names_of(const CarriedDirs& carried) {
    if (carried.source_dir == names_of_.source_dir && carried.count == names_of_.count)
        return names_;
    names_of_ = carried;
    names_.clear();
    std::string prefix;
    std::vector<std::string> parts = split_components(carried.source_dir, prefix);
    if (carried.count > parts.size()) return names_;
    Memo next;
    for (std::size_t i = parts.size() - carried.count; i < parts.size(); ++i) {
        const std::string path = join_components(prefix, parts, i + 1);
        names_.push_back(remembered(host_memo_, next, path, [&]() -> std::optional<std::string> {
            auto name = dos_.host_name(path);
            if (!name.ok()) return std::nullopt;
            return *name;
        }));
    }
    host_memo_ = std::move(next);
    return names_;
}

bool TargetDirs::resolve_carried(std::string& dir, const std::vector<std::string>& host_names) {
    if (host_names.empty()) return true;
    std::string prefix;
    std::vector<std::string> parts = split_components(dir, prefix);
    if (host_names.size() > parts.size()) return true;
    if (carried_memo_disk_ != totals_.disk_count) carried_memo_.clear();
    carried_memo_disk_ = totals_.disk_count;
    const std::size_t first = parts.size() - host_names.size();
    bool complete = true;
    Memo next;
    for (std::size_t i = first; i < parts.size() && complete; ++i) {
        const std::string parent = join_components(prefix, parts, i);
        const std::string& host = host_names[i - first];
        std::string key = parent;
        key.append(1, '\0').append(host).append(1, '\0').append(parts[i]);
        std::string name =
            remembered(carried_memo_, next, std::move(key), [&]() -> std::optional<std::string> {
                auto found = dos_.carried_name(parent, host, parts[i]);
                if (!found.ok()) return std::nullopt;
                return *found;
            });
        if (name.empty()) {
            complete = false;  // the parent is missing: so is everything below
        } else {
            parts[i] = std::move(name);
        }
    }
    carried_memo_ = std::move(next);
    dir = join_components(prefix, parts, parts.size());
    return complete;
}

bool TargetDirs::make_missing(std::string& dir, bool test,
                              const std::vector<std::string>& host_names) {
    if (options_.dir_copy_mode == DirCopyMode::kNone && !stop_asking_ &&
        (!test || !reported_in_test_)) {
        const int answer = ask(
            "YNS",
            format_text("Directory %s does not exist.  Create it? (<Y>es/<N>o/<S>top Asking/yes) ",
                        dir.c_str()));
        if (answer == kNo || answer == kChoiceEsc) return false;
        if (answer == kStopAsking) stop_asking_ = true;
    }

    if (!test) {
        if (drive_free_bytes(dos_, drive_of(dos_, dir)) < kDirectoryRoom) {
            console_.clear_message_window(0);
            console_.show_msg("Insufficient space on disk to hold directory %s\n", dir.c_str());
            const int answer = ask("TD", "<T>=terminate  <D>=Use another Disk: ");
            if (answer != kOtherDisk || !mount_next_disk()) {
                exit_code_ = 1;
                return false;
            }
        }
        create_dirs(dir, host_names);
    }

    if (!test || !reported_in_test_) {
        console_.highlight_next = true;
        console_.report_line("Directory %s created.\n", dir.c_str());
        reported_in_test_ = true;
    }
    return true;
}

void TargetDirs::create_dirs(std::string& path, const std::vector<std::string>& host_names) {
    std::string prefix;
    std::vector<std::string> parts = split_components(path, prefix);
    const std::size_t first =
        host_names.size() > parts.size() ? parts.size() : parts.size() - host_names.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string parent = join_components(prefix, parts, i);
        const std::string host = i >= first ? host_names[i - first] : std::string();
        if (!host.empty()) {
            if (auto name = dos_.carried_name(parent, host, parts[i]); name.ok()) parts[i] = *name;
        }
        const std::string built = join_components(prefix, parts, i + 1);
        if (directory_exists(built)) continue;
        const platform::Status made = dos_.make_directory(built, host);
        // Access denied means the name is taken (DOS says so for an
        // existing name too); the caller's later open will tell.
        const platform::DosError err = made.error();
        if (!made.ok() && err != platform::kAccessDenied && err != platform::kFileExists) {
            console_.printf("Error %d (%s) creating directory %s\n", static_cast<int>(err),
                            dos_error_text(err), built.c_str());
            platform::end_program(1);
        }
        // A directory made under its own name is listed under the name the
        // disk gives it, which later paths must use.
        if (!host.empty() && made.ok()) {
            if (auto name = dos_.carried_name(parent, host, parts[i]); name.ok()) parts[i] = *name;
        }
    }
    path = join_components(prefix, parts, parts.size());
}

}  // namespace zefra
