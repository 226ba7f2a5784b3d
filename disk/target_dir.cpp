#include "disk/target_dir.h"

#include "copy/error_text.h"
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
    : mount_next_disk([] { return 1; }),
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

int TargetDirs::prepare_target_dir(const std::string& path, bool test) {
    if (path == last_path_ && totals_.disk_count == last_disk_count_) return 0;

    std::string dir = path;
    int result = 0;
    if (dir.size() > 3) {
        if (dir.back() == '\\') dir.pop_back();
        if (!directory_exists(dir)) result = make_missing(dir, test);
    }
    // Only a directory that is there (or, in test mode, would be) is
    // remembered: after a refusal the same path is asked about again.
    if (result == 0) {
        last_path_ = path;
        last_disk_count_ = totals_.disk_count;
    }
    return result;
}

int TargetDirs::make_missing(const std::string& dir, bool test) {
    if (options_.dir_copy_mode == 0 && !stop_asking_ && (!test || !reported_in_test_)) {
        const int answer = ask(
            "YNS",
            format_text("Directory %s does not exist.  Create it? (<Y>es/<N>o/<S>top Asking/yes) ",
                        dir.c_str()));
        if (answer == kNo || answer == kChoiceEsc) return 1;
        if (answer == kStopAsking) stop_asking_ = true;
    }

    if (!test) {
        if (drive_free_bytes(dos_, drive_of(dos_, dir)) < kDirectoryRoom) {
            console_.clear_message_window(0);
            console_.show_msg("Insufficient space on disk to hold directory %s\n", dir.c_str());
            const int answer = ask("TD", "<T>=terminate  <D>=Use another Disk: ");
            if (answer != kOtherDisk || mount_next_disk() != 0) {
                exit_code_ = 1;
                return -1;
            }
        }
        create_dirs(dir);
    }

    if (!test || !reported_in_test_) {
        console_.highlight_next = true;
        console_.report_line("Directory %s created.\n", dir.c_str());
        reported_in_test_ = true;
    }
    return 0;
}

void TargetDirs::create_dirs(const std::string& path) {
    std::string built;
    std::size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':') {
        built = path.substr(0, 2);
        pos = 2;
    }
    if (pos < path.size() && path[pos] == '\\') {
        built += '\\';
        ++pos;
    }
    while (pos < path.size()) {
        std::size_t end = path.find('\\', pos);
        if (end == std::string::npos) end = path.size();
        built.append(path, pos, end - pos);
        if (end > pos && !directory_exists(built)) {
            const platform::Status made = dos_.make_directory(built);
            // Access denied means the name is taken (DOS says so for an
            // existing name too); the caller's later open will tell.
            const platform::DosError err = made.error();
            if (!made.ok() && err != platform::kAccessDenied && err != platform::kFileExists) {
                console_.printf("Error %d (%s) creating directory %s\n", static_cast<int>(err),
                                dos_error_text(err), built.c_str());
                platform::end_process(1);
            }
        }
        if (end == path.size()) break;
        if (built.empty() || built.back() != '\\') built += '\\';
        pos = end + 1;
    }
}

}  // namespace zefra
