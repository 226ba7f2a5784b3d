// The date, time and size readers over one text each.
#include <string_view>

#include "fuzz/fuzz_sandbox.h"
#include "options/values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MessageSink quiet = [](const std::string&) {};
    // A fixed today, so a date read against today gives the same result on every run.
    DateContext dates([] { return std::uint16_t{(46 << 9) | (12 << 5) | 13}; });
    std::uint16_t word = 0;
    DateKind kind = DateKind::kAfter;
    // word and kind are shared with the time reader next, which starts from whatever this call
    // left in them.
    read_date_value(dates, text, word, kind, quiet);
    read_time_value(text, word, kind, quiet);
    SizeKind size_kind = SizeKind::kLess;
    std::int64_t number = 0;
    parse_compare_number(3, text, size_kind, number);
    std::int64_t seconds = 0;
    parse_date_text(true, text, seconds, quiet);
    return 0;
}
