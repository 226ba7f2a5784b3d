/*
 * Connects the switch parser to the program. make_switch_context bundles callbacks for printing,
 * messages, path lookup, DOS verify and the log file, together with the program path and today's
 * date. parse_command_switches parses the start switch text, which may include the ZEFRA
 * variable's text, straight into p.options.
 */
#include "driver/switch_wiring.h"

#include "options/calendar.h"
#include "options/switches.h"
#include "platform/system.h"

namespace zefra {

std::uint16_t today_dos_date() {
    const platform::DosDateTime now = platform::now();
    std::uint16_t packed = 0;
    pack_dos_date(now.month, now.day, now.year, packed);
    return packed;
}

namespace {

// Whether a rejected-switch message names text that lies wholly in the
// ZEFRA variable's part of the switch text: the user did not type it now.
bool from_variable(const StartupState& start, const std::string& message) {
    static const std::string kTail = ") is not a valid switch parameter.\n";
    // Any message that does not begin with '(' and end with exactly this tail never gets the note.
    if (start.variable_length == 0 || message.empty() || message[0] != '(' ||
        message.size() < kTail.size() + 1 ||
        message.compare(message.size() - kTail.size(), kTail.size(), kTail) != 0)
        return false;
    // The text between '(' and the tail is counted. For "(/XY) is not a valid switch parameter.\n"
    // that count is 3, so the note is added when the ZEFRA variable supplied at least 3
    // characters.
    return message.size() - kTail.size() - 1 <= start.variable_length;
}

}  // namespace

SwitchContext make_switch_context(Program& p) {
    return SwitchContext{
        .print =
            [&p](const std::string& text) {
                // The rejected-switch message is printed first, and the note about the variable
                // follows it.
                p.console.print(text);
                if (from_variable(p.start, text))
                    p.console.print("That switch comes from the ZEFRA variable.\n");
            },
        .show_msg = [&p](const std::string& text) { p.console.show_msg("%s", text.c_str()); },
        .path_exists =
            [&p](const std::string& path) {
                // Read-only, hidden and system files and directories are all included in the
                // search, so each of them counts as existing.
                return p.dos()
                    .find_first(path,
                                platform::kAttrReadOnly | platform::kAttrHidden |
                                    platform::kAttrSystem | platform::kAttrDirectory,
                                platform::SearchKind::kHandle)
                    .ok();
            },
        .verify_on = [&p] { p.verify.set_dos_verify(DosVerify::kOn); },
        .open_log =
            [&p](const std::string& path) {
                // The program directory is created before the log is opened in it; the result of
                // creating it is not checked.
                platform::make_program_directory(p.host);
                return p.console.open_log(p.dos(), path);
            },
        .end_program = [](int code) { platform::end_program(code); },
        .program_path = p.start.program_path,
        .dates = DateContext(today_dos_date),
    };
}

int parse_command_switches(Program& p) {
    SwitchContext context = make_switch_context(p);
    return parse_switches(p.start.switch_text, p.options, context);
}

}  // namespace zefra
