/*
 * Checks format_message against std::vsnprintf. Each case formats the same arguments into buffers
 * of the same size, and both the text and the returned length must match. The cases cover the
 * conversions format_message handles itself, output cut short by a small buffer, a zero-sized
 * buffer, and conversions passed through to vsnprintf.
 */
#include "console/message_format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zefra {
namespace {

// Both formatters into a buffer of `size`, with their return values.
struct Both {
    std::string ours, theirs;
    int ours_length, theirs_length;
};

// The va_copy gives vsnprintf a list of its own, because format_message has already consumed args.
// Both buffers hold 128 bytes, so size must not exceed 128. When size is 0 nothing is written, and
// the uninitialised buffers are never read as strings.
Both both(std::size_t size, const char* format, ...) {
    char a[128], b[128];
    va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    Both r;
    r.ours_length = format_message(a, size, format, args);
    r.theirs_length = std::vsnprintf(b, size, format, copy);
    va_end(copy);
    va_end(args);
    r.ours = size > 0 ? a : "";
    r.theirs = size > 0 ? b : "";
    return r;
}

#define EXPECT_SAME(...)                           \
    do {                                           \
        const Both r = both(__VA_ARGS__);          \
        EXPECT_EQ(r.ours, r.theirs);               \
        EXPECT_EQ(r.ours_length, r.theirs_length); \
    } while (false)

TEST(MessageFormat, MatchesVsnprintf) {
    EXPECT_SAME(128, "%3ld. %-12s%8ld  %7s %6s  ", 7L, "F00000.DAT", 6305L, "13DEC26", "8:55p");
    EXPECT_SAME(128, "%3ld. %-12s%8ld  ", 1234L, "LONGER-THAN-12.TXT", -42L);
    EXPECT_SAME(128, "%-12s%8ld  skipped-%s\n", "", 0L, "Too Large");
    EXPECT_SAME(128, "100%% done %c|%5c|%-3c|", 'x', 'y', 'z');
    EXPECT_SAME(128, "%05d %-05d %05ld %5u %lu %llu %lld %i", -42, 7, 123456L, 9u, 0UL,
                18446744073709551615ULL, -9223372036854775807LL - 1, 3);
    EXPECT_SAME(128, "%d %d", 2147483647, -2147483647 - 1);
    EXPECT_SAME(128, "no conversions at all");
    // Cut short: the text stops at the buffer, the length counts it all.
    EXPECT_SAME(8, "%s and more", "something long");
    // A size of 1 leaves room only for the terminator, so both texts come back empty while both
    // lengths must still be 5.
    EXPECT_SAME(1, "%d", 12345);
    EXPECT_SAME(0, "%s", "nothing written");
    // Conversions left to vsnprintf.
    EXPECT_SAME(128, "%.3s|%x|%5.2f|%s", "abcdef", 255u, 3.14159, "end");
    // A null string argument is compared as is, so format_message must print whatever this
    // platform's vsnprintf prints for it.
    EXPECT_SAME(128, "%s", static_cast<const char*>(nullptr));
    EXPECT_SAME(128, "trailing %");
}

}  // namespace
}  // namespace zefra
