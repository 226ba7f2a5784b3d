// Calendar arithmetic behind day counts and DOS packed dates. Day numbers
// count from 1 January 1920 (day 1) with every fourth year a leap year, the
// rule DOS dates are read with; they are 32-bit, so today is far from any
// limit.
#pragma once

#include <cstdint>

namespace zefra {

struct CalendarDate {
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    int year = 0;   // year - 1900 (126 for 2026)
};

// Days in a month under the four-year rule; 0 for a month outside 1-12.
int days_in_month(int month, int year_since_1900);

// Day number of a date (year given as year - 1900). Month and day are taken
// as they come; callers check them first.
std::int32_t day_number(int month, int day, int year_since_1900);

// The date of a day number; the exact inverse of day_number, also for day
// numbers before 1920.
CalendarDate date_of_day(std::int32_t day);

// Packs a date into the DOS word (year - 1980, month, day). A year above 1900
// is taken as a full year. Returns 0 with the packed date, or 1 with date 0
// when the date lies outside 1980-2107, the month outside 1-12 or the day
// outside 1-31.
int pack_dos_date(int month, int day, int year, std::uint16_t& packed);

// The date inside a DOS packed date (year as year - 1900).
CalendarDate unpack_dos_date(std::uint16_t packed);

}  // namespace zefra
