/*
 * Gives each test its own temporary directory, with one subdirectory per drive letter, and runs
 * the program there with a controlled environment. The constructor makes drives C and D, sets the
 * working directory to C and adds time-zone and home overrides. environment() merges the test
 * process's variables with the drive map, the overrides and the removals. run_steps forks the
 * program with pipes on stdin, stdout and stderr and sends each scripted answer once the output it
 * waits for has appeared. It also applies a one-shot kill time and an overall timeout. The
 * destructor restores permissions and deletes the whole tree.
 */
#include "sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zefra::test {

// Passed as TZ, so the program's local time matches the UTC stamps that set_mtime makes with
// timegm.
constexpr const char* kTimeZone = "UTC";

Sandbox::Sandbox() {
    std::string tmpl = (fs::temp_directory_path() / "zefra-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in place inside tmpl's buffer, which then names the new directory.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    drive('C');
    drive('D');
    cwd_ = drives_['C'];
    env_["TZ"] = kTimeZone;
    env_["ZEFRA_HOME"] = home().string();
    env_["HOME"] = root_.string();
}

Sandbox::~Sandbox() {
    // Errors go into ec, so the destructor never throws; owner permissions are added to every
    // entry so remove_all can open and delete read-only directories.
    std::error_code ec;
    // Read-only files and directories made by a test must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
}

fs::path Sandbox::drive(char letter) {
    auto it = drives_.find(letter);
    if (it != drives_.end()) return it->second;
    // Made on first use and returned unchanged after that; the letter maps to a lowercase
    // directory name, e.g. 'E' gives root/e.
    fs::path dir = root_ / std::string(1, static_cast<char>(letter - 'A' + 'a'));
    fs::create_directories(dir);
    drives_[letter] = dir;
    return dir;
}

void Sandbox::write(char letter, const std::string& relative, const std::string& content) {
    const fs::path path = drive(letter) / relative;
    fs::create_directories(path.parent_path());
    // Missing parent directories are created and an existing file is truncated, so a second write
    // replaces the content completely.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string Sandbox::read(char letter, const std::string& relative) const {
    // Uses at(), so an unknown letter throws instead of creating a drive as drive() does; a
    // missing file reads as an empty string.
    std::ifstream in(drives_.at(letter) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Sandbox::exists(char letter, const std::string& relative) const {
    return fs::exists(drives_.at(letter) / relative);
}

// Lists paths relative to the drive, with directories marked by a trailing '/', e.g. {"DST/",
// "DST/A.TXT"}; sorting makes the list independent of directory order.
std::vector<std::string> Sandbox::tree(char letter) const {
    std::vector<std::string> out;
    const fs::path top = drives_.at(letter);
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        std::string rel = fs::relative(e.path(), top).string();
        if (e.is_directory()) rel += '/';
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void Sandbox::set_mtime(char letter, const std::string& relative, int year, int month, int day,
                        int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Both the access and the modification time are set; the fields are taken as UTC, with the
    // year offset by 1900 and months counted from 0.
    const time_t t = timegm(&tm);  // the sandbox's TZ is UTC
    timespec times[2] = {{t, 0}, {t, 0}};
    const std::string path = (drives_.at(letter) / relative).string();
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string Sandbox::drives_text() const {
    std::string text;
    for (const auto& [letter, dir] : drives_) {
        if (!text.empty()) text += ';';
        // Produces "C=<dir>;D=<dir>" with one entry per drive made so far.
        text += std::string(1, letter) + "=" + dir.string();
    }
    return text;
}

namespace {

void append_from(int fd, std::string& into, bool& open) {
    char buf[65536];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
        into.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

}  // namespace

std::vector<std::string> Sandbox::environment() const {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        // Entries without '=' are dropped; for a repeated name, the later one wins.
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env.erase("ZEFRA");
    env.erase("XDG_CONFIG_HOME");
    env["ZEFRA_DRIVES"] = drives_text();
    for (const auto& [k, v] : env_) env[k] = v;
    // The order decides precedence: the drive map and the sandbox's overrides replace inherited
    // values, and removals run last, so they beat everything else.
    for (const auto& k : unset_) env.erase(k);

    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    return env_strings;
}

RunResult Sandbox::run(const std::vector<std::string>& args, const std::string& input,
                       int timeout_seconds) {
    // An empty after_output is found at once at position 0, so the whole input is queued before
    // the first read.
    return run_steps(args, {Step{"", nullptr, input}}, timeout_seconds);
}

RunResult Sandbox::run_steps(const std::vector<std::string>& args, std::vector<Step> steps,
                             int timeout_seconds) {
    std::vector<std::string> env_strings = environment();
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings{ZEFRA_BINARY};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    // The child closes all six pipe ends after dup2; otherwise its own copy of the stdin write end
    // would stop EOF from ever reaching it.
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd :
             {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            close(fd);
        }
        if (chdir(cwd_.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    std::optional<std::chrono::steady_clock::time_point> kill_at;
    if (kill_after_) kill_at = std::chrono::steady_clock::now() + *kill_after_;
    // A kill time applies to this run only.
    kill_after_.reset();
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // With SIGPIPE ignored, writing to a program that closed stdin gives EPIPE instead of killing
    // the test; the remaining input is then counted as written.
    signal(SIGPIPE, SIG_IGN);
    // Answers are written as their step comes up; a program that stops
    // reading early just leaves the rest unread.
    std::string input;
    std::size_t written = 0;
    std::size_t step = 0;
    std::size_t seen = 0;
    // Non-blocking, so a program that is not reading cannot stall the loop.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

    RunResult result;
    bool out_open = true, err_open = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (out_open || err_open) {
        // Each step looks only at output after the previous one's text.
        while (step < steps.size()) {
            // The search starts after the previous step's match, so two steps both waiting for "?"
            // need two question marks.
            const std::size_t at = result.out.find(steps[step].after_output, seen);
            if (at == std::string::npos) break;
            seen = at + steps[step].after_output.size();
            if (steps[step].action) steps[step].action();
            input += steps[step].input;
            ++step;
        }
        if (written < input.size()) {
            const ssize_t n = ::write(in_pipe[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 && errno == EPIPE) written = input.size();
        }
        // Stdin closes only after every step has fired and all input is written; a step whose text
        // never appears keeps stdin open until the output closes or the timeout hits.
        if (step == steps.size() && written >= input.size() && in_pipe[1] >= 0) {
            close(in_pipe[1]);
            in_pipe[1] = -1;
        }
        // An fd of -1 makes ppoll ignore that entry once its stream has ended.
        pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                         {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        // A kill due sooner than the usual wait shortens it.
        std::chrono::nanoseconds wait = std::chrono::milliseconds(50);
        if (kill_at) {
            const auto left = *kill_at - std::chrono::steady_clock::now();
            if (left <= std::chrono::nanoseconds::zero()) {
                kill(pid, SIGKILL);
                kill_at.reset();
                wait = std::chrono::nanoseconds::zero();
            } else if (left < wait) {
                wait = left;
            }
        }
        // The wait is always below one second, so it fits in the nanosecond field alone.
        const timespec wait_spec{0, static_cast<long>(wait.count())};
        ppoll(fds, 2, &wait_spec, nullptr);
        // POLLHUP is included so the end-of-file read still happens after the writer has closed.
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP)))
            append_from(out_pipe[0], result.out, out_open);
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP)))
            append_from(err_pipe[0], result.err, err_open);
        // On timeout the program is killed and the loop is left; the blocking waitpid below still
        // collects it.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
    }
    if (in_pipe[1] >= 0) close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Signal deaths are reported as 128 + signal, so a run killed by kill_next_run_after gives
    // 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace zefra::test
