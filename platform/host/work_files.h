// The work files of copies in progress. Each is held locked while it lives,
// so another run can tell it from one that a killed run left behind; the
// handlers of the signals that end the program (interrupt, termination,
// hang-up) and the exit path remove every one still registered, so no run
// they end leaves one behind.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

namespace zefra::platform {

// One registered work file, from its creation until its data is in place
// or thrown away. Destroying it ends the registration and the lock.
class WorkFileHold {
    struct Key {};

  public:
    // Registers the file open as `fd` at `host_path` (`made` its look) and
    // keeps a shared lock (flock) of it alive on a duplicate descriptor,
    // past the handle's close: a run that finds the file asks
    // for an exclusive lock and leaves the file alone when refused.
    // `locked`: `fd` holds that lock already. Null when the path is too
    // long to keep or too many are registered.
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
