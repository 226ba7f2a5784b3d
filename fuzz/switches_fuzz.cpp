// The switch text of a run: the command line's switches (before the first
// '\n') followed by the ZEFRA variable (after it), upper-cased and joined as
// the start-up joins them, then read into the options.
#include "fuzz/fuzz_sandbox.h"
#include "options/switches.h"
#include "platform/ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra;
    fuzz::TwoParts parts = fuzz::split_input(data, size);
    std::string text = parts.first;
    platform::ascii_upper_in_place(text);
    text += parts.rest;
    platform::ascii_upper_in_place(text);
    SwitchContext context{
        .print = [](const std::string&) {},
        .show_msg = [](const std::string&) {},
        .path_exists = [](const std::string& path) { return path.size() % 2 == 0; },
        .verify_on = [] {},
        .open_log = [](const std::string&) { return false; },
        .end_program = [](int) {},
        .program_path = "C:\\TOOLS\\ZEFRA.EXE",
        .dates = DateContext([] { return std::uint16_t{(46 << 9) | (12 << 5) | 13}; }),
    };
    CopyOptions options;
    parse_switches(text, options, context);
    return 0;
}
