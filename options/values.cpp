/*
 * Reads the values of the date, time and size switches: a comparison prefix is taken off first,
 * then day counts, date texts and clock times become DOS packed date and time words, and numbers
 * become signed 64-bit sizes. A date text is cut by split_date_parts into three parts, resolved to
 * month, day and year (kept as year - 1900), and turned into seconds from 1 January 1970, which
 * read_date_value turns back into a calendar day through the day numbers of calendar.h.
 * DateContext keeps today's day number after its first use. Each reader has its own failure code:
 * -1 for dates, 7 for times, 1 for date texts and -1 for numbers.
 */
#include "options/values.h"

#include <cstdint>
#include <vector>

#include "options/calendar.h"
#include "platform/ascii.h"

namespace zefra {

namespace {

// A month's number is its position here divided by 3, plus 1, so "APR" at 9 gives 4.
constexpr std::string_view kMonthNames = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
constexpr std::int64_t kSecondsPerDay = 86400;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return platform::ascii_upper(c) >= 'A' && platform::ascii_upper(c) <= 'Z';
}

bool all_digits(std::string_view text) {
    for (char c : text) {
        if (!is_digit(c)) return false;
    }
    return true;
}

// Digits only, at most 9 of them, so the sum cannot overflow.
int digits_value(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// Blanks between switches stay on the end of a value; they are not part of it.
std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The comparison prefix of a date or time value; anything else means "after"
// and belongs to the value.
DateKind take_date_kind(std::string_view& rest) {
    // No prefix at all, including an empty rest, means "after".
    if (rest.empty()) return DateKind::kAfter;
    switch (rest.front()) {
        case '(':
            rest.remove_prefix(1);
            return DateKind::kBefore;
        case ')':
            rest.remove_prefix(1);
            return DateKind::kAfter;
        case '=':
            rest.remove_prefix(1);
            return DateKind::kOn;
        default:
            return DateKind::kAfter;
    }
}

bool has_prefix(std::string_view text, char letter) {
    return text.size() >= 2 && platform::ascii_upper(text[0]) == letter && text[1] == ':';
}

struct DatePart {
    std::string text;
    bool letters = false;
};

// Splits a date text into its parts; false when it breaks the reading rules.
bool split_date_parts(std::string_view text, std::vector<DatePart>& parts) {
    DatePart current;
    // Returns false once a fourth part has been stored, which ends the split.
    auto finish = [&]() {
        parts.push_back(current);
        current = DatePart{};
        return parts.size() <= 3;
    };
    for (char c : text) {
        const char u = platform::ascii_upper(c);
        if (is_digit(u)) {
            // A digit after letters starts a new part, so "23DEC88" splits between DEC and 88.
            if (!current.text.empty() && current.letters && !finish()) return false;
            // Only the year may have four digits.
            const std::size_t limit = parts.size() == 2 ? 4 : 2;
            if (current.text.size() >= limit) return false;
            current.text += u;
        } else if (is_letter(u)) {
            // A letter after digits, or after three letters, starts a new part, so "23DEC" splits
            // into 23 and DEC.
            if (!current.text.empty() && (!current.letters || current.text.size() == 3) &&
                !finish())
                return false;
            current.letters = true;
            current.text += u;
        } else if (u == '/' || u == '-') {
            // A leading or doubled separator leaves current empty and is refused.
            if (current.text.empty() || !finish()) return false;
        } else {
            return false;
        }
    }
    if (current.text.empty()) return false;  // empty text or a trailing separator
    return finish() && parts.size() == 3;
}

// Year of a date text as year - 1900, or -1.
int date_text_year(std::string_view digits) {
    const int year = digits_value(digits);
    // Two-digit years below 80 count from 2000: "05" gives 105 and "93" gives 93.
    if (digits.size() <= 2) return year < 80 ? 100 + year : year;
    if (digits.size() == 4 && year >= 1980 && year <= 2107) return year - 1900;
    return -1;
}

int month_of_name(std::string_view name) {
    if (name.size() != 3) return 0;
    const std::size_t at = kMonthNames.find(name);
    // Checking the position modulo 3 refuses a match that straddles two names, such as "ANF" at
    // position 1.
    if (at == std::string_view::npos || at % 3 != 0) return 0;
    return static_cast<int>(at / 3) + 1;
}

}  // namespace

std::int32_t DateContext::today_day() {
    // Only the first call asks the clock; an empty function counts as packed date 0.
    if (!today_day_) {
        const CalendarDate today = unpack_dos_date(today_ ? today_() : 0);
        today_day_ = day_number(today.month, today.day, today.year);
    }
    return *today_day_;
}

int read_date_value(DateContext& dates, std::string_view text, std::uint16_t& date, DateKind& kind,
                    const MessageSink& print) {
    const std::int32_t today = dates.today_day();
    auto invalid = [&]() {
        if (print) print("Date entered ===>" + std::string(text) + "<=== is not valid.\n");
        return -1;
    };
    if (!has_prefix(text, 'D')) return invalid();
    std::string_view rest = text.substr(2);
    kind = take_date_kind(rest);
    rest = trim_trailing_blanks(rest);
    if (rest.empty()) return invalid();
    // At most 5 characters are a count of days back: "D:7" gives the date seven days before today.
    if (rest.size() <= 5) {
        // A day count; anything but digits here is a typing error, not day 0.
        if (!all_digits(rest)) return invalid();
        const CalendarDate day = date_of_day(today - digits_value(rest));
        // A count reaching before 1980 gives date 0, which precedes every file.
        pack_dos_date(day.month, day.day, day.year, date);
        return 0;
    }
    std::int64_t seconds = 0;
    // The text is read silently here; the failure message is the one from invalid.
    if (parse_date_text(true, rest, seconds, print) != 0) return invalid();
    const std::int64_t days = seconds / kSecondsPerDay;
    // Whole days since 1 January 1970 plus that day's own number give back the day number of the
    // date.
    const CalendarDate day = date_of_day(static_cast<std::int32_t>(days) + day_number(1, 1, 70));
    if (pack_dos_date(day.month, day.day, day.year, date) != 0) return invalid();
    return 0;
}

int read_time_value(std::string_view text, std::uint16_t& time, DateKind& kind,
                    const MessageSink& print) {
    auto invalid = [&]() {
        if (print) print("Time entered ===>" + std::string(text) + "<=== is not valid.\n");
        return 7;
    };
    if (!has_prefix(text, 'T')) return invalid();
    std::string_view rest = text.substr(2);
    kind = take_date_kind(rest);
    rest = trim_trailing_blanks(rest);
    // Four to six characters cover "9:30" up to "12:30P".
    if (rest.size() < 4 || rest.size() > 6) return invalid();
    bool afternoon = false;
    const char last = platform::ascii_upper(rest.back());
    if (last == 'A' || last == 'P') {
        afternoon = last == 'P';
        rest.remove_suffix(1);
    }
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon > 2) return invalid();
    const std::string_view hour_text = rest.substr(0, colon);
    const std::string_view minute_text = rest.substr(colon + 1);
    if (!all_digits(hour_text) || minute_text.empty() || minute_text.size() > 2 ||
        !all_digits(minute_text))
        return invalid();
    int hour = digits_value(hour_text);
    const int minute = digits_value(minute_text);
    // P adds 12 except to hour 12: "2:15P" becomes hour 14.
    if (afternoon && hour != 12) hour += 12;
    if (hour > 23 || minute > 59) return invalid();
    // DOS packs the hour into bits 11 to 15 and the minutes into bits 5 to 10, with zero seconds:
    // 14:15 gives 14*2048 + 15*32 = 29152.
    time = static_cast<std::uint16_t>(hour * 2048 + minute * 32);
    return 0;
}

int parse_compare_number(int index, std::string_view text, SizeKind& kind, std::int64_t& value) {
    std::size_t end = text.find('/');
    if (end == std::string_view::npos) end = text.size();
    const std::string_view number = text.substr(0, end);
    std::size_t at = 0;
    // Without a prefix the comparison is "less". The prefixes are tested in this order, so in ")="
    // the '=' is the one that counts.
    kind = SizeKind::kLess;
    if (at < number.size() && number[at] == ')') {
        kind = SizeKind::kGreater;
        ++at;
    }
    if (at < number.size() && number[at] == '(') {
        kind = SizeKind::kLess;
        ++at;
    }
    if (at < number.size() && number[at] == '=') {
        kind = SizeKind::kEqual;
        ++at;
    }
    while (at < number.size() && (number[at] == ' ' || number[at] == '\t')) ++at;
    bool negative = false;
    if (at < number.size() && (number[at] == '-' || number[at] == '+')) {
        negative = number[at] == '-';
        ++at;
    }
    if (at >= number.size() || !is_digit(number[at])) return -1;
    // Sizes are 64-bit like every size the program handles; the magnitude
    // is kept unsigned so the most negative value reads without overflow.
    constexpr std::uint64_t kLimit = std::uint64_t{INT64_MAX} + 1;
    std::uint64_t magnitude = 0;
    for (; at < number.size() && is_digit(number[at]); ++at) {
        const auto digit = static_cast<std::uint64_t>(number[at] - '0');
        // Stops before magnitude * 10 + digit could pass 2^63, the largest magnitude a negative
        // value needs.
        if (magnitude > (kLimit - digit) / 10) return -1;
        magnitude = magnitude * 10 + digit;
    }
    // Only a negative number may reach 2^63; the unsigned subtraction below then gives INT64_MIN
    // without signed overflow.
    if (!negative && magnitude > std::uint64_t{INT64_MAX}) return -1;
    value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    // Index of the last value character in the whole text: with index 4 and "1000/X", end is 4 and
    // the result is 7.
    return index + static_cast<int>(end) - 1;
}

int parse_date_text(bool silent, std::string_view text, std::int64_t& seconds,
                    const MessageSink& print) {
    auto invalid = [&]() {
        if (!silent && print) print("Input date (" + std::string(text) + ") is invalid\n");
        return 1;
    };
    std::vector<DatePart> parts;
    if (!split_date_parts(text, parts)) return invalid();
    int month = 0;
    int day = 0;
    // A name in the middle part means day-month-year order, as in 23DEC88; otherwise the order is
    // month-day-year.
    if (parts[1].letters) {
        if (parts[0].letters || parts[2].letters) return invalid();
        day = digits_value(parts[0].text);
        month = month_of_name(parts[1].text);
    } else {
        if (parts[0].letters || parts[2].letters) return invalid();
        month = digits_value(parts[0].text);
        day = digits_value(parts[1].text);
    }
    const int year = date_text_year(parts[2].text);
    // The day is checked against the length of its month in that year, so 2-29-93 is refused.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > days_in_month(month, year))
        return invalid();
    // Days from 1 January 1970 times 86400 give the start of that day in seconds.
    seconds = std::int64_t{day_number(month, day, year) - day_number(1, 1, 70)} * kSecondsPerDay;
    return 0;
}

void add_date_selection(DateSelection (&slots)[2], int& count, DateSelection value) {
    // Only the second value moves slot 1 to slot 2; from the third value on, slot 1 alone is
    // overwritten, while count keeps rising.
    if (count == 1) slots[1] = slots[0];
    slots[0] = value;
    ++count;
}

}  // namespace zefra
