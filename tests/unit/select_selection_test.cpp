/*
 * Tests for Selector::select_file, which checks one entry against the selection options. It
 * returns kSelected, kRejected with a reason word, or kSelectEsc. Most tests feed a table through
 * run, which rebuilds the options, applies the case's setter and asks a new Selector, so no state
 * carries between cases. Some cases set several tests at once to show which check comes first.
 * Dates and times go through the switch readers with today fixed at 10 January 1994. SetUp gives
 * C:\OTHER a SAME.TXT with a known stamp for the presence tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "options/values.h"
#include "select/selection.h"
#include "select_fixture.h"

namespace zefra {
namespace {

constexpr std::uint16_t dos_date(int year, int month, int day) {
    // The year since 1980 starts at bit 9, the month at bit 5 and the day fills the low five bits.
    // 10 January 1994 is 14*512 + 1*32 + 10 = 7210.
    return static_cast<std::uint16_t>((year - 1980) * 512 + month * 32 + day);
}
constexpr std::uint16_t dos_time(int hour, int minute, int second) {
    // The hour starts at bit 11, the minute at bit 5, and halved seconds fill the low five bits,
    // so times go in steps of two seconds. 12:21:58 is 12*2048 + 21*32 + 29 = 25277.
    return static_cast<std::uint16_t>(hour * 2048 + minute * 32 + second / 2);
}

constexpr std::uint16_t kToday = dos_date(1994, 1, 10);
constexpr std::uint8_t kArchive = platform::kAttrArchive;
constexpr std::uint8_t kHidden = platform::kAttrHidden;
constexpr std::uint8_t kSystem = platform::kAttrSystem;

// The switch values as the readers turn them into options, with 10 January
// 1994 as today.
void dates(CopyOptions& o, std::initializer_list<const char*> values) {
    // The context's clock always returns kToday, so day counts such as "D:(5" are counted back
    // from 10 January 1994. Each value must read with result 0 and is then appended to the
    // write-date slots and their count.
    DateContext context([] { return kToday; });
    for (const char* text : values) {
        DateSelection value;
        ASSERT_EQ(read_date_value(context, text, value.date, value.kind, {}), 0) << text;
        add_date_selection(o.dates, o.date_count, value);
    }
}
void access_dates(CopyOptions& o, std::initializer_list<const char*> values) {
    // The same reading, appended to the last-access slots instead.
    DateContext context([] { return kToday; });
    for (const char* text : values) {
        DateSelection value;
        ASSERT_EQ(read_date_value(context, text, value.date, value.kind, {}), 0) << text;
        add_date_selection(o.access_dates, o.access_count, value);
    }
}
void time_value(CopyOptions& o, const char* text) {
    // The value and its comparison kind go into the options, and time_sel turns the test on.
    ASSERT_EQ(read_time_value(text, o.time_value, o.time_kind, {}), 0) << text;
    o.time_sel = true;
}
void size_value(CopyOptions& o, const char* text) {
    // A result of 0 or more means the text was read; size_sel then turns the test on.
    ASSERT_GE(parse_compare_number(4, text, o.size_kind, o.size_value), 0) << text;
    o.size_sel = true;
}

DirEntry entry_of(const char* name, std::uint16_t date = kToday, std::uint16_t time = 0,
                  std::uint64_t size = 100, std::uint8_t attr = kArchive) {
    // By default the entry is dated today at time 0, holds 100 bytes and has only the archive bit.
    // Its access date is copied from the write date, so a case names only what it tests.
    DirEntry e;
    e.name = name;
    e.date = date;
    e.time = time;
    e.size = size;
    e.attr = attr;
    e.access_date = date;
    return e;
}

struct Case {
    const char* what;
    std::function<void(CopyOptions&)> set;
    DirEntry entry;
    // An empty reason expects selection; any other reason expects rejection with exactly that
    // word. The pattern is the source pattern that /O with an empty list omits.
    const char* reason;  // "" = selected
    const char* pattern = "*.*";
};

class Selection : public testing_tree::SelectTree {
  protected:
    void SetUp() override {
        SelectTree::SetUp();
        // The file x inside sub makes C:\OTHER\SUB a directory for the /IFA case.
        file("c/other/same.txt");
        file("c/other/sub/x");
        start();
        // The other directory's SAME.TXT: 1 March 1994, 10:00:00.
        auto opened = dos().open("C:\\OTHER\\SAME.TXT", platform::OpenMode::kReadWrite);
        ASSERT_TRUE(opened.ok());
        // SAME.TXT's stamp is set through an opened handle and closed at once, before any case
        // runs.
        ASSERT_TRUE((*opened)->set_date_time(dos_date(1994, 3, 1), dos_time(10, 0, 0)).ok());
        ASSERT_TRUE((*opened)->close().ok());
    }

    // Runs one case on fresh options; returns the result and the reason.
    SelectResult run(const Case& c, std::string& reason) {
        // Options start from defaults for each case. batch is on, and the interruption test shows
        // batch never asks for a key.
        options_ = CopyOptions{};
        options_.display_mode = DisplayMode::kPlain;
        options_.batch = true;
        if (c.set) c.set(options_);
        // A new Selector for each case, so a first-file wait or other Selector state cannot leak
        // between cases.
        Selector selector(dos(), console_, keys_, options_, totals_);
        reason.clear();
        return selector.select_file(c.entry, c.pattern, reason);
    }

    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " / " + c.entry.name);
            std::string reason;
            const SelectResult result = run(c, reason);
            // *c.reason is false only for the empty string, which expects selection.
            EXPECT_EQ(result, *c.reason ? kRejected : kSelected);
            EXPECT_EQ(reason, c.reason);
        }
    }

    RunTotals totals_;
};

TEST_F(Selection, NameAndAttributeTests) {
    check({
        {"no switches", {}, entry_of("A.TXT", kToday, 0, 100, 0), ""},
        {"/4", [](CopyOptions& o) { o.descriptions = true; }, entry_of("DESCRIPT.ION"),
         "DESCRIPT.ION/4DOS skipped"},
        {"without /4", {}, entry_of("DESCRIPT.ION"), ""},
        {"hidden", {}, entry_of("H.TXT", kToday, 0, 100, kHidden), "Hid/Sys"},
        {"system", {}, entry_of("S.SYS", kToday, 0, 100, kSystem), "Hid/Sys"},
        {"hidden with /SF", [](CopyOptions& o) { o.sys_hidden = true; },
         entry_of("H.TXT", kToday, 0, 100, kHidden), ""},
        {"hidden comes before the later tests",
         [](CopyOptions& o) {
             // Each of these would reject on its own: the entry lacks the archive bit, 100 bytes
             // is over 1, and today is not before 1 January 1990. Yet the reason is Hid/Sys.
             o.archive_only = true;
             size_value(o, "1");
             dates(o, {"D:(1JAN90"});
         },
         entry_of("H.TXT", kToday, 0, 100, kHidden), "Hid/Sys"},
        {"/A, archive bit clear", [](CopyOptions& o) { o.archive_only = true; },
         entry_of("A.TXT", kToday, 0, 100, 0), "Not updated"},
        {"/A, archive bit set", [](CopyOptions& o) { o.archive_only = true; }, entry_of("A.TXT"),
         ""},
        {"/NA, archive bit set", [](CopyOptions& o) { o.skip_archived = true; }, entry_of("A.TXT"),
         "Was updated"},
        {"/NA, archive bit clear", [](CopyOptions& o) { o.skip_archived = true; },
         entry_of("A.TXT", kToday, 0, 100, 0), ""},
    });
}

TEST_F(Selection, OmitList) {
    // With an empty list, bare /O omits files matching the source pattern, here *.BAK.
    const auto omit_source = [](CopyOptions& o) { o.omit_on = true; };
    const auto omit_list = [](CopyOptions& o) {
        o.omit_on = true;
        // A file is omitted when any list pattern matches its name.
        o.omit_list = {"*.TMP", "X*.*"};
    };
    check({
        {"/O, empty list: the source pattern is omitted", omit_source, entry_of("A.BAK"), "Omitted",
         "*.BAK"},
        {"/O, empty list: other files pass", omit_source, entry_of("A.TXT"), "", "*.BAK"},
        {"/O: first pattern", omit_list, entry_of("A.TMP"), "Omitted"},
        {"/O: second pattern", omit_list, entry_of("XY.DOC"), "Omitted"},
        {"/O: no pattern matches", omit_list, entry_of("A.DOC"), ""},
    });
}

// A plain number is an upper bound that includes itself. ")" takes only larger sizes, and "("
// rejects larger ones. "=10000" rejects 10000 as Too Small and takes 10001. In both -1 cases, 0
// counts as larger than -1.
TEST_F(Selection, Sizes) {
    // 5 << 30 is 5368709120 bytes.
    const std::uint64_t five_gib = 5ull << 30;
    check({
        {"/SZ:)10000 at 10000", [](CopyOptions& o) { size_value(o, ")10000"); },
         entry_of("A", kToday, 0, 10000), "Too Small"},
        {"/SZ:)10000 at 10001", [](CopyOptions& o) { size_value(o, ")10000"); },
         entry_of("A", kToday, 0, 10001), ""},
        {"/SZ:10000 at 10000", [](CopyOptions& o) { size_value(o, "10000"); },
         entry_of("A", kToday, 0, 10000), ""},
        {"/SZ:10000 at 10001", [](CopyOptions& o) { size_value(o, "10000"); },
         entry_of("A", kToday, 0, 10001), "Too Large"},
        {"/SZ:(10000 at 10001", [](CopyOptions& o) { size_value(o, "(10000"); },
         entry_of("A", kToday, 0, 10001), "Too Large"},
        {"/SZ:=10000 at 10000", [](CopyOptions& o) { size_value(o, "=10000"); },
         entry_of("A", kToday, 0, 10000), "Too Small"},
        {"/SZ:=10000 at 10001", [](CopyOptions& o) { size_value(o, "=10000"); },
         entry_of("A", kToday, 0, 10001), ""},
        // Sizes past 4 GiB are not wrapped into 32 bits.
        {"/SZ:100 at 5 GiB", [](CopyOptions& o) { size_value(o, "100"); },
         entry_of("BIG", kToday, 0, five_gib), "Too Large"},
        {"/SZ:)100 at 5 GiB", [](CopyOptions& o) { size_value(o, ")100"); },
         entry_of("BIG", kToday, 0, five_gib), ""},
        {"/SZ:)100 at 4 GiB + 50", [](CopyOptions& o) { size_value(o, ")100"); },
         entry_of("BIG", kToday, 0, (4ull << 30) + 50), ""},
        {"/SZ:2147483647 at 3 GiB", [](CopyOptions& o) { size_value(o, "2147483647"); },
         entry_of("BIG", kToday, 0, 3ull << 30), "Too Large"},
        {"/SZ:-1 at 0", [](CopyOptions& o) { size_value(o, "-1"); }, entry_of("A", kToday, 0, 0),
         "Too Large"},
        {"/SZ:)-1 at 0", [](CopyOptions& o) { size_value(o, ")-1"); }, entry_of("A", kToday, 0, 0),
         ""},
    });
}

TEST_F(Selection, Dates) {
    // 31 December 1993 is ten days before kToday.
    const std::uint16_t ten_days_ago = dos_date(1993, 12, 31);
    const auto in_1994 = [](CopyOptions& o) { dates(o, {"D:)1JAN94", "D:(1JAN95"}); };
    const auto in_1994_or = [](CopyOptions& o) {
        dates(o, {"D:)1JAN94", "D:(1JAN95"});
        o.date_or = true;
    };
    // "(5" keeps only files dated before 5 January 1994, that day excluded. A plain 5 keeps the
    // last five days. ")" on a date excludes the day itself, so 1 January 1994 fails ")1JAN94".
    // With /DO one passing slot is enough.
    check({
        {"/D:(5 today", [](CopyOptions& o) { dates(o, {"D:(5"}); }, entry_of("A", kToday),
         "Too New"},
        {"/D:(5 ten days ago", [](CopyOptions& o) { dates(o, {"D:(5"}); },
         entry_of("A", ten_days_ago), ""},
        {"/D:(5 on the day", [](CopyOptions& o) { dates(o, {"D:(5"}); },
         entry_of("A", dos_date(1994, 1, 5)), "Too New"},
        {"/D:5 today", [](CopyOptions& o) { dates(o, {"D:5"}); }, entry_of("A", kToday), ""},
        {"/D:5 ten days ago", [](CopyOptions& o) { dates(o, {"D:5"}); },
         entry_of("A", ten_days_ago), "Too Old"},
        {"/D:)5 ten days ago", [](CopyOptions& o) { dates(o, {"D:)5"}); },
         entry_of("A", ten_days_ago), "Too Old"},
        {"1994 only: mid 1994", in_1994, entry_of("A", dos_date(1994, 6, 15)), ""},
        {"1994 only: 1 Jan 1994 itself", in_1994, entry_of("A", dos_date(1994, 1, 1)), "Too Old"},
        {"1994 only: 1993", in_1994, entry_of("A", dos_date(1993, 6, 1)), "Too Old"},
        {"1994 only: 1995", in_1994, entry_of("A", dos_date(1995, 6, 1)), "Too New"},
        {"with /DO: 1993", in_1994_or, entry_of("A", dos_date(1993, 6, 1)), ""},
        {"with /DO: 1995", in_1994_or, entry_of("A", dos_date(1995, 6, 1)), ""},
        {"with /DO: mid 1994", in_1994_or, entry_of("A", dos_date(1994, 6, 15)), ""},
        {"with /DO, both slots fail",
         [](CopyOptions& o) {
             // Both slots fail for mid 1993. The expected word is Too New, the one "(1JAN90" alone
             // gives.
             dates(o, {"D:(1JAN90", "D:)1JAN95"});
             o.date_or = true;
         },
         entry_of("A", dos_date(1993, 6, 1)), "Too New"},
        {"/D:=1JAN94 that day", [](CopyOptions& o) { dates(o, {"D:=1JAN94"}); },
         entry_of("A", dos_date(1994, 1, 1)), ""},
        {"/D:=1JAN94 the next day", [](CopyOptions& o) { dates(o, {"D:=1JAN94"}); },
         entry_of("A", dos_date(1994, 1, 2)), "Wrong Date"},
        {"/D:=0 today only", [](CopyOptions& o) { dates(o, {"D:=0"}); }, entry_of("A", kToday), ""},
        {"/D:=1JAN94 /D:=2JAN94 /DO",
         [](CopyOptions& o) {
             // Two equal-date slots with /DO accept either day.
             dates(o, {"D:=1JAN94", "D:=2JAN94"});
             o.date_or = true;
         },
         entry_of("A", dos_date(1994, 1, 1)), ""},
        // Dates of 2044 and later have the top bit set: still later, never
        // earlier.
        {"/D:(1JAN95 in 2050", [](CopyOptions& o) { dates(o, {"D:(1JAN95"}); },
         entry_of("A", dos_date(2050, 1, 1)), "Too New"},
    });
}

TEST_F(Selection, LastAccess) {
    // Written in 1993 but read today. The access tests must use the access date, as the /LD:=0
    // case passing shows.
    DirEntry host_file = entry_of("A.TXT", dos_date(1993, 1, 1));
    host_file.access_date = kToday;
    host_file.access_program = "";
    DirEntry tracked = host_file;
    tracked.access_program = "WP";
    check({
        {"/LD:(5", [](CopyOptions& o) { access_dates(o, {"D:(5"}); }, host_file, "Recent Access"},
        {"/LD:=0 ignores the write date", [](CopyOptions& o) { access_dates(o, {"D:=0"}); },
         host_file, ""},
        {"/LD:)1JAN95 /LD:=2JAN94 /LDO: the last slot's word",
         [](CopyOptions& o) {
             // "=2JAN94" alone gives Wrong Date, as the next case shows. The combined case expects
             // Old Access, the word ")1JAN95" alone gives.
             access_dates(o, {"D:)1JAN95", "D:=2JAN94"});
             o.access_or = true;
         },
         host_file, "Old Access"},
        {"/LD:=2JAN94", [](CopyOptions& o) { access_dates(o, {"D:=2JAN94"}); }, host_file,
         "Wrong Date"},
        {"/LD:)1JAN95", [](CopyOptions& o) { access_dates(o, {"D:)1JAN95"}); }, host_file,
         "Old Access"},
        {"/LD:(5 with /IZ",
         [](CopyOptions& o) {
             access_dates(o, {"D:(5"});
             // With /IZ the access-date test is not applied, and the entry passes.
             o.in_zips = true;
         },
         host_file, ""},
        {"/LP:WP, blank program", [](CopyOptions& o) { o.access_program = "WP"; }, host_file,
         "Last program"},
        {"/LP:-WP, blank program", [](CopyOptions& o) { o.access_program = "-WP"; }, host_file, ""},
        {"/LP:WP, program WP", [](CopyOptions& o) { o.access_program = "WP"; }, tracked, ""},
        {"/LP:W*, program WP", [](CopyOptions& o) { o.access_program = "W*"; }, tracked, ""},
        {"/LP:-WP, program WP", [](CopyOptions& o) { o.access_program = "-WP"; }, tracked,
         "Last program"},
        {"/LP:WP with /IZ",
         [](CopyOptions& o) {
             // /LP is not applied under /IZ either, though the blank program fails /LP:WP
             // otherwise. A leading - inverts the program test, and * matches as a wildcard.
             o.access_program = "WP";
             o.in_zips = true;
         },
         host_file, ""},
    });
}

TEST_F(Selection, Times) {
    // 12:21P is 12:21 in the afternoon. "(" keeps only times before 12:21:00. ")" rejects any
    // second inside 12:21, so 12:21:58 is Too Old. "=" takes any second of that minute. 0:21 fails
    // "=", so P selects the afternoon hour.
    const auto before = [](CopyOptions& o) { time_value(o, "T:(12:21P"); };
    const auto after = [](CopyOptions& o) { time_value(o, "T:)12:21P"); };
    const auto equal = [](CopyOptions& o) { time_value(o, "T:=12:21P"); };
    check({
        {"/T:(12:21p at 12:21:00", before, entry_of("A", kToday, dos_time(12, 21, 0)), "Too New"},
        {"/T:(12:21p at 12:20:58", before, entry_of("A", kToday, dos_time(12, 20, 58)), ""},
        {"/T:)12:21p at 12:21:58", after, entry_of("A", kToday, dos_time(12, 21, 58)), "Too Old"},
        {"/T:)12:21p at 12:22:00", after, entry_of("A", kToday, dos_time(12, 22, 0)), ""},
        {"/T:=12:21p at 12:21:44", equal, entry_of("A", kToday, dos_time(12, 21, 44)), ""},
        {"/T:=12:21p at 12:22:00", equal, entry_of("A", kToday, dos_time(12, 22, 0)), "Wrong Time"},
        {"/T:=12:21p at 0:21:00", equal, entry_of("A", kToday, dos_time(0, 21, 0)), "Wrong Time"},
    });
}

TEST_F(Selection, PresenceInAnotherDirectory) {
    // SAME.TXT's stamp in C:\OTHER as set in SetUp: 1 March 1994, 10:00:00.
    const std::uint16_t day = dos_date(1994, 3, 1);
    const auto present = [](CopyOptions& o) {
        o.if_mode = IfMode::kOnlyIfPresent;
        // The path is given without a trailing backslash here and with one below; both forms must
        // work.
        o.if_path = "C:\\OTHER";
    };
    const auto absent = [](CopyOptions& o) {
        o.if_mode = IfMode::kOnlyIfAbsent;
        o.if_path = "C:\\OTHER\\";
    };
    const auto absent_or_newer = [](CopyOptions& o) {
        o.if_mode = IfMode::kOnlyIfAbsent;
        o.if_path = "C:\\OTHER";
        // With update, a file present under C:\OTHER is still taken when it is newer. The date is
        // compared first, then the time, and an equal stamp is a Dupe.
        o.update = true;
    };
    check({
        {"/IFP: present", present, entry_of("SAME.TXT"), ""},
        {"/IFP: absent", present, entry_of("NEW.TXT"), "Absent /IFP"},
        {"/IFA: present", absent, entry_of("SAME.TXT"), "Found/IFA"},
        {"/IFA: a directory of that name counts", absent, entry_of("SUB"), "Found/IFA"},
        {"/IFA: absent", absent, entry_of("NEW.TXT"), ""},
        {"/IFA: /U older date", absent_or_newer, entry_of("SAME.TXT", dos_date(1994, 2, 28)),
         "Older /IFA"},
        {"/IFA: /U same date, older time", absent_or_newer,
         entry_of("SAME.TXT", day, dos_time(9, 59, 58)), "Older /IFA"},
        {"/IFA: /U same date and time", absent_or_newer,
         entry_of("SAME.TXT", day, dos_time(10, 0, 0)), "Dupe /IFA"},
        {"/IFA: /U same date, newer time", absent_or_newer,
         entry_of("SAME.TXT", day, dos_time(10, 0, 2)), ""},
        {"/IFA: /U newer date, older time", absent_or_newer,
         entry_of("SAME.TXT", dos_date(1994, 3, 2), 0), ""},
        {"/IFA: /U absent", absent_or_newer, entry_of("NEW.TXT"), ""},
    });
}

TEST_F(Selection, FirstFileWaitEndsAtItsName) {
    // One Selector is kept across the steps, since the first-file wait is state carried from call
    // to call.
    options_ = CopyOptions{};
    options_.batch = true;
    options_.first_file = "REPORT.TXT";
    options_.first_file_given = true;
    Selector selector(dos(), console_, keys_, options_, totals_);
    struct Step {
        const char* name;
        const char* reason;
    };
    // Files are rejected until the named one comes. That one and every later file pass, whatever
    // their names.
    const Step steps[] = {
        {"A.TXT", "Before BEGFILE"},
        {"ZZ.TXT", "Before BEGFILE"},
        {"REPORT.TXT", ""},
        {"A.TXT", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        std::string reason;
        EXPECT_EQ(selector.select_file(entry_of(s.name), "*.*", reason),
                  *s.reason ? kRejected : kSelected);
        EXPECT_EQ(reason, s.reason);
    }
    EXPECT_FALSE(selector.waiting_for_first_file());
}

TEST_F(Selection, SplitPartsAlreadyProcessed) {
    options_ = CopyOptions{};
    options_.batch = true;
    // sys_hidden is off, so the hidden part would be rejected as Hid/Sys if the split check did
    // not come first.
    options_.sys_hidden = false;
    totals_.files_found = 5;
    Selector selector(dos(), console_, keys_, options_, totals_);
    // BIG.002 counts as already processed. Its rejection takes one off files_found, from 5 to 4,
    // while the selected BIG.003 leaves the count alone.
    selector.hooks.split_processed = [](const std::string& name) { return name == "BIG.002"; };
    std::string reason;
    // Before every other test, a hidden part included.
    EXPECT_EQ(selector.select_file(entry_of("BIG.002", kToday, 0, 100, kHidden), "*.*", reason),
              kRejected);
    EXPECT_EQ(reason, "Processed as split");
    EXPECT_EQ(totals_.files_found, 4);
    reason.clear();
    EXPECT_EQ(selector.select_file(entry_of("BIG.003"), "*.*", reason), kSelected);
    EXPECT_EQ(totals_.files_found, 4);
}

TEST_F(Selection, InterruptionPrompt) {
    struct Case {
        const char* what;
        bool batch;
        KeyMode key_mode;
        int key;
        SelectResult expected;
        int prompts;
    };
    // Only an interactive run with normal key handling asks. Esc then returns kSelectEsc and any
    // other key selects the file.
    const Case cases[] = {
        {"Esc ends the run", false, KeyMode::kNormal, kKeyEsc, kSelectEsc, 1},
        {"another key goes on", false, KeyMode::kNormal, 'x', kSelected, 1},
        {"/BA never asks", true, KeyMode::kNormal, kKeyEsc, kSelected, 0},
        {"/IK never asks", false, KeyMode::kIgnore, kKeyEsc, kSelected, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options_ = CopyOptions{};
        options_.display_mode = DisplayMode::kPlain;
        options_.batch = c.batch;
        options_.key_mode = c.key_mode;
        // Omitted comes before the prompt, Not updated after it.
        options_.omit_on = true;
        options_.omit_list = {"*.TMP"};
        Selector selector(dos(), console_, keys_, options_, totals_);
        int asked = 0;
        // key_waiting always says a key is ready, so the prompt shows whenever select_file checks
        // for one.
        selector.hooks.key_waiting = [] { return true; };
        selector.hooks.wait_key = [&] {
            ++asked;
            return c.key;
        };
        std::string reason;
        ::testing::internal::CaptureStdout();
        // A.TMP is omitted before the prompt check, so it never asks.
        EXPECT_EQ(selector.select_file(entry_of("A.TMP"), "*.*", reason), kRejected);
        EXPECT_EQ(asked, 0);
        // reason = "" clears the reason and passes the same string in.
        const SelectResult result = selector.select_file(entry_of("A.TXT"), "*.*", reason = "");
        const std::string shown = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(asked, c.prompts);
        EXPECT_EQ(reason, "");
        // The prompt text is shown exactly once when asked, and nothing is shown otherwise.
        EXPECT_EQ(shown, c.prompts == 0 ? ""
                                        : "  Press <ESC> to exit, <F3> to enter DOS cmd. any "
                                          "other key to continue.\n");
    }
}

}  // namespace
}  // namespace zefra
