#include "driver/startup.h"

#include <cstdio>

#include "disk/sync_delete.h"
#include "driver/critical.h"
#include "driver/ending.h"
#include "driver/menus.h"
#include "driver/program.h"
#include "driver/run.h"
#include "driver/switch_wiring.h"
#include "driver/usage.h"
#include "options/text.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/system.h"

namespace zefra {
namespace {

// How far into the first two arguments a glued switch is looked for.
constexpr std::size_t kGlueScan = 200;

std::string folded(std::string text) {
    upper_and_fold(text);
    return text;
}

// Cuts glued switches off a specification argument and appends them to the
// switch text; returns the specification part.
std::string cut_switches(const std::string& arg, std::string& switch_text) {
    const std::size_t slash = arg.find('/');
    if (slash == std::string::npos || slash >= kGlueScan) return arg;
    switch_text += arg.substr(slash);
    return arg.substr(0, slash);
}

// Remembers the user's drive and directory and where the program lives.
void remember_start(Program& p) {
    platform::Dos& dos = p.dos();
    p.start.saved_drive = dos.current_drive();
    p.start.saved_current_dir.clear();
    p.start.saved_target_dir.clear();
    p.start.program_path = p.host.program_path;
    p.start.network_present = false;  // the redirection list is never supported here
    const char letter = static_cast<char>('A' + p.start.saved_drive);
    auto dir = dos.current_directory(p.start.saved_drive);
    p.start.start_directory = std::string(1, letter) + ":\\" + (dir.ok() ? dir.value() : "");
    p.start.target_drive = letter;
}

bool contains(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

// Loading at once makes a bad exclude file stop the run before any work.
void load_exclude_file(Program& p) {
    if (p.options.exclude_on) p.exclude->exclude_test("X.X");
}

// The target's own name as typed: one code page 437 holds stands for itself;
// another stands in the command as the alias a host drive lists it under,
// so it is never read as a wildcard, and the file is made as typed. Only a
// host drive can hold such a name; false (said why) elsewhere.
bool take_typed_target(Program& p) {
    StartupState& start = p.start;
    if (start.typed_target_name.empty()) return true;
    if (auto exact = platform::utf8_to_cp437_exact(start.typed_target_name)) {
        upper_and_fold(*exact);
        start.typed_target_dos = *exact;
        return true;
    }
    const std::size_t cut = start.target_spec.find_last_of("\\:");
    const std::string dir =
        cut == std::string::npos ? std::string() : start.target_spec.substr(0, cut + 1);
    const int drive = dir.size() > 1 && dir[1] == ':' ? platform::ascii_upper(dir[0]) - 'A'
                                                      : p.dos().current_drive();
    auto alias = p.dos().drive_kind(drive) == platform::DriveKind::kHostDirectory
                     ? p.dos().carried_name(dir.empty() ? "." : dir, start.typed_target_name, "")
                     : platform::Result<std::string>(platform::kAccessDenied);
    if (!alias.ok()) {
        p.console.printf("%s: drive %c: cannot hold a name with characters DOS lacks\n",
                         platform::utf8_to_cp437(start.typed_target_name).c_str(), 'A' + drive);
        return false;
    }
    start.target_spec = dir + *alias;
    start.typed_target_dos = *alias;
    return true;
}

}  // namespace

SplitCommand split_arguments(const std::vector<std::string>& args) {
    SplitCommand cmd;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (i == 0) {
            cmd.source_spec = folded(cut_switches(arg, cmd.switch_text));
        } else if (i == 1 && (arg.empty() || arg[0] != '/')) {
            cmd.target_spec = folded(cut_switches(arg, cmd.switch_text));
        } else if (!arg.empty() && arg[0] == '/') {
            cmd.switch_text += arg;
        } else {
            cmd.bad_argument = arg;
            cmd.ok = false;
            break;
        }
    }
    return cmd;
}

std::string make_command_echo(const std::vector<std::string>& args) {
    std::string echo = " ZEFRA ";
    for (const std::string& arg : args) echo += arg + " ";
    return folded(echo);
}

namespace {

// Start-up and the passes; the run always ends through end_program.
[[noreturn]] void start_and_run(Program& p, int argc, char** argv) {
    // The arguments as the host gave them, before any DOS reading.
    const std::vector<std::string> host_args(argv + (argc > 0 ? 1 : 0), argv + argc);
    StartupState& start = p.start;
    CopyOptions& opt = p.options;

    remember_start(p);
    elapsed_seconds(p.totals);
    opt = CopyOptions{};

    const std::vector<std::string> all_args = platform::arguments(argc, argv);
    const std::vector<std::string> args(all_args.begin() + (all_args.empty() ? 0 : 1),
                                        all_args.end());
    if (auto notice = host_path_notice(host_args, p.host)) {
        p.console.print(*notice);
        platform::end_program(1);
    }
    if (auto notice = unholdable_name_notice(host_args)) {
        p.console.print(*notice);
        platform::end_program(1);
    }
    const std::optional<std::string> variable = platform::environment("ZEFRA");
    start.command_echo = make_command_echo(args);

    p.console.more_line_count = 0;
    p.totals.chars_found = 0;

    if (host_args.size() > 1 && !host_args[1].empty() && host_args[1][0] != '/') {
        const std::string spec = host_args[1].substr(0, host_args[1].find('/'));
        start.typed_target_name = spec.substr(spec.find_last_of("\\:") + 1);
    }
    SplitCommand cmd = split_arguments(args);
    start.source_spec = cmd.source_spec;
    start.target_spec = cmd.target_spec;
    start.switch_text = cmd.switch_text;
    if (cmd.ok && !take_typed_target(p)) platform::end_program(1);
    if (!cmd.ok) {
        p.console.printf("ZEFRA ERROR --- %s is an invalid command line parameter\n",
                         cmd.bad_argument.c_str());
        command_error_exit(p);
    }
    if (variable) {
        platform::ascii_upper_in_place(start.switch_text);
        start.switch_text += *variable;
        start.variable_length = variable->size();
    }
    platform::ascii_upper_in_place(start.switch_text);
    if ((contains(start.switch_text, "/H") || contains(start.switch_text, "/?")) &&
        start.source_spec.empty()) {
        startup_help(p.display, p.help);
        platform::end_program(0);
    }
    // Without a terminal to show them on, the menus would leave the user
    // with nothing to answer; say how to run a copy instead.
    if (start.source_spec.empty() && !menus_possible()) {
        platform::write_stdout(kMenusUsage);
        platform::end_program(1);
    }

    if (parse_command_switches(p) != 0) command_error_exit(p);
    if (const std::string refusal = sync_refusal(start.source_spec, opt); !refusal.empty()) {
        p.console.show_msg("%s", refusal.c_str());
        command_error_exit(p);
    }

    if (opt.sync && !opt.test_override && !opt.test) {
        opt.test = true;
        opt.test_then_ask = true;
        p.console.show_msg("/DY specified, testing the command first.  Use /TO to override\n");
        p.console.show_msg("Press <ENTER> to continue ...");
        p.keys.wait_key();
        p.console.show_msg("\n\n");
    }
    p.exclude.emplace(p.dos(), p.console, p.options, start.program_path,
                      ExcludeHooks{.fatal_exit = [](int code) { platform::end_program(code); }});
    load_exclude_file(p);

    if (opt.display_mode != DisplayMode::kPlain) p.run_screen.video_init();
    if (opt.pause == PauseMode::kNever) opt.pause = PauseMode::kOff;
    if (start.source_spec.empty()) {
        opt.display_mode = DisplayMode::kWindows;
    } else if (opt.display_mode == DisplayMode::kUndecided) {
        opt.display_mode = start.installed_display_mode;
    }
    // The full-screen display needs a terminal of at least 80x25 on
    // standard output; everywhere else the run shows plain lines.
    if (opt.display_mode == DisplayMode::kWindows && !platform::stdout_is_window_terminal()) {
        opt.display_mode = DisplayMode::kPlain;
        if (platform::stdout_is_terminal())
            p.console.print("The terminal is smaller than 80x25; plain lines are shown instead.\n");
    }
    if (start.source_spec.empty()) {
        run_option_menus(p);
        // The menus may have turned on the exclude file.
        load_exclude_file(p);
    } else {
        if (opt.display_mode == DisplayMode::kWindows) p.run_screen.set_up();
        install_critical_handler(p);
    }

    start.pass_source_spec = start.source_spec;
    start.pass_target_spec = start.target_spec;
    run_passes(p);
}

}  // namespace

int run_program(int argc, char** argv) {
    // Answered before the drives are set up: help must not depend on a
    // working drive map.
    const std::vector<std::string> host_args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (auto answer = info_request_answer(host_args)) {
        platform::write_stdout(*answer);
        platform::flush_stdout();
        return 0;
    }
    std::string error;
    platform::HostSetup setup = platform::set_up_host(error);
    if (!setup.dos) {
        platform::write_stdout("ZEFRA ERROR --- " + error + "\n");
        return 1;
    }
    int code = 0;
    {
        Program p(std::move(setup));
        try {
            start_and_run(p, argc, argv);
        } catch (const platform::ProgramEnd& end) {
            code = end.code;
        }
        // What the drives hold back goes out while the program's screen is
        // still up for a question; an abort answered there is the end.
        try {
            if (!p.closing_flush() && code == 0) code = 1;
        } catch (const platform::ProgramEnd& end) {
            code = end.code;
        }
    }  // the user's screen is given back as the display goes
    return code;
}

}  // namespace zefra
