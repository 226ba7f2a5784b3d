// Readers for the values of the date, time and size switches: a comparison
// prefix followed by a day count, a date, a clock time or a number, turned
// into the comparison kinds and DOS packed words the selection tests use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "options/copy_options.h"

namespace zefra {

// Where a reader's message goes (standard output in the program).
using MessageSink = std::function<void(const std::string&)>;

// Today's date for one run. The clock is asked once, on the first date read,
// and its answer kept, so day counts in one run all count from the same day.
class DateContext {
  public:
    // today answers the DOS packed date of today.
    explicit DateContext(std::function<std::uint16_t()> today) : today_(std::move(today)) {}
    // Day number of today (see calendar.h).
    std::int32_t today_day();

  private:
    std::function<std::uint16_t()> today_;
    std::optional<std::int32_t> today_day_;
};

// Reads "D:" [ ( | ) | = ] followed by a day count of up to 5 digits (days
// before today) or a date text. Returns 0, or -1 after printing
// "Date entered ===>%s<=== is not valid.\n". text ends where the value ends.
int read_date_value(DateContext& dates, std::string_view text, std::uint16_t& date, DateKind& kind,
                    const MessageSink& print);

// Reads "T:" [ ( | ) | = ] followed by "h:mm" or "hh:mm" with an optional
// A or P. Returns 0, or 7 after printing "Time entered ===>%s<=== is not
// valid.\n".
int read_time_value(std::string_view text, std::uint16_t& time, DateKind& kind,
                    const MessageSink& print);

// Reads [ ) ] [ ( ] [ = ] and a signed 64-bit number from text (the switch
// text from the character after the colon, which starts at index in the whole
// text). Returns the index of the last character before the next '/' (or the
// end), or -1 when no number in range could be read. Prints nothing.
int parse_compare_number(int index, std::string_view text, SizeKind& kind, std::int64_t& value);

// Reads a date text: month-day-year with '/' or '-' between one- or
// two-digit parts, or day, three-letter month name and year (23DEC88). Years
// 80-99 are 1980-1999, 00-79 are 2000-2079; a four-digit year 1980-2107 is
// taken as it stands. seconds is the start of that day in local time,
// counted from 1 January 1970 with every fourth year a leap year (the real
// count up to February 2100), so it converts back to the same date whatever
// the time zone. Returns 0, or 1 (printing "Input date (%s) is
// invalid\n" unless silent).
int parse_date_text(bool silent, std::string_view text, std::int64_t& seconds,
                    const MessageSink& print);

// Adds one /D: or /LD: value: the first goes to slot 1; the second moves slot
// 1 to slot 2 and takes slot 1; later ones overwrite slot 1.
void add_date_selection(DateSelection (&slots)[2], int& count, DateSelection value);

}  // namespace zefra
