// The process around the program: arguments, environment, clock, standard
// output and the end of the process. Text crossing here is converted
// between the host's UTF-8 and code page 437.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zefra::platform {

// Command-line arguments in code page 437 (argument zero included).
std::vector<std::string> arguments(int argc, char** argv);
// An environment variable's text in code page 437, or nothing when unset.
std::optional<std::string> environment(const char* name);

// The DOS clock (local time, TZ).
struct DosDateTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};
DosDateTime now();
// Seconds since 1970, the C library's calendar time.
std::int64_t calendar_time();

// Whether a host path (UTF-8, relative to the working directory) names an
// existing file or directory.
bool host_entry_exists(const std::string& path);

// Standard output, given code page 437 text. On a terminal the text is
// gathered and written at most every 50 ms, and whenever flush_stdout is
// called (before every question) or the program ends.
void write_stdout(std::string_view cp437);
// While the program's own screen is shown, text for standard output is
// handed (as UTF-8) to this hold, which returns true when it kept the text
// to print once the user's screen is back.
void set_stdout_hold(std::function<bool(std::string_view)> hold);
void flush_stdout();
// Writes text gathered for the terminal and not written yet: for the
// handlers of signals that end the program. Async-signal-safe.
void write_pending_stdout();
// Whether standard output is a terminal at all (the bell sounds only there).
bool stdout_is_terminal();
// Whether standard output is a terminal of at least 80 columns and 25 rows.
bool stdout_is_window_terminal();
// Whether standard input is a terminal (keys, not piped answers).
bool stdin_is_terminal();
// One note of the speaker: the terminal bell, straight to the terminal even
// while the program's screen holds other output; silent when standard
// output is not a terminal.
void ring_bell();

// The end of the program, thrown by end_program and caught once, at the
// entry point: the stack unwinds, so the drives' held-back writes are
// flushed and the terminal is given back by the objects that own them.
struct ProgramEnd {
    int code = 0;  // the process's exit code
};

// Ends the program with an exit code, for conditions that end it at once.
[[noreturn]] void end_program(int code);

// Ends the program as Ctrl-C between key reads does (work files removed,
// terminal given back, ended by SIGINT: status 130 in the shell), for a
// Ctrl-C typed where a question waits for its answer.
[[noreturn]] void interrupt_program();

}  // namespace zefra::platform
