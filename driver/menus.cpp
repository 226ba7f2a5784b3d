/*
 * Decides whether the option menus can be shown, and runs them when the program starts without a
 * source specification. run_option_menus takes over the screen, sets menus_state to 1 and installs
 * the critical-error handler before the menus open. It then hands OptionMenus a set of hooks: F10
 * applies the chosen profile to the options and the two specifications. A nonzero menu result ends
 * the run; otherwise the run screen is built and menus_state becomes 2.
 */
#include "driver/menus.h"

#include "driver/critical.h"
#include "driver/ending.h"
#include "driver/run.h"
#include "driver/switch_wiring.h"
#include "menu/option_menu.h"
#include "menu/profile_options.h"
#include "platform/system.h"

namespace zefra {

const char* const kMenusUsage =
    "ZEFRA copies and moves files:  ZEFRA from_spec [to_spec] [/switches]\n"
    "   for example  ZEFRA C:\\DOCS\\*.TXT A: /S\n"
    "ZEFRA /? shows the help pages.  Started without parameters, ZEFRA shows\n"
    "its option menus, which need a terminal of at least 80 columns and 25 rows.\n";

bool menus_possible() {
    // Both checks are needed: the keys are read from standard input and the menus are drawn on
    // standard output, so redirecting either one rules the menus out.
    return platform::stdin_is_terminal() && platform::stdout_is_window_terminal();
}

namespace {

// Ctrl-Break in the pick list: exit value 999, of which DOS keeps 231.
constexpr int kBreakExit = 999 & 0xFF;
constexpr int kWriteErrorExit = 2;

std::string current_directory(Program& p) {
    platform::Dos& dos = p.dos();
    const int drive = dos.current_drive();
    auto dir = dos.current_directory(drive);
    // When the directory cannot be read, only the root is shown: drive 2 gives "C:\".
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + (dir.ok() ? dir.value() : "");
}

// F10: the options from the profile. Messages go to standard output, which
// holds them until the user's screen is back.
int apply_menu_options(Program& p, const ProfileRecord& profile) {
    SwitchContext context = make_switch_context(p);
    // Routing show_msg through print means every message goes through the check that adds the
    // ZEFRA-variable note.
    context.show_msg = context.print;
    ProfileSpecs specs;
    const int result = apply_profile(profile, p.options, context, specs);
    // On failure, exit_code becomes 1, the start specifications stay as they were, and the result
    // goes back to the menus.
    if (result != 0) {
        p.exit_code = 1;
        return result;
    }
    p.start.source_spec = specs.source_spec;
    p.start.target_spec = specs.target_spec;
    return 0;
}

}  // namespace

void run_option_menus(Program& p) {
    StartupState& start = p.start;
    p.run_screen.take_screen();
    start.menus_state = 1;
    install_critical_handler(p);

    // The callback creates the program directory when the profiles file needs it; whether that
    // succeeds is not checked.
    ProfilesFile profiles(p.dos(), start.program_path,
                          [&p] { (void)platform::make_program_directory(p.host); });
    MenuHooks hooks{
        .title = kProgramTitle,
        .color_set = p.options.color_set,
        .current_directory = [&p] { return current_directory(p); },
        .start_run = [&p](const ProfileRecord& profile) { return apply_menu_options(p, profile); },
        .on_break = [] { platform::end_program(kBreakExit); },
        .save_failed =
            [](const std::string& path) {
                platform::write_stdout("ZEFRA QVWRITDT error writing " + path + "\n");
                platform::end_program(kWriteErrorExit);
            },
    };
    OptionMenus menus(p.display.windows(), p.keys, p.help, profiles, std::move(hooks));
    // Only a zero result goes on to build the run screen; any other result ends the run here.
    if (menus.option_menu() != 0) end_run(p);
    p.run_screen.build();
    start.menus_state = 2;
}

}  // namespace zefra
