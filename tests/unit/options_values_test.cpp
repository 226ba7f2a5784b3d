#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "options/calendar.h"
#include "options/values.h"

namespace zefra {
namespace {

std::uint16_t dos_date(int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

std::uint16_t dos_time(int hour, int minute) {
    return static_cast<std::uint16_t>(hour * 2048 + minute * 32);
}

const std::uint16_t kToday = dos_date(2026, 12, 13);

struct DateCase {
    std::string text;
    int kind;
    std::uint16_t date;
};

TEST(ReadDateValue, DayCountsAndDateTexts) {
    const DateCase cases[] = {
        {"D:(5", kBefore, dos_date(2026, 12, 8)},
        {"D:0", kAfter, kToday},
        {"D:=0", kOn, kToday},
        {"D:)0", kAfter, kToday},
        {"D:345", kAfter, dos_date(2026, 1, 2)},
        {"D:347", kAfter, dos_date(2025, 12, 31)},  // day counts landing on 31 December
        {"D:712", kAfter, dos_date(2024, 12, 31)},
        {"D:1078", kAfter, dos_date(2023, 12, 31)},
        {"D:1018", kAfter, dos_date(2024, 2, 29)},
        {"D:5 ", kAfter, dos_date(2026, 12, 8)},  // blank before the next switch
        {"D:99999", kAfter, 0},                   // before 1980: date 0, below every file
        {"D:12-25-93", kAfter, dos_date(1993, 12, 25)},
        {"D:12/25/93", kAfter, dos_date(1993, 12, 25)},
        {"D:25DEC93", kAfter, dos_date(1993, 12, 25)},
        {"D:25dec93", kAfter, dos_date(1993, 12, 25)},
        {"D:(1JAN80", kBefore, dos_date(1980, 1, 1)},
        {"D:(1JAN25", kBefore, dos_date(2025, 1, 1)},
        {"D:12-25-24", kAfter, dos_date(2024, 12, 25)},
        {"D:=2-29-00", kOn, dos_date(2000, 2, 29)},
        {"D:12-31-79", kAfter, dos_date(2079, 12, 31)},  // 79 is the last 20xx year
        {"D:1-1-80", kAfter, dos_date(1980, 1, 1)},      // 80 is 1980, not 2080
        {"D:1-1-2080", kAfter, dos_date(2080, 1, 1)},
        {"D:12-31-2107", kAfter, dos_date(2107, 12, 31)},
        {"D:2-29-2096", kAfter, dos_date(2096, 2, 29)},
        {"D:1-JAN-25", kAfter, dos_date(2025, 1, 1)},
    };
    for (const DateCase& c : cases) {
        DateContext dates([] { return kToday; });
        std::vector<std::string> printed;
        std::uint16_t date = 0xFFFF;
        int kind = 99;
        EXPECT_EQ(read_date_value(dates, c.text, date, kind,
                                  [&](const std::string& s) { printed.push_back(s); }),
                  0)
            << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(date, c.date) << c.text;
        EXPECT_TRUE(printed.empty()) << c.text;
    }
}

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
        int kind = 0;
        EXPECT_EQ(read_date_value(dates, text, date, kind,
                                  [&](const std::string& s) { printed.push_back(s); }),
                  -1)
            << text;
        EXPECT_EQ(printed,
                  std::vector<std::string>{"Date entered ===>" + text + "<=== is not valid.\n"})
            << text;
    }
}

TEST(ReadDateValue, TakesTodayOnceForTheRun) {
    int asked = 0;
    std::uint16_t today = dos_date(1994, 1, 10);
    DateContext dates([&] {
        ++asked;
        return today;
    });
    std::uint16_t date = 0;
    int kind = 0;
    ASSERT_EQ(read_date_value(dates, "D:(5", date, kind, {}), 0);
    EXPECT_EQ(date, dos_date(1994, 1, 5));
    today = dos_date(1994, 1, 11);  // midnight passes during the run
    ASSERT_EQ(read_date_value(dates, "D:5", date, kind, {}), 0);
    EXPECT_EQ(date, dos_date(1994, 1, 5));
    EXPECT_EQ(asked, 1);
}

struct TimeCase {
    std::string text;
    int kind;
    std::uint16_t time;
};

TEST(ReadTimeValue, ClockTimes) {
    const TimeCase cases[] = {
        {"T:(12:21P", kBefore, dos_time(12, 21)}, {"T:1:05P", kAfter, dos_time(13, 5)},
        {"T:1:05p", kAfter, dos_time(13, 5)},     {"T:12:30A", kAfter, dos_time(12, 30)},
        {"T:=10:00", kOn, dos_time(10, 0)},       {"T:)9:5P", kAfter, dos_time(21, 5)},
        {"T:11:59P", kAfter, dos_time(23, 59)},   {"T:23:59", kAfter, dos_time(23, 59)},
        {"T:0:00", kAfter, dos_time(0, 0)},       {"T:10:00 ", kAfter, dos_time(10, 0)},
    };
    for (const TimeCase& c : cases) {
        std::uint16_t time = 0xFFFF;
        int kind = 99;
        EXPECT_EQ(read_time_value(c.text, time, kind, {}), 0) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(time, c.time) << c.text;
    }
}

TEST(ReadTimeValue, RejectsWithTheWholeText) {
    const std::string cases[] = {
        "T:9:5",   "T:(9:5",  "X:10:00",   "T10:00",  "T:24:00", "T:12:60", "T:1230",
        "T:123:0", "T:12:3X", "T:10:00PM", "T:1X:00", "T:",      "T:1:005",
    };
    for (const std::string& text : cases) {
        std::vector<std::string> printed;
        std::uint16_t time = 0;
        int kind = 0;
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
    int kind;
    std::int64_t value;
};

TEST(ParseCompareNumber, PrefixesAndRanges) {
    const NumberCase cases[] = {
        {4, ")10000", 9, kSizeGreater, 10000},
        {4, "( 500", 8, kSizeLess, 500},
        {4, "=2000", 8, kSizeEqual, 2000},
        {4, "500", 6, kSizeLess, 500},
        {4, ")(=7", 7, kSizeEqual, 7},
        {4, "100/S", 6, kSizeLess, 100},
        {4, "100 /S", 7, kSizeLess, 100},
        {4, "10000X", 9, kSizeLess, 10000},
        {0, "-2147483648", 10, kSizeLess, INT32_MIN},
        {0, "2147483647", 9, kSizeLess, INT32_MAX},
        {0, "2147483648", 9, kSizeLess, 2147483648LL},
        {0, "9223372036854775807", 18, kSizeLess, INT64_MAX},
        {0, "-9223372036854775808", 19, kSizeLess, INT64_MIN},
        {0, "9223372036854775808", -1, kSizeLess, 0},
        {0, "-2147483649", 10, kSizeLess, -2147483649LL},
        {0, "99999999999999999999999999", -1, kSizeLess, 0},
        {0, "ABC", -1, kSizeLess, 0},
        {0, "", -1, kSizeLess, 0},
        {0, ")", -1, kSizeGreater, 0},
        {0, "/5", -1, kSizeLess, 0},
        {0, std::string(200, ' ') + "5", 200, kSizeLess, 5},  // longer than 80
        {0, std::string(200, '9'), -1, kSizeLess, 0},
    };
    for (const NumberCase& c : cases) {
        int kind = 99;
        std::int64_t value = 0;
        EXPECT_EQ(parse_compare_number(c.index, c.text, kind, value), c.result) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        if (c.result >= 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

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

TEST(ParseDateText, MessageUnlessSilent) {
    std::vector<std::string> printed;
    auto sink = [&](const std::string& s) { printed.push_back(s); };
    std::int64_t seconds = 0;
    EXPECT_EQ(parse_date_text(true, "13-1-95", seconds, sink), 1);
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(parse_date_text(false, "13-1-95", seconds, sink), 1);
    EXPECT_EQ(printed, std::vector<std::string>{"Input date (13-1-95) is invalid\n"});
}

TEST(AddDateSelection, SecondValueMovesTheFirstToSlotTwo) {
    DateSelection slots[2];
    int count = 0;
    add_date_selection(slots, count, {kAfter, 1});
    EXPECT_EQ(slots[0], (DateSelection{kAfter, 1}));
    add_date_selection(slots, count, {kBefore, 2});
    EXPECT_EQ(slots[0], (DateSelection{kBefore, 2}));
    EXPECT_EQ(slots[1], (DateSelection{kAfter, 1}));
    add_date_selection(slots, count, {kOn, 3});
    EXPECT_EQ(slots[0], (DateSelection{kOn, 3}));
    EXPECT_EQ(slots[1], (DateSelection{kAfter, 1}));
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace zefra
