/*
 * Converts between dates, day numbers counted from 1 January 1920 and DOS packed date words. Years
 * run as year minus 1900 in four-year cycles of 1461 days, the first year of each being the leap
 * one. Floor division lets years before 1900 fall in negative cycles and still round-trip.
 */
#include "options/calendar.h"

#include <array>

namespace zefra {

namespace {

constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::int32_t kCycleDays = 4 * 365 + 1;
// Day number 1 is 1 January 1920, twenty years (five cycles) after year 0.
constexpr std::int32_t kEpochOffset = 5 * kCycleDays;

bool leap(int year_since_1900) {
    return year_since_1900 % 4 == 0;
}

// Rounds toward minus infinity: floor_div(-1, 4) is -1 where plain division gives 0.
std::int32_t floor_div(std::int32_t a, std::int32_t b) {
    std::int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

int days_in_month(int month, int year_since_1900) {
    if (month < 1 || month > 12) return 0;
    if (month == 2 && leap(year_since_1900)) return 29;
    return kMonthDays[month - 1];
}

std::int32_t day_number(int month, int day, int year_since_1900) {
    const std::int32_t cycle = floor_div(year_since_1900, 4);
    const int in_cycle = year_since_1900 - cycle * 4;
    std::int32_t days = cycle * kCycleDays;
    // 1 March 1921: cycle 5 gives 7305, 1920 adds 366, January and February 59, the day 1, less
    // 7305: day 426.
    if (in_cycle > 0) days += 366 + 365 * (in_cycle - 1);
    for (int m = 1; m < month && m <= 12; ++m) days += days_in_month(m, year_since_1900);
    return days + day - kEpochOffset;
}

CalendarDate date_of_day(std::int32_t day) {
    // Days since 1 January of year 0 (1900), counted from 0.
    const std::int32_t total = day - 1 + kEpochOffset;
    const std::int32_t cycle = floor_div(total, kCycleDays);
    std::int32_t rest = total - cycle * kCycleDays;
    int year = cycle * 4;
    // Past the leap year each year takes 365 days; rest 425 for day 426 leaves 59, year 21.
    if (rest >= 366) {
        rest -= 366;
        year += 1 + rest / 365;
        rest %= 365;
    }
    CalendarDate date;
    date.year = year;
    int month = 1;
    while (rest >= days_in_month(month, year)) {
        rest -= days_in_month(month, year);
        ++month;
    }
    date.month = month;
    date.day = rest + 1;
    return date;
}

int pack_dos_date(int month, int day, int year, std::uint16_t& packed) {
    if (year > 1900) year -= 1900;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 80 || year > 207) {
        packed = 0;
        return 1;
    }
    // 15 March 1995: 15*512 + 3*32 + 15 = 7791.
    packed = static_cast<std::uint16_t>((year - 80) * 512 + month * 32 + day);
    return 0;
}

CalendarDate unpack_dos_date(std::uint16_t packed) {
    CalendarDate date;
    date.year = 80 + (packed >> 9);
    date.month = (packed >> 5) & 0x0F;
    date.day = packed & 0x1F;
    return date;
}

}  // namespace zefra
