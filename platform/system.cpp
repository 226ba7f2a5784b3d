#include "platform/system.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
    return t;
}

std::int64_t calendar_time() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

namespace {
std::function<bool(std::string_view)>& stdout_hold() {
    static std::function<bool(std::string_view)> hold;
    return hold;
}
}  // namespace

void set_stdout_hold(std::function<bool(std::string_view)> hold) {
    stdout_hold() = std::move(hold);
}

void write_stdout(std::string_view cp437) {
    std::string converted;
    std::string_view utf8 = cp437;
    if (!same_in_utf8(cp437)) {
        converted = cp437_to_utf8(cp437);
        utf8 = converted;
    }
    if (stdout_hold() && stdout_hold()(utf8)) return;
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void interrupt_program() {
    std::fflush(stdout);
    ::raise(SIGINT);
    end_program(128 + SIGINT);  // SIGINT ignored by whoever started the program
}

bool host_entry_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void flush_stdout() {
    std::fflush(stdout);
}

bool stdout_is_terminal() {
    return isatty(STDOUT_FILENO) != 0;
}

bool stdout_is_window_terminal() {
    if (!isatty(STDOUT_FILENO)) return false;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return false;
    return ws.ws_col >= 80 && ws.ws_row >= 25;
}

bool stdin_is_terminal() {
    return isatty(STDIN_FILENO) != 0;
}

void ring_bell() {
    if (!stdout_is_terminal()) return;
    std::fflush(stdout);
    const char bell = '\a';
    retry_interrupted([&] { return ::write(STDOUT_FILENO, &bell, 1); });
}

void end_program(int code) {
    throw ProgramEnd{code};
}

}  // namespace zefra::platform
