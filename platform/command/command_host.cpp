// Host programs: found on PATH by a case-insensitive name, started directly
// with an argument vector (no host shell ever reads the line), in the host
// directory of the current DOS directory. Arguments naming DOS files are
// handed over as host paths.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/command/command_parts.h"
#include "platform/dos/dos_names.h"
#include "platform/posix_io.h"
#include "platform/system.h"
#include "platform/terminal/keyboard.h"

extern char** environ;

namespace zefra::platform::command {
namespace {

bool is_program(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The program a command word names: a DOS path, or a name on PATH matched
// without regard to case (".EXE" and ".COM" may be left off on the host).
std::optional<std::string> find_program(Dos& dos, const std::string& word) {
    if (word.find_first_of("\\:") != std::string::npos) {
        auto host = dos.host_path(word);
        if (host && is_program(*host)) return host;
        return std::nullopt;
    }
    std::vector<std::string> names{cp437_to_utf8(word)};
    for (const char* ext : {".EXE", ".COM"}) {
        if (word.size() > 4 && word.compare(word.size() - 4, 4, ext) == 0)
            names.push_back(cp437_to_utf8(word.substr(0, word.size() - 4)));
    }
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string_view dirs(path);
    for (const std::string& name : names) {
        std::size_t start = 0;
        while (start <= dirs.size()) {
            const std::size_t end = std::min(dirs.find(':', start), dirs.size());
            const std::string dir(dirs.substr(start, end - start));
            start = end + 1;
            // An empty entry would mean the working directory: not searched.
            if (dir.empty()) continue;
            DIR* d = ::opendir(dir.c_str());
            if (d == nullptr) continue;
            std::vector<std::string> matches;
            while (const dirent* e = ::readdir(d))
                if (::strcasecmp(e->d_name, name.c_str()) == 0) matches.emplace_back(e->d_name);
            ::closedir(d);
            std::sort(matches.begin(), matches.end());
            for (const std::string& m : matches) {
                const std::string full = dir + "/" + m;
                if (is_program(full)) return full;
            }
        }
    }
    return std::nullopt;
}

// A word of the command line as the host program gets it.
std::string host_argument(Dos& dos, const std::string& word) {
    if (word.empty() || word[0] == '/' || word[0] == '-') return cp437_to_utf8(word);
    const bool dos_path =
        word.find('\\') != std::string::npos || (word.size() >= 2 && word[1] == ':');
    if (!has_wildcards(word) && (dos_path || dos.get_attributes(word).ok())) {
        if (auto host = dos.host_path(word)) return *host;
    }
    return cp437_to_utf8(word);
}

int reason_of(int err) {
    switch (err) {
        case ENOENT:
            return kRunNotFound;
        case ENOMEM:
            return kRunNoMemory;
        case E2BIG:
            return kRunTooLong;
        case ENOEXEC:
            return kRunBadFormat;
        default:
            return kRunUnknownReason;
    }
}

// Standard input from a DOS file and output into one go through pipes, so
// redirections work on every kind of drive.
struct Pipes {
    int input = -1;   // parent's end: the child's standard input
    int output = -1;  // parent's end: the child's standard output
};

void pump(Pipes& p, File* source, Output& out) {
    // A child that stops reading must not end this program by SIGPIPE.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old);
    std::vector<char> pending;
    std::size_t sent = 0;
    std::vector<char> buffer(16 * 1024);
    while (p.input >= 0 || p.output >= 0) {
        if (p.input >= 0 && sent == pending.size()) {
            pending.resize(buffer.size());
            auto got = source->read(pending.data(), pending.size());
            sent = 0;
            pending.resize(got.ok() ? *got : 0);
            if (pending.empty()) {
                ::close(p.input);
                p.input = -1;
                continue;
            }
        }
        pollfd fds[2];
        int n = 0;
        int in_at = -1, out_at = -1;
        if (p.input >= 0) {
            in_at = n;
            fds[n++] = {p.input, POLLOUT, 0};
        }
        if (p.output >= 0) {
            out_at = n;
            fds[n++] = {p.output, POLLIN, 0};
        }
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (in_at >= 0 && fds[in_at].revents != 0) {
            const ssize_t w = ::write(p.input, pending.data() + sent, pending.size() - sent);
            if (w > 0) {
                sent += static_cast<std::size_t>(w);
            } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                ::close(p.input);
                p.input = -1;
            }
        }
        if (out_at >= 0 && fds[out_at].revents != 0) {
            const ssize_t r = ::read(p.output, buffer.data(), buffer.size());
            if (r > 0) {
                out.raw(std::string_view(buffer.data(), static_cast<std::size_t>(r)));
            } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(p.output);
                p.output = -1;
            }
        }
    }
    if (p.input >= 0) ::close(p.input);
    if (p.output >= 0) ::close(p.output);
    sigaction(SIGPIPE, &old, nullptr);
}

// Spawn settings released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    std::vector<int> child_ends;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        // The child starts with default signals and none blocked, whatever
        // this program does with them.
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP})
            sigaddset(&defaults, sig);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup() {
        for (int fd : child_ends) ::close(fd);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // A pipe whose `child_fd` end the child gets; returns the parent's end.
    int pipe_for(int child_fd) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
        const int child = child_fd == STDIN_FILENO ? fds[0] : fds[1];
        const int parent = child_fd == STDIN_FILENO ? fds[1] : fds[0];
        child_ends.push_back(child);
        posix_spawn_file_actions_adddup2(&actions, child, child_fd);
        return parent;
    }
};

// SIGINT and SIGQUIT ignored for a scope; the child gets the defaults.
class IgnoreInterrupts {
  public:
    IgnoreInterrupts() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &int_);
        sigaction(SIGQUIT, &ignore, &quit_);
    }
    ~IgnoreInterrupts() {
        sigaction(SIGINT, &int_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
    }
    IgnoreInterrupts(const IgnoreInterrupts&) = delete;
    IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

  private:
    struct sigaction int_ {};
    struct sigaction quit_ {};
};

}  // namespace

CommandResult run_host_program(Context& c, const ParsedLine& line) {
    const auto program = find_program(c.dos, line.name);
    if (!program) {
        c.out.text(kBadCommandText);
        return {1};
    }
    std::vector<std::string> args{program->substr(program->rfind('/') + 1)};
    for (const std::string& word : split_words(line.tail, false))
        args.push_back(host_argument(c.dos, word));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (auto cwd = c.dos.host_path(".")) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, cwd->c_str());
    }
    Pipes pipes;
    std::unique_ptr<File> source;
    if (line.input.present) {
        const std::string device = device_of(line.input.path);
        if (device == "NUL") {
            posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY,
                                             0);
        } else if (device.empty()) {
            auto opened = c.dos.open(line.input.path, OpenMode::kRead);
            if (!opened.ok()) {
                c.out.text(kFileNotFoundText);
                return {1};
            }
            source = std::move(*opened);
            pipes.input = setup.pipe_for(STDIN_FILENO);
            if (pipes.input >= 0) ::fcntl(pipes.input, F_SETFL, O_NONBLOCK);
        }
    }
    if (c.out.kind() == Output::Kind::kNul) {
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else if (c.out.kind() == Output::Kind::kFile) {
        pipes.output = setup.pipe_for(STDOUT_FILENO);
    }

    // The child shares the terminal: it gets it in its normal mode, and
    // everything printed so far comes before its output. Ctrl-C while it
    // runs stops the child, not this program, as DOS and system() do.
    flush_stdout();
    restore_keyboard();
    const IgnoreInterrupts quiet;
    pid_t pid = 0;
    const int rc =
        posix_spawn(&pid, program->c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    for (int fd : setup.child_ends) ::close(fd);
    setup.child_ends.clear();
    if (rc != 0) {
        if (pipes.input >= 0) ::close(pipes.input);
        if (pipes.output >= 0) ::close(pipes.output);
        return {-1, reason_of(rc)};
    }
    pump(pipes, source.get(), c.out);
    int status = 0;
    if (retry_interrupted([&] { return ::waitpid(pid, &status, 0); }) < 0)
        return {-1, kRunUnknownReason};
    if (WIFEXITED(status)) return {WEXITSTATUS(status)};
    return {128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0)};
}

}  // namespace zefra::platform::command
