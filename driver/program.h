// The program-wide records of one run, owned by the entry point and handed
// to each step of the run.
#pragma once

#include <optional>
#include <string>

#include "console/critical_error.h"
#include "console/keys.h"
#include "console/messages.h"
#include "menu/help.h"
#include "menu/hot_keys.h"
#include "options/copy_options.h"
#include "options/run_totals.h"
#include "options/verify.h"
#include "platform/command/command.h"
#include "platform/setup.h"
#include "platform/system.h"
#include "screen/display.h"
#include "screen/run_screen.h"
#include "select/exclude.h"

namespace zefra {

// What start-up remembers about the command and the user's place.
struct StartupState {
    std::string program_path;  // the program's DOS path as it sees itself
    std::string command_echo;  // " ZEFRA " and each argument with a blank, upper-cased and folded
    std::string source_spec;   // first argument without its switches
    std::string target_spec;   // second argument without its switches
    std::string switch_text;   // all switches, then the ZEFRA variable's text
    std::size_t variable_length = 0;  // how much of switch_text came from ZEFRA
    std::string typed_target_name;    // the target's last component as typed (UTF-8)
    std::string typed_target_dos;     // what stands for it in target_spec
    std::string start_directory;      // "X:\PATH" of the current drive at start
    int saved_drive = 2;              // DOS current drive at start (0 = A)
    std::string saved_current_dir;    // current drive's directory, taken at each source resolution
    std::string saved_target_dir;     // target drive's directory, taken at the same time
    char target_drive = 'C';          // upper-case letter of the current target drive
    bool network_present = false;     // never on the host: there is no network
    int installed_window_default = 1;
    int menus_state = 0;  // 1 menus running or left with Esc, 2 menus confirmed
    // Per-file defaults: the existing-target question and the split decision
    // change these options for one file only.
    int default_split_mode = 0;
    int default_append_mode = 0;
    bool default_replace = false;
    // Copies of the specifications kept to restart after a /TF test pass.
    std::string pass_source_spec;
    std::string pass_target_spec;
};

struct Program {
    explicit Program(platform::HostSetup setup) : host(std::move(setup)) {
        console.set_screen(&run_screen);
        keys.set_hot_keys([this](int key) { return hot_keys.serve(key); });
        keys.set_before_key([this] { (void)host.dos->flush_buffers(); });
        keys.set_after_key([this] { host.dos->disk_reset(); });
        platform::set_exit_flush([this] { (void)host.dos->flush_buffers(); });
    }
    ~Program() {
        platform::set_exit_flush(nullptr);
        if (host.dos) (void)host.dos->flush_buffers();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    platform::Dos& dos() { return *host.dos; }

    platform::HostSetup host;
    CopyOptions options;
    RunTotals totals;
    StartupState start;
    Keys keys{options};
    Display display;
    RunScreen run_screen{display.windows(), display.screen(), options};
    HelpViewer help{display.windows(), keys};
    platform::CommandProcessor commands{*host.dos};
    HotKeys hot_keys{options, keys, hot_keys_context(display, &help, &commands)};
    Console console{options, keys};
    DosVerify verify{[this] { return host.dos->verify(); },
                     [this](bool on) { host.dos->set_verify(on); }};
    std::optional<ExcludeFile> exclude;
    std::optional<CriticalErrorHandler> critical;  // window mode's own handler
    int critical_last_error =
        0;  // what function 59h reports  // the exclude file, made once the program's path is known
    int exit_code = 0;  // the program's exit code
};

}  // namespace zefra
