#include "platform/host/work_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/long_paths.h"
#include "platform/system.h"

namespace zefra::platform {
namespace {

// The registry must be readable from a signal handler: fixed slots, no
// allocation, each published by its state. A copy has one work file at a
// time; the rest is room to spare. These are the only statics here.
enum SlotState : int { kFree = 0, kBusy = 1, kRegistered = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    dev_t dev = 0;  // the file itself, so a later file of the name is spared
    ino_t ino = 0;
    int dir_fd = -1;  // a deep file's directory, held open; -1: `path` is whole
    char path[PATH_MAX] = {};
};

constexpr int kSlots = 8;
Slot g_slots[kSlots];
std::atomic<bool> g_hooks_installed{false};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the work files, then lets the signal end the process as it would
// have.
void on_ending_signal(int sig) {
    const int saved_errno = errno;
    remove_work_files();
    write_pending_stdout();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved_errno;
}

// Where nothing else handles the ending signals yet (the program's screen
// and keyboard put their own handlers in, which remove work files too),
// this does. A signal the program was started to ignore stays ignored.
void install_hooks() {
    if (g_hooks_installed.exchange(true)) return;
    for (int sig : kEndingSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction act {};
        act.sa_handler = on_ending_signal;
        sigemptyset(&act.sa_mask);
        ::sigaction(sig, &act, nullptr);
    }
    // An exit from inside a copy (a critical error answered with abort)
    // does not unwind to the copy's own clean-up.
    std::atexit(remove_work_files);
}

}  // namespace

std::string work_file_name(const std::string& directory, int number) {
    char name[16];
    std::snprintf(name, sizeof name, "ZFR%05d.$$$", number % kWorkFileNames);
    return directory + name;
}

bool is_work_file_name(std::string_view name) {
    if (name.size() != 12 || name.substr(0, 3) != "ZFR" || name.substr(8) != ".$$$") return false;
    for (std::size_t i = 3; i < 8; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

std::unique_ptr<WorkFileHold> WorkFileHold::take(int fd, const std::string& host_path,
                                                 const struct stat& made, bool locked) {
    if (host_path.empty()) return nullptr;
    // A path too long to keep whole is kept as the name in its directory,
    // which stays open: the signal handler may only make plain calls.
    std::string name = host_path;
    int dir_fd = -1;
    if (host_path.size() >= PATH_MAX) {
        const HostAt at(host_path);
        if (!at.held()) return nullptr;
        dir_fd = ::fcntl(at.dir(), F_DUPFD_CLOEXEC, 0);
        if (dir_fd < 0) return nullptr;
        name = at.name();
    }
    // A duplicate shares the open file, and so its lock: it lasts until the
    // last of the two is closed.
    const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock_fd < 0) {
        if (dir_fd >= 0) ::close(dir_fd);
        return nullptr;
    }
    if (!locked) ::flock(lock_fd, LOCK_SH | LOCK_NB);
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
        slot.dev = made.st_dev;
        slot.ino = made.st_ino;
        slot.dir_fd = dir_fd;
        std::memcpy(slot.path, name.c_str(), name.size() + 1);
        slot.state.store(kRegistered);
        install_hooks();
        return std::make_unique<WorkFileHold>(Key{}, i, lock_fd);
    }
    ::close(lock_fd);
    if (dir_fd >= 0) ::close(dir_fd);
    return nullptr;
}

WorkFileHold::~WorkFileHold() {
    Slot& slot = g_slots[slot_];
    int expected = kRegistered;
    // Already taken by remove_work_files on the way out: nothing to undo.
    if (slot.state.compare_exchange_strong(expected, kBusy)) {
        if (slot.dir_fd >= 0) ::close(slot.dir_fd);
        slot.dir_fd = -1;
        slot.state.store(kFree);
    }
    ::close(lock_fd_);
}

void remove_work_files() {
    for (Slot& slot : g_slots) {
        int expected = kRegistered;
        if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
        const int dir = slot.dir_fd >= 0 ? slot.dir_fd : AT_FDCWD;
        struct stat st {};
        if (::fstatat(dir, slot.path, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == slot.dev &&
            st.st_ino == slot.ino)
            ::unlinkat(dir, slot.path, 0);
        // The slot stays busy: the process is ending.
    }
}

}  // namespace zefra::platform
