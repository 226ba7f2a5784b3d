/*
 * Connects the program to the process: arguments and environment come in as code page 437, the
 * clock is read as DOS local time, and standard output goes out as UTF-8. write_stdout offers text
 * first to the hold set by set_stdout_hold, then either to the C library's stdout or, on a
 * terminal, to a fixed buffer. That buffer is written when 50 ms have passed since its last write,
 * by flush_stdout, at exit, or from a signal handler through write_pending_stdout. The atomics
 * around it let a handler tell a settled buffer from one being written. end_program throws
 * ProgramEnd; interrupt_program raises SIGINT first.
 */
#include "platform/system.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/codepage.h"
#include "platform/posix_io.h"

namespace zefra::platform {

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(utf8_to_cp437(argv[i]));
    return args;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return utf8_to_cp437(value);
}

DosDateTime now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    DosDateTime t;
    // struct tm counts years from 1900 and months from 0.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    // Nanoseconds over 10,000,000 give hundredths: 456,789,000 ns is 45.
    t.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
    return t;
}

std::int64_t calendar_time() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

namespace {
std::function<bool(std::string_view)>& stdout_hold() {
    // Empty until set_stdout_hold is called, and write_stdout skips an empty hold.
    static std::function<bool(std::string_view)> hold;
    return hold;
}
}  // namespace

void set_stdout_hold(std::function<bool(std::string_view)> hold) {
    stdout_hold() = std::move(hold);
}

namespace {

// Text for the terminal waits in a fixed buffer, so an ending signal's
// handler can still write it out. One write a line made the terminal the
// slowest part of a busy run.
constexpr std::size_t kGatherSize = 16384;
constexpr auto kGatherInterval = std::chrono::milliseconds(50);
char g_gathered[kGatherSize];
// Atomic because write_pending_stdout reads these from a signal handler.
std::atomic<std::size_t> g_gathered_size{0};
std::atomic<bool> g_writing_gathered{false};

struct Gathering {
    bool decided = false;
    bool on = false;
    // Starts at the clock's epoch, so the first gathered write goes out at once.
    std::chrono::steady_clock::time_point last_write{};
};

Gathering& gathering() {
    static Gathering g;
    return g;
}

void write_gathered() {
    const std::size_t size = g_gathered_size.load();
    if (size == 0) return;
    // The flag marks the span in which the buffer may be partly written and its size not yet
    // cleared.
    g_writing_gathered.store(true);
    write_fully(STDOUT_FILENO, g_gathered, size);
    g_gathered_size.store(0);
    g_writing_gathered.store(false);
}

// Whether standard output is gathered; decided at the first write.
bool gathered() {
    Gathering& g = gathering();
    if (!g.decided) {
        g.decided = true;
        g.on = isatty(STDOUT_FILENO) != 0;
        // Registered once, so text gathered since the last write reaches the terminal at a normal
        // exit.
        if (g.on) std::atexit(write_gathered);
    }
    return g.on;
}

}  // namespace

void write_stdout(std::string_view cp437) {
    std::string converted;
    std::string_view utf8 = cp437;
    // Converting only when needed spares a copy for text that reads the same in UTF-8.
    if (!same_in_utf8(cp437)) {
        converted = cp437_to_utf8(cp437);
        utf8 = converted;
    }
    // Text the hold keeps is neither gathered nor written.
    if (stdout_hold() && stdout_hold()(utf8)) return;
    if (!gathered()) {
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        return;
    }
    std::fflush(stdout);  // anything written through the C library goes first
    std::size_t size = g_gathered_size.load();
    // Text that would overflow the buffer first sends what is gathered, keeping the order; text as
    // large as the whole buffer then bypasses it.
    if (size + utf8.size() > kGatherSize) {
        write_gathered();
        size = 0;
    }
    if (utf8.size() >= kGatherSize) {
        write_fully(STDOUT_FILENO, utf8.data(), utf8.size());
    } else {
        std::memcpy(g_gathered + size, utf8.data(), utf8.size());
        g_gathered_size.store(size + utf8.size());
    }
    Gathering& g = gathering();
    const auto now = std::chrono::steady_clock::now();
    // Writing happens only inside a call: with lines at 0, 10, 30 and 60 ms, the first goes at
    // once, the next two wait and the fourth call writes all three.
    if (now - g.last_write >= kGatherInterval) {
        write_gathered();
        g.last_write = now;
    }
}

void write_pending_stdout() {
    // A write the signal cut short is left alone rather than repeated.
    if (g_writing_gathered.load()) return;
    const std::size_t size = g_gathered_size.load();
    if (size > 0) write_fully(STDOUT_FILENO, g_gathered, size);
}

void interrupt_program() {
    // The flush comes first so gathered text shows before the signal ends the process.
    flush_stdout();
    ::raise(SIGINT);
    end_program(128 + SIGINT);  // SIGINT ignored by whoever started the program
}

bool host_entry_exists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link whose target is gone counts as absent.
    return ::stat(path.c_str(), &st) == 0;
}

void flush_stdout() {
    std::fflush(stdout);
    // The C library's buffer goes first, the same order write_stdout keeps.
    write_gathered();
}

bool stdout_is_terminal() {
    return isatty(STDOUT_FILENO) != 0;
}

bool stdout_is_window_terminal() {
    if (!isatty(STDOUT_FILENO)) return false;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return false;
    // A failing size query counts as too small.
    return ws.ws_col >= 80 && ws.ws_row >= 25;
}

bool stdin_is_terminal() {
    return isatty(STDIN_FILENO) != 0;
}

void ring_bell() {
    if (!stdout_is_terminal()) return;
    // Pending text is written first so the bell follows it; the bell itself bypasses the hold and
    // the buffer.
    flush_stdout();
    const char bell = '\a';
    retry_interrupted([&] { return ::write(STDOUT_FILENO, &bell, 1); });
}

void end_program(int code) {
    throw ProgramEnd{code};
}

}  // namespace zefra::platform
