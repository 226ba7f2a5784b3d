/*
 * Checks day_number and date_of_day, which convert between a month, day and year counted from 1900
 * and a day count with 1 January 1920 as day 1, against the std::chrono civil calendar and against
 * each other. It also checks pack_dos_date and unpack_dos_date, which hold years since 1980 in
 * bits 9 and up, the month in bits 5 to 8 and the day in bits 0 to 4.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "options/calendar.h"

namespace zefra {
namespace {

namespace chr = std::chrono;

// Worked example: 1920 has 366 days, so 31 December 1920 is day 366 and 1 January 1921 is day 367.
TEST(Calendar, DayNumbersOfKnownDates) {
    struct Case {
        int month, day, year;  // year - 1900
        std::int32_t expected;
    } cases[] = {
        {1, 1, 20, 1},       {12, 31, 20, 366},    // 1920 is a leap year
        {1, 1, 21, 367},     {9, 16, 109, 32767},  // the last day a 16-bit day number could hold
        {9, 17, 109, 32768}, {12, 13, 126, 39064},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(day_number(c.month, c.day, c.year), c.expected)
            << c.month << "/" << c.day << "/" << c.year;
    }
}

// Between 1920 and 2099 every fourth year is a leap year in the real calendar
// too, so both must agree day by day.
TEST(Calendar, AgreesWithTheCivilCalendarFrom1920To2099) {
    const chr::sys_days first = chr::year{1920} / 1 / 1;
    const chr::sys_days last = chr::year{2099} / 12 / 31;
    for (chr::sys_days d = first; d <= last; d += chr::days{1}) {
        const chr::year_month_day ymd{d};
        const int year = static_cast<int>(ymd.year()) - 1900;
        const int month = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int day = static_cast<int>(static_cast<unsigned>(ymd.day()));
        // Day 1 is the first date, so the count is the number of days since 1 January 1920 plus
        // one.
        const std::int32_t number = (d - first).count() + 1;
        ASSERT_EQ(day_number(month, day, year), number) << month << "/" << day << "/" << year;
        // Decoding the same number must give back the same year, month and day, which tests both
        // directions on every date in the range.
        const CalendarDate back = date_of_day(number);
        ASSERT_EQ(back.year, year) << number;
        ASSERT_EQ(back.month, month) << number;
        ASSERT_EQ(back.day, day) << number;
    }
}

TEST(Calendar, RoundTripsOutsideTheCivilRangeToo) {
    // Through 2107 (2100 counted as a leap year) and before 1920.
    for (std::int32_t number = -3000; number <= day_number(12, 31, 207); ++number) {
        const CalendarDate d = date_of_day(number);
        ASSERT_GE(d.month, 1) << number;
        ASSERT_LE(d.day, days_in_month(d.month, d.year)) << number;
        ASSERT_EQ(day_number(d.month, d.day, d.year), number) << number;
    }
    const CalendarDate leap = date_of_day(day_number(2, 29, 200));
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.day, 29);
}

// Years are accepted either as counted from 1900 or as full four-digit years. A bad date returns 1
// and sets packed to 0. Worked example: 93 and 1993 both give 93 - 80 = 13 years in bits 9 to 15.
// Seven bits hold at most 127, so 2107 is the last year accepted and 2108 is refused.
TEST(PackDosDate, AcceptsTheDosRangeOnly) {
    struct Case {
        int month, day, year;
        int result;
        std::uint16_t packed;
    } cases[] = {
        {12, 25, 93, 0, (13 << 9) | (12 << 5) | 25},
        {12, 25, 1993, 0, (13 << 9) | (12 << 5) | 25},
        {1, 1, 80, 0, (1 << 5) | 1},
        {12, 13, 126, 0, (46 << 9) | (12 << 5) | 13},
        {12, 13, 2026, 0, (46 << 9) | (12 << 5) | 13},
        {12, 31, 207, 0, (127 << 9) | (12 << 5) | 31},
        {12, 31, 2107, 0, (127 << 9) | (12 << 5) | 31},
        {1, 1, 208, 1, 0},
        {1, 1, 2108, 1, 0},
        {12, 31, 79, 1, 0},  // 1979
        {6, 15, 26, 1, 0},   // 1926, not 2026
        {6, 15, 1900, 1, 0},
        {0, 1, 90, 1, 0},
        {13, 1, 90, 1, 0},
        {1, 0, 90, 1, 0},
        {1, 32, 90, 1, 0},
    };
    for (const Case& c : cases) {
        // Starting at 0xFFFF makes a failing call prove that it writes 0 itself rather than
        // leaving packed alone.
        std::uint16_t packed = 0xFFFF;
        EXPECT_EQ(pack_dos_date(c.month, c.day, c.year, packed), c.result)
            << c.month << "/" << c.day << "/" << c.year;
        EXPECT_EQ(packed, c.packed) << c.month << "/" << c.day << "/" << c.year;
    }
}

TEST(PackDosDate, UnpackReversesPack) {
    std::uint16_t packed = 0;
    ASSERT_EQ(pack_dos_date(2, 29, 2000, packed), 0);
    const CalendarDate d = unpack_dos_date(packed);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 29);
    // The year comes back counted from 1900, so 2000 reads as 100.
    EXPECT_EQ(d.year, 100);
}

}  // namespace
}  // namespace zefra
