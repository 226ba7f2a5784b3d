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

SwitchContext make_switch_context(Program& p) {
    return SwitchContext{
        .print = [&p](const std::string& text) { p.console.print(text); },
        .show_msg = [&p](const std::string& text) { p.console.show_msg("%s", text.c_str()); },
        .path_exists =
            [&p](const std::string& path) {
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
