#include "driver/critical.h"

#include <exception>

#include "console/critical_error.h"
#include "platform/ascii.h"
#include "platform/system.h"

namespace zefra {
namespace {

// Once the user chose to abort, and while the program is on its way out (a
// copy given up as the stack unwinds), no question is asked: the run is
// over, and an abort could not end it twice.
bool ending(const Program& p) {
    return p.critical_aborted || std::uncaught_exceptions() > 0;
}

[[noreturn]] void abort_run(Program& p) {
    p.critical_aborted = true;
    if (p.closing) p.name_unwritten();
    platform::end_program(kCriticalAbortExitCode);
}

// DOS's own question, for plain output: A ends the program, R retries, F (or
// the end of the answers) fails the call.
platform::CriticalAnswer plain_question(Program& p, platform::DosError error, int drive,
                                        bool writing) {
    const std::uint16_t word = critical_error_word(error);
    const std::string text(critical_code_text(word & 0xFF));
    p.console.printf("\n%s %s drive %c\n", text.c_str(), writing ? "writing" : "reading",
                     'A' + drive);
    if (p.dos().in_use_elsewhere(drive))
        p.console.printf("Drive %c in use by another program\n", 'A' + drive);
    for (;;) {
        p.console.print("Abort, Retry, Fail?");
        const int key = p.keys.get_key();
        const char c = static_cast<char>(platform::ascii_upper(key));
        if (c == 'A') {
            p.console.print("A\n");
            abort_run(p);
        }
        if (c == 'R') {
            p.console.print("R\n");
            return platform::CriticalAnswer::kRetry;
        }
        if (c == 'F' || key == kKeyEsc) {
            p.console.print("F\n");
            return platform::CriticalAnswer::kFail;
        }
        p.console.print("\n");
    }
}

}  // namespace

void install_critical_handler(Program& p) {
    if (p.options.display_mode != DisplayMode::kWindows) {
        p.dos().set_critical_handler([&p](platform::DosError error, int drive, bool writing) {
            if (ending(p)) return platform::CriticalAnswer::kFail;
            return plain_question(p, error, drive, writing);
        });
        return;
    }
    p.critical.emplace(CriticalErrorHandler::Hooks{
        .show_msg = [&p](const std::string& text) { p.console.show_msg("%s", text.c_str()); },
        .ask_choice =
            [&p](const char* letters, const std::string& prompt) {
                return p.console.ask_choice(letters, "%s", prompt.c_str());
            },
        .clear_message_window = [&p] { p.console.clear_message_window(0); },
        .restore_screen = [&p] { p.run_screen.close(); },
        .write_console = [&p](const std::string& text) { p.console.print(text); },
        .extended_error = [&p] { return describe_dos_error(p.critical_last_error); },
    });
    p.critical->set_critical_handler(1);
    p.dos().set_critical_handler([&p](platform::DosError error, int drive, bool writing) {
        if (ending(p)) return platform::CriticalAnswer::kFail;
        p.critical_last_error = error;
        if (p.dos().in_use_elsewhere(drive))
            p.console.show_msg("Drive %c in use by another program\n", 'A' + drive);
        const CriticalChoice answer = p.critical->critical_error_handler(
            critical_error_word(error), critical_ax(drive, writing));
        if (answer == CriticalChoice::kAbort) abort_run(p);
        return answer == CriticalChoice::kRetry ? platform::CriticalAnswer::kRetry
                                                : platform::CriticalAnswer::kFail;
    });
}

}  // namespace zefra
