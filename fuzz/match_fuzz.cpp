// The name matcher: a name before the first '\n', a pattern after it.
#include "fuzz/fuzz_sandbox.h"
#include "select/match.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zefra::fuzz::TwoParts parts = zefra::fuzz::split_input(data, size);
    const zefra::NameMatch result = zefra::match_name(parts.first, parts.rest);
    if (result != zefra::NameMatch::kMatches && result != zefra::NameMatch::kDiffers)
        __builtin_trap();
    // A plain name, without wildcards or a dot, matches itself.
    if (parts.first.find_first_of("*?.", 0) == std::string::npos && !parts.first.empty() &&
        parts.first.find('\0') == std::string::npos &&
        zefra::match_name(parts.first, parts.first) != zefra::NameMatch::kMatches)
        __builtin_trap();
    return 0;
}
