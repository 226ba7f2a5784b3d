// The switch text of a run: the command line's switches (before the first
// '\n') followed by the ZEFRA variable (after it), upper-cased and joined as
// the start-up joins them, then read into the options.
#include "fuzz/fuzz_sandbox.h"
#include "fuzz/quiet_switches.h"
#include "options/switches.h"
#include "platform/ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra;
    fuzz::TwoParts parts = fuzz::split_input(data, size);
    std::string text = parts.first;
    platform::ascii_upper_in_place(text);
    text += parts.rest;
    platform::ascii_upper_in_place(text);
    SwitchContext context = fuzz::quiet_switch_context();
    CopyOptions options;
    parse_switches(text, options, context);
    return 0;
}
