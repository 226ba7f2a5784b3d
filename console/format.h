// Number and date texts for the status panel, the summary and the lists:
// thousands separators and the DOS packed date and time shown as " 5AUG94"
// and " 1:05p".
#pragma once

#include <cstdint>
#include <string>

namespace zefra {

// Decimal text with a comma between groups of three digits: 1,234,567.
// Sizes and totals are 64-bit. A negative value keeps its minus sign in
// front of the grouped digits.
std::string format_thousands(std::int64_t value);

// Writes the date text ("%2d" day, month abbreviation, two-digit year) and
// the time text ("%2d:%02d" on a 12-hour clock, 'a' or 'p'). Returns 0 when
// the date is valid, 1 when it is not; then date_out is empty. The time text
// is written in both cases. Years 1980 to 2079 are shown; later ones would
// read as 1980 onwards and are treated as invalid.
int format_dos_date_time(std::uint16_t date, std::uint16_t time, std::string& date_out,
                         std::string& time_out);

}  // namespace zefra
