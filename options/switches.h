// The switch parser: reads the joined, upper-cased switch text of one run
// into CopyOptions. Everything it needs from outside (output, the DOS search,
// the verify flag, the log, ending the program, today's date) comes through
// SwitchContext, so it runs the same under tests as in the program.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "options/copy_options.h"
#include "options/values.h"

namespace zefra {

struct SwitchContext {
    // Messages the parser prints (standard output).
    MessageSink print;
    // Messages that go through the message output (show_msg).
    MessageSink show_msg;
    // Whether a DOS search for path (read-only, hidden, system and
    // directory entries allowed) finds anything; used for /IFA: and /IFP:.
    std::function<bool(const std::string& path)> path_exists;
    // Switches the DOS verify flag on (set_dos_verify mode 1), for /V.
    std::function<void()> verify_on;
    // Opens the activity log at path for appending and keeps it open for the
    // run; false when it cannot be opened. Called once per /LG.
    std::function<bool(const std::string& path)> open_log;
    // Ends the program with an exit code (/QA without colon, /NC). In the
    // program it does not return; when it does, the parser returns 2.
    std::function<void(int code)> end_program;
    // The program's path as started, a DOS path; the log lies beside it.
    std::string program_path;
    // Today's date for day counts; keep this context for the run and hand
    // the same DateContext to the option menus.
    DateContext dates;
};

// Reads every switch of text into options. text is changed in place: a '/'
// followed by a digit inside a /D: or /LD: value becomes '-'. Returns 0, or
// 2 after the message of the rejected switch; fields set before it keep
// their values.
int parse_switches(std::string& text, CopyOptions& options, SwitchContext& context);

// Applies one switch named as written after its '/' ("X", "D:", "SZ:")
// with its value, exactly as parse_switches would; the value is taken whole
// and never read for further switches. The option menus set options this
// way. Returns 0, or 2 when the name is unknown or the value was refused
// (the switch's own message has been written, if it has one).
int apply_switch(std::string_view name, std::string_view value, CopyOptions& options,
                 SwitchContext& context);

// The combinations refused once every switch is read (/DD with /U or /DY,
// /DY with /IZ), with their messages; also turns the log off for a test
// run. Returns 0 or 2. parse_switches ends with it.
int check_switch_combinations(CopyOptions& options, SwitchContext& context);

// The activity log's path: the directory of program_path (up to and including
// its last '\') followed by "ZEFRA.LOG".
std::string log_path(std::string_view program_path);

}  // namespace zefra
