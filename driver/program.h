// The program-wide records of one run, owned by the entry point and handed
// to each step of the run.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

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
#include "platform/terminal/keyboard.h"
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
    DisplayMode installed_display_mode = DisplayMode::kWindows;
    int menus_state = 0;  // 1 menus running or left with Esc, 2 menus confirmed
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
        platform::set_input_failure([this](int error) {
            console.printf("\nError reading the answers on standard input: %s\n",
                           std::strerror(error));
            exit_code = 1;
            platform::end_program(exit_code);
        });
    }
    // The way out has flushed the drives already, asking what a failure
    // needs; whatever that left is tried once more without a question, as
    // nothing is left to answer it.
    ~Program() {
        platform::set_input_failure(nullptr);
        if (!host.dos) return;
        host.dos->set_critical_handler(nullptr);
        (void)host.dos->flush_buffers();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    platform::Dos& dos() { return *host.dos; }

    // The flush on the way out. Files reported done whose data it fails to
    // write are failures after all: each is named.
    bool closing_flush() {
        closing = true;
        if (host.dos->flush_buffers().ok()) return true;
        name_unwritten();
        return false;
    }
    void name_unwritten() {
        for (const std::string& name : held_files)
            console.printf("%s not written: the disk did not take its data\n", name.c_str());
        if (!held_files.empty()) exit_code = 1;
        held_files.clear();
    }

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
    bool critical_aborted = false;  // A was answered to a critical error: no more questions
    int exit_code = 0;              // the program's exit code
    // Targets reported done whose data a drive still held back at the time.
    std::vector<std::string> held_files;
    bool closing = false;  // the closing flush has begun
};

}  // namespace zefra
