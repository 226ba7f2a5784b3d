// The work files of copies in progress. Each is held locked while it lives,
// so another run can tell it from one that a killed run left behind; the
// handlers of the signals that end the program (interrupt, termination,
// hang-up) and the exit path remove every one still registered, so no run
// they end leaves one behind.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

namespace zefra::platform {

// The names of work files: "ZFR" and five digits with the extension ".$$$",
// which no finished copy is given. Copies and extractions alike take the
// first free one, so a later run knows every kind for what it is.
inline constexpr int kWorkFileNames = 100000;
inline constexpr const char* kWorkFilePattern = "ZFR?????.$$$";
// `directory` (a DOS path ending in its separator, or a drive) with the
// name numbered `number` (wrapping at kWorkFileNames).
std::string work_file_name(const std::string& directory, int number);
// Whether a name is one of them.
bool is_work_file_name(std::string_view name);

// One registered work file, from its creation until its data is in place
// or thrown away. Destroying it ends the registration and the lock.
class WorkFileHold {
    struct Key {};

  public:
    // Registers the file open as `fd` at `host_path` (`made` its look) and
    // keeps a shared lock (flock) of it alive on a duplicate descriptor,
    // past the handle's close: a run that finds the file asks
    // for an exclusive lock and leaves the file alone when refused.
    // `locked`: `fd` holds that lock already. Null when too many are
    // registered (or a deep file's directory cannot be held open).
    static std::unique_ptr<WorkFileHold> take(int fd, const std::string& host_path,
                                              const struct stat& made, bool locked = false);
    WorkFileHold(Key, int slot, int lock_fd) : slot_(slot), lock_fd_(lock_fd) {}
    ~WorkFileHold();
    WorkFileHold(const WorkFileHold&) = delete;
    WorkFileHold& operator=(const WorkFileHold&) = delete;

  private:
    int slot_;
    int lock_fd_;
};

// Removes the registered work files still under their names (the same
// file: never another that took the name since). Async-signal-safe; the
// program's other handlers of ending signals call it first.
void remove_work_files();

}  // namespace zefra::platform
