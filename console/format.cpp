/*
 * Builds the status-panel texts: numbers grouped in threes with commas, and DOS packed dates and
 * times as day-month-year and 12-hour clock strings. Fields are padded to two characters by hand.
 */
#include "console/format.h"

#include <array>
#include <string_view>

namespace zefra {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
};

// A DOS date counts years from 1980; two digits stay unambiguous for a
// century of them.
constexpr unsigned kFirstYear = 1980;
// The 7-bit year field reaches 2107, but years past 2079 would repeat the two-digit years from 80
// onward, so they are rejected.
constexpr unsigned kLastYear = 2079;

// "%2d" for values below 100.
std::string blank_padded(unsigned value) {
    std::string text = std::to_string(value);
    if (text.size() < 2) text.insert(0, 1, ' ');
    return text;
}

// "%02d" for values below 100.
std::string zero_padded(unsigned value) {
    std::string text = std::to_string(value);
    if (text.size() < 2) text.insert(0, 1, '0');
    return text;
}

}  // namespace

std::string format_thousands(std::int64_t value) {
    // Negate in unsigned arithmetic so the most negative value survives.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string text = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of three:
        // for "1234567" that is before the 2 and the 5, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

int format_dos_date_time(std::uint16_t date, std::uint16_t time, std::string& date_out,
                         std::string& time_out) {
    // Packed date: day in bits 0-4, month in bits 5-8, years since 1980 in bits 9-15. For example,
    // 0x1D05 is day 5, month 8, year 14, giving " 5AUG94".
    const unsigned day = date & 0x1Fu;
    const unsigned month = (date >> 5) & 0x0Fu;
    const unsigned year = kFirstYear + (date >> 9);

    int result = 0;
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && year <= kLastYear) {
        date_out = blank_padded(day);
        date_out += kMonths[month - 1];
        date_out += zero_padded(year % 100);
    } else {
        date_out.clear();
        result = 1;
    }

    // Hour in bits 11-15 and minute in bits 5-10; the seconds bits are ignored. Hour 0 reads 12a,
    // 12 reads 12p and 13 reads 1p, so 13:05 gives " 1:05p".
    unsigned hour = time >> 11;
    const unsigned minute = (time >> 5) & 0x3Fu;
    char suffix = 'a';
    if (hour == 0) {
        hour = 12;
    } else if (hour == 12) {
        suffix = 'p';
    } else if (hour >= 13 && hour <= 23) {
        hour -= 12;
        suffix = 'p';
    }
    time_out = blank_padded(hour);
    time_out += ':';
    time_out += zero_padded(minute);
    time_out += suffix;
    return result;
}

}  // namespace zefra
