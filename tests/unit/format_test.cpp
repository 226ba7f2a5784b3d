/*
 * Tests format_thousands, which puts commas every three digits across the whole int64 range,
 * negatives and the minimum included. Also tests format_dos_date_time, which turns a DOS date word
 * into text like " 5AUG94" and a time word into 12-hour text like " 1:05p". It returns 1 and empty
 * date text when it refuses a date.
 */
#include "console/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace zefra {
namespace {

TEST(FormatThousands, Table) {
    const struct {
        std::int64_t value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {2147483647, "2,147,483,647"},
        // Host files and disks pass 4 GiB.
        {4294967296LL, "4,294,967,296"},
        {1099511627776LL, "1,099,511,627,776"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_thousands(c.value), c.expected) << c.value;
    }
}

// Packs a DOS date: years since 1980 from bit 9, month in bits 5 to 8, day in bits 0 to 4. For
// 1994-08-05 that is (14 << 9) | (8 << 5) | 5 = 7168 + 256 + 5 = 7429.
constexpr std::uint16_t dos_date(unsigned year, unsigned month, unsigned day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Packs a DOS time: hour from bit 11, minute in bits 5 to 10, and seconds halved in bits 0 to 4,
// so 58 seconds is stored as 29.
constexpr std::uint16_t dos_time(unsigned hour, unsigned minute, unsigned second) {
    return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// The year is shown as two digits, and dates from 2080 on are refused. A time word of 0 still
// gives "12:00a" even when the date is refused.
TEST(FormatDosDateTime, Dates) {
    const struct {
        std::uint16_t date;
        const char* expected;  // empty: the date is refused
    } cases[] = {
        {dos_date(1994, 8, 5), " 5AUG94"},
        {dos_date(1980, 1, 1), " 1JAN80"},
        {dos_date(1999, 12, 31), "31DEC99"},
        // Files made since 2000 keep their date.
        {dos_date(2000, 1, 1), " 1JAN00"},
        {dos_date(2003, 6, 15), "15JUN03"},
        {dos_date(2024, 8, 5), " 5AUG24"},
        {dos_date(2079, 12, 31), "31DEC79"},
        // 2080 on would read as 1980 on.
        {dos_date(2080, 1, 1), ""},
        {dos_date(2107, 12, 31), ""},
        // The day is checked against 31 only, whatever the month.
        {dos_date(1995, 2, 31), "31FEB95"},
        {dos_date(1995, 0, 10), ""},
        {dos_date(1995, 13, 10), ""},
        {dos_date(1995, 5, 0), ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        // Starting from "junk" shows that a refused date clears the text rather than leaving it as
        // it was.
        std::string date_text = "junk";
        std::string time_text;
        const int result = format_dos_date_time(c.date, 0, date_text, time_text);
        EXPECT_EQ(date_text, c.expected) << "date word " << c.date;
        // The expected result is 1 for the refused cases and 0 otherwise.
        EXPECT_EQ(result, *c.expected == '\0' ? 1 : 0) << "date word " << c.date;
        EXPECT_EQ(time_text, "12:00a") << "date word " << c.date;
    }
}

// Hour 0 shows as 12a, 12 as 12p and 13 as 1p. Hours of 24 and up, and minutes such as 63, are
// printed unchanged with "a".
TEST(FormatDosDateTime, Times) {
    const struct {
        std::uint16_t time;
        const char* expected;
    } cases[] = {
        {dos_time(0, 0, 0), "12:00a"},
        {dos_time(0, 59, 58), "12:59a"},
        {dos_time(1, 5, 0), " 1:05a"},
        {dos_time(11, 59, 0), "11:59a"},
        {dos_time(12, 0, 0), "12:00p"},
        {dos_time(13, 5, 30), " 1:05p"},
        {dos_time(23, 59, 58), "11:59p"},
        // Hours DOS never writes are shown as they stand.
        {dos_time(24, 0, 0), "24:00a"},
        {dos_time(31, 63, 0), "31:63a"},
    };
    for (const auto& c : cases) {
        std::string date_text;
        std::string time_text;
        format_dos_date_time(dos_date(1994, 8, 5), c.time, date_text, time_text);
        EXPECT_EQ(time_text, c.expected) << "time word " << c.time;
    }
}

}  // namespace
}  // namespace zefra
