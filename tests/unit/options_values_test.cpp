/*
 * Feeds the option-value readers text as it appears after a switch letter and checks the kind,
 * packed value and any printed message each one yields. Dates and times are compared as packed DOS
 * words built by dos_date and dos_time. Today's date comes from a callback handed to a
 * DateContext, and the tests show that callback is asked only once. Failing date and time texts
 * must print exactly one message quoting the whole text, and numeric comparison values report how
 * far into the text they read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "options/calendar.h"
#include "options/values.h"

namespace zefra {
namespace {

// Kinds no reader gives: a case that leaves the kind unset shows.
constexpr auto kUnsetDate = static_cast<DateKind>(99);
constexpr auto kUnsetSize = static_cast<SizeKind>(99);

// Packs a date as DOS does: years since 1980 in bits 9-15, month in bits 5-8 and day in bits 0-4.
// For example, dos_date(2026, 12, 13) is 46*512 + 12*32 + 13 = 23949.
std::uint16_t dos_date(int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Packs a time as DOS does, with the hour in bits 11-15, the minute in bits 5-10 and the
// two-second field left zero; dos_time(13, 5) is 13*2048 + 5*32 = 26784.
std::uint16_t dos_time(int hour, int minute) {
    return static_cast<std::uint16_t>(hour * 2048 + minute * 32);
}

// This is the fixed today every day-count case is measured from, so D:5 means 8 December 2026.
const std::uint16_t kToday = dos_date(2026, 12, 13);

struct DateCase {
    std::string text;
    DateKind kind;
    std::uint16_t date;
};

// A count of days is subtracted from kToday: 13 December is day 347 of 2026, so 345 lands on 2
// January and 347 on 31 December 2025. A leading '(' selects kBefore, '=' selects kOn, and ')' or
// no sign selects kAfter. Two-digit years 80-99 mean 19xx and 00-79 mean 20xx; four-digit years
// run to 2107, the last year the seven-bit DOS year field holds.
TEST(ReadDateValue, DayCountsAndDateTexts) {
    const DateCase cases[] = {
        {"D:(5", DateKind::kBefore, dos_date(2026, 12, 8)},
        {"D:0", DateKind::kAfter, kToday},
        {"D:=0", DateKind::kOn, kToday},
        {"D:)0", DateKind::kAfter, kToday},
        {"D:345", DateKind::kAfter, dos_date(2026, 1, 2)},
        {"D:347", DateKind::kAfter, dos_date(2025, 12, 31)},  // day counts landing on 31 December
        {"D:712", DateKind::kAfter, dos_date(2024, 12, 31)},
        {"D:1078", DateKind::kAfter, dos_date(2023, 12, 31)},
        {"D:1018", DateKind::kAfter, dos_date(2024, 2, 29)},
        {"D:5 ", DateKind::kAfter, dos_date(2026, 12, 8)},  // blank before the next switch
        {"D:99999", DateKind::kAfter, 0},                   // before 1980: date 0, below every file
        {"D:12-25-93", DateKind::kAfter, dos_date(1993, 12, 25)},
        {"D:12/25/93", DateKind::kAfter, dos_date(1993, 12, 25)},
        {"D:25DEC93", DateKind::kAfter, dos_date(1993, 12, 25)},
        {"D:25dec93", DateKind::kAfter, dos_date(1993, 12, 25)},
        {"D:(1JAN80", DateKind::kBefore, dos_date(1980, 1, 1)},
        {"D:(1JAN25", DateKind::kBefore, dos_date(2025, 1, 1)},
        {"D:12-25-24", DateKind::kAfter, dos_date(2024, 12, 25)},
        {"D:=2-29-00", DateKind::kOn, dos_date(2000, 2, 29)},
        {"D:12-31-79", DateKind::kAfter, dos_date(2079, 12, 31)},  // 79 is the last 20xx year
        {"D:1-1-80", DateKind::kAfter, dos_date(1980, 1, 1)},      // 80 is 1980, not 2080
        {"D:1-1-2080", DateKind::kAfter, dos_date(2080, 1, 1)},
        {"D:12-31-2107", DateKind::kAfter, dos_date(2107, 12, 31)},
        {"D:2-29-2096", DateKind::kAfter, dos_date(2096, 2, 29)},
        {"D:1-JAN-25", DateKind::kAfter, dos_date(2025, 1, 1)},
    };
    for (const DateCase& c : cases) {
        // Each case gets a fresh DateContext, because a context takes today from its callback once
        // and keeps it.
        DateContext dates([] { return kToday; });
        std::vector<std::string> printed;
        // Both outputs start from values no case expects, so a reader that returns 0 without
        // storing its result fails the comparison.
        std::uint16_t date = 0xFFFF;
        DateKind kind = kUnsetDate;
        EXPECT_EQ(read_date_value(dates, c.text, date, kind,
                                  [&](const std::string& s) { printed.push_back(s); }),
                  0)
            << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(date, c.date) << c.text;
        EXPECT_TRUE(printed.empty()) << c.text;
    }
}

// Each bad text must return -1 and print one message holding the full text, prefix included. The
// cases cover a wrong sign, separator, day of month, leap day, year range and trailing character.
TEST(ReadDateValue, RejectsWithTheWholeText) {
    const std::string cases[] = {
        "D:",           "D:(",         "X:5",          "D5",         "D:123456",  "D:5X",
        "D:-5",         "D:ABC",       "D:2-30-96",    "D:2-29-97",  "D:4-31-95", "D:13-1-95",
        "D:0-1-95",     "D:1-0-95",    "D:1-1-1979",   "D:1-1-2108", "D:1-1-195", "D:1XYZ95",
        "D:12-25-93-",  "D:12--25-93", "D:12-25-93-1", "D:123-4-95", "D:ABCDEF",  "D:12 25 93",
        "D:1JANUARY95", "D:1JAN95X",   "D:1-1-20000",
    };
    for (const std::string& text : cases) {
        DateContext dates([] { return kToday; });
        std::vector<std::string> printed;
        std::uint16_t date = 0;
        DateKind kind = DateKind::kAfter;
        EXPECT_EQ(read_date_value(dates, text, date, kind,
                                  [&](const std::string& s) { printed.push_back(s); }),
                  -1)
            << text;
        EXPECT_EQ(printed,
                  std::vector<std::string>{"Date entered ===>" + text + "<=== is not valid.\n"})
            << text;
    }
}

// Both calls must use the today read by the first. D:(5 and D:5 both give 5 January 1994 even
// after the callback starts answering 11 January, and the callback runs only once.
TEST(ReadDateValue, TakesTodayOnceForTheRun) {
    int asked = 0;
    std::uint16_t today = dos_date(1994, 1, 10);
    DateContext dates([&] {
        ++asked;
        return today;
    });
    std::uint16_t date = 0;
    DateKind kind = DateKind::kAfter;
    ASSERT_EQ(read_date_value(dates, "D:(5", date, kind, {}), 0);
    EXPECT_EQ(date, dos_date(1994, 1, 5));
    today = dos_date(1994, 1, 11);  // midnight passes during the run
    ASSERT_EQ(read_date_value(dates, "D:5", date, kind, {}), 0);
    EXPECT_EQ(date, dos_date(1994, 1, 5));
    EXPECT_EQ(asked, 1);
}

struct TimeCase {
    std::string text;
    DateKind kind;
    std::uint16_t time;
};

// A 'P' suffix adds twelve hours to hours 1-11 but leaves 12 as it is, and 'A' leaves 12:30 at
// hour 12. A trailing blank ends the value, and the sign characters work as they do for dates.
TEST(ReadTimeValue, ClockTimes) {
    const TimeCase cases[] = {
        {"T:(12:21P", DateKind::kBefore, dos_time(12, 21)},
        {"T:1:05P", DateKind::kAfter, dos_time(13, 5)},
        {"T:1:05p", DateKind::kAfter, dos_time(13, 5)},
        {"T:12:30A", DateKind::kAfter, dos_time(12, 30)},
        {"T:=10:00", DateKind::kOn, dos_time(10, 0)},
        {"T:)9:5P", DateKind::kAfter, dos_time(21, 5)},
        {"T:11:59P", DateKind::kAfter, dos_time(23, 59)},
        {"T:23:59", DateKind::kAfter, dos_time(23, 59)},
        {"T:0:00", DateKind::kAfter, dos_time(0, 0)},
        {"T:10:00 ", DateKind::kAfter, dos_time(10, 0)},
    };
    for (const TimeCase& c : cases) {
        std::uint16_t time = 0xFFFF;
        DateKind kind = kUnsetDate;
        EXPECT_EQ(read_time_value(c.text, time, kind, {}), 0) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(time, c.time) << c.text;
    }
}

// Unlike the date reader, a bad time returns 7 rather than -1, but it still prints one message
// with the whole text.
TEST(ReadTimeValue, RejectsWithTheWholeText) {
    const std::string cases[] = {
        "T:9:5",   "T:(9:5",  "X:10:00",   "T10:00",  "T:24:00", "T:12:60", "T:1230",
        "T:123:0", "T:12:3X", "T:10:00PM", "T:1X:00", "T:",      "T:1:005",
    };
    for (const std::string& text : cases) {
        std::vector<std::string> printed;
        std::uint16_t time = 0;
        DateKind kind = DateKind::kAfter;
        EXPECT_EQ(
            read_time_value(text, time, kind, [&](const std::string& s) { printed.push_back(s); }),
            7)
            << text;
        EXPECT_EQ(printed,
                  std::vector<std::string>{"Time entered ===>" + text + "<=== is not valid.\n"})
            << text;
    }
}

struct NumberCase {
    int index;
    std::string text;
    int result;
    SizeKind kind;
    std::int64_t value;
};

// The result is the index of the last character read, counted on from the starting index: ')10000'
// read from 4 ends at 4 + 6 - 1 = 9, '100/S' stops before the slash at 6, and 200 blanks then '5'
// read from 0 end at 200. Sign characters may repeat and the last one wins, so ')(=7' gives
// kEqual; with no sign the kind is kLess. A value outside 64 bits, text with no digits, or a sign
// with nothing after it gives -1.
TEST(ParseCompareNumber, PrefixesAndRanges) {
    const NumberCase cases[] = {
        {4, ")10000", 9, SizeKind::kGreater, 10000},
        {4, "( 500", 8, SizeKind::kLess, 500},
        {4, "=2000", 8, SizeKind::kEqual, 2000},
        {4, "500", 6, SizeKind::kLess, 500},
        {4, ")(=7", 7, SizeKind::kEqual, 7},
        {4, "100/S", 6, SizeKind::kLess, 100},
        {4, "100 /S", 7, SizeKind::kLess, 100},
        {4, "10000X", 9, SizeKind::kLess, 10000},
        {0, "-2147483648", 10, SizeKind::kLess, INT32_MIN},
        {0, "2147483647", 9, SizeKind::kLess, INT32_MAX},
        {0, "2147483648", 9, SizeKind::kLess, 2147483648LL},
        {0, "9223372036854775807", 18, SizeKind::kLess, INT64_MAX},
        {0, "-9223372036854775808", 19, SizeKind::kLess, INT64_MIN},
        {0, "9223372036854775808", -1, SizeKind::kLess, 0},
        {0, "-2147483649", 10, SizeKind::kLess, -2147483649LL},
        {0, "99999999999999999999999999", -1, SizeKind::kLess, 0},
        {0, "ABC", -1, SizeKind::kLess, 0},
        {0, "", -1, SizeKind::kLess, 0},
        {0, ")", -1, SizeKind::kGreater, 0},
        {0, "/5", -1, SizeKind::kLess, 0},
        {0, std::string(200, ' ') + "5", 200, SizeKind::kLess, 5},  // longer than 80
        {0, std::string(200, '9'), -1, SizeKind::kLess, 0},
    };
    for (const NumberCase& c : cases) {
        SizeKind kind = kUnsetSize;
        std::int64_t value = 0;
        EXPECT_EQ(parse_compare_number(c.index, c.text, kind, value), c.result) << c.text;
        // The kind is checked on failures too: ')' sets kGreater even though the missing digits
        // then make the parse fail.
        EXPECT_EQ(kind, c.kind) << c.text;
        if (c.result >= 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Dates come back as seconds since 1970 at midnight of that day. For example, 1JAN80 is 3652 days
// after 1 January 1970, and 3652 * 86400 = 315532800.
TEST(ParseDateText, SecondsSince1970AtTheStartOfTheDay) {
    struct Case {
        std::string text;
        std::int64_t seconds;
    } cases[] = {
        {"1JAN80", 315532800},
        {"12-25-24", 1735084800},
        {"12/31/2099", 4102358400},  // past 2038: needs 64 bits
    };
    for (const Case& c : cases) {
        std::int64_t seconds = 0;
        EXPECT_EQ(parse_date_text(false, c.text, seconds, {}), 0) << c.text;
        EXPECT_EQ(seconds, c.seconds) << c.text;
    }
}

// An invalid date returns 1 either way; setting the first argument to true only keeps the message
// from being printed.
TEST(ParseDateText, MessageUnlessSilent) {
    std::vector<std::string> printed;
    auto sink = [&](const std::string& s) { printed.push_back(s); };
    std::int64_t seconds = 0;
    EXPECT_EQ(parse_date_text(true, "13-1-95", seconds, sink), 1);
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(parse_date_text(false, "13-1-95", seconds, sink), 1);
    EXPECT_EQ(printed, std::vector<std::string>{"Input date (13-1-95) is invalid\n"});
}

// The newest value always goes to slot 0, and only the second add moves the old slot 0 into slot
// 1. A third add therefore overwrites slot 0 and leaves slot 1 holding the first value, while the
// count keeps rising.
TEST(AddDateSelection, SecondValueMovesTheFirstToSlotTwo) {
    DateSelection slots[2];
    int count = 0;
    add_date_selection(slots, count, {DateKind::kAfter, 1});
    EXPECT_EQ(slots[0], (DateSelection{DateKind::kAfter, 1}));
    add_date_selection(slots, count, {DateKind::kBefore, 2});
    EXPECT_EQ(slots[0], (DateSelection{DateKind::kBefore, 2}));
    EXPECT_EQ(slots[1], (DateSelection{DateKind::kAfter, 1}));
    add_date_selection(slots, count, {DateKind::kOn, 3});
    EXPECT_EQ(slots[0], (DateSelection{DateKind::kOn, 3}));
    EXPECT_EQ(slots[1], (DateSelection{DateKind::kAfter, 1}));
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace zefra
