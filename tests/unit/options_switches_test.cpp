/*
 * Tests parse_switches, which reads a switch string into CopyOptions and reaches the outside only
 * through the callbacks in SwitchContext. A Harness records every callback call, and the dates are
 * seen with a fixed today. Each test compares the parsed options with a default CopyOptions
 * changed by hand. It also checks what was printed, shown, searched or opened, and with which code
 * end_program was called. The parser returns 0 on success and 2 on failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "options/switches.h"

namespace zefra {
namespace {

// Packs a date the same way as the parser: years since 1980 from bit 9, the month from bit 5, then
// the day. Worked example: 13 December 2026 gives (46 << 9) | (12 << 5) | 13.
std::uint16_t dos_date(int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Records everything the parser asks of the outside.
struct Harness {
    std::vector<std::string> printed;
    std::vector<std::string> shown;
    std::vector<std::string> searched;
    std::vector<std::string> logs;
    // Codes passed to end_program, in call order. An empty vector means the program was never
    // asked to end.
    std::vector<int> ended;
    // Counts verify_on calls, one per /V.
    int verify_calls = 0;
    // The value open_log returns. Setting it false makes /LG fail.
    bool log_opens = true;
    // The only paths path_exists reports as present. The /IFP and /IFA checks depend on these.
    std::set<std::string> existing{"C:\\DOCS", "C:\\OLD\\*.*"};

    // Each callback only records its argument. Today is fixed at 13 December 2026, so relative
    // dates such as "(5" always give the same result.
    SwitchContext context{
        .print = [this](const std::string& s) { printed.push_back(s); },
        .show_msg = [this](const std::string& s) { shown.push_back(s); },
        .path_exists =
            [this](const std::string& path) {
                searched.push_back(path);
                return existing.count(path) > 0;
            },
        .verify_on = [this] { ++verify_calls; },
        .open_log =
            [this](const std::string& path) {
                logs.push_back(path);
                return log_opens;
            },
        .end_program = [this](int code) { ended.push_back(code); },
        .program_path = "C:\\TOOLS\\ZEFRA.EXE",
        .dates = DateContext([] { return dos_date(2026, 12, 13); }),
    };

    // Takes the text by value because the parser rewrites the caller's string. The
    // DateSlashesBecomeDashesInPlace test calls parse_switches directly to see that rewrite.
    int parse(std::string text, CopyOptions& options) {
        return parse_switches(text, options, context);
    }
};

struct TableCase {
    std::string text;
    // The expect callback starts from a default CopyOptions and makes only the changes the switch
    // text should cause.
    std::function<void(CopyOptions&)> expect;  // changes from the defaults
};

// Each case must return 0 without printing, showing or ending anything, and must leave options
// equal to the expected ones. An empty expectation means the text must leave every default
// unchanged. "/X/C" shows that /C sets the move back, and "/NP/P" and "/P/NP" both end as kNever,
// so /NP wins in either order.
TEST(ParseSwitches, SwitchTable) {
    const TableCase cases[] = {
        {"", [](CopyOptions&) {}},
        {"   ", [](CopyOptions&) {}},
        {"/S/U/X",
         [](CopyOptions& o) { o.subdirs = o.update = true, o.copy_mode = CopyMode::kMove; }},
        {"/S /U/X",
         [](CopyOptions& o) { o.subdirs = o.update = true, o.copy_mode = CopyMode::kMove; }},
        {"/4", [](CopyOptions& o) { o.descriptions = true; }},
        {"/AP", [](CopyOptions& o) { o.append_mode = AppendMode::kAppend; }},
        {"/AZ", [](CopyOptions& o) { o.append_mode = AppendMode::kAppendDropCtrlZ; }},
        {"/AD/AF", [](CopyOptions& o) { o.assume_dir = o.assume_file = true; }},
        {"/A", [](CopyOptions& o) { o.archive_only = true; }},
        {"/BA", [](CopyOptions& o) { o.batch = true, o.display_mode = DisplayMode::kPlain; }},
        {"/BW/B", [](CopyOptions& o) { o.black_white = o.reset_archive = true; }},
        {"/C2", [](CopyOptions& o) { o.color_set = 2; }},
        {"/C3", [](CopyOptions& o) { o.color_set = 3; }},
        {"/X/C", [](CopyOptions&) {}},
        {"/CD:ECHO # }N",
         [](CopyOptions& o) {
             // Spaces are dropped from the command text, and /CD also switches the display to
             // plain.
             o.command_text = "ECHO#}N", o.command_on = true, o.display_mode = DisplayMode::kPlain;
         }},
        {"/CF:C:\\CMDS.BAT",
         [](CopyOptions& o) { o.command_file = "C:\\CMDS.BAT", o.command_file_on = true; }},
        {"/DD/DZ/D-/DO",
         [](CopyOptions& o) { o.date_differs = o.zip_debug = o.erase_target = o.date_or = true; }},
        {"/DY", [](CopyOptions& o) { o.sync = true; }},
        {"/D2", [](CopyOptions& o) { o.erase_later_disks = o.erase_target = true; }},
        {"/DCA",
         [](CopyOptions& o) {
             // /DCA adds copying of empty directories to the /DC whole-path mode.
             o.dir_copy_mode = DirCopyMode::kWholePath, o.copy_empty_dirs = true;
         }},
        {"/DC", [](CopyOptions& o) { o.dir_copy_mode = DirCopyMode::kWholePath; }},
        {"/DL", [](CopyOptions& o) { o.dir_copy_mode = DirCopyMode::kLastNode; }},
        {"/DS", [](CopyOptions& o) { o.dir_copy_mode = DirCopyMode::kSubtree, o.subdirs = true; }},
        {"/DR:CDE /S",
         [](CopyOptions& o) { o.drive_list = "CDE", o.subdirs = o.drive_list_given = true; }},
        {"/DR", [](CopyOptions& o) { o.not_all_drives = 0; }},
        {"/D", [](CopyOptions&) {}},
        {"/D/Q", [](CopyOptions&) {}},
        {"/D:12/25/93",
         [](CopyOptions& o) {
             // A date with no prefix is stored as kAfter.
             o.date_count = 1, o.dates[0] = {DateKind::kAfter, dos_date(1993, 12, 25)};
         }},
        {"/D:(5/S",
         [](CopyOptions& o) {
             // "(5" means five days before the fixed today: 13 December 2026 minus 5 gives 8
             // December 2026, stored as kBefore. The "/S" after it is still read as a switch.
             o.date_count = 1, o.dates[0] = {DateKind::kBefore, dos_date(2026, 12, 8)},
             o.subdirs = true;
         }},
        {"/D:)1JAN90/D:(1JAN25",
         [](CopyOptions& o) {
             // ')' gives kAfter and '(' gives kBefore. Two-digit years 90 and 25 land in 1990 and
             // 2025 here. The date given second ends up in dates[0].
             o.date_count = 2;
             o.dates[0] = {DateKind::kBefore, dos_date(2025, 1, 1)};
             o.dates[1] = {DateKind::kAfter, dos_date(1990, 1, 1)};
         }},
        {"/LD:=0/LDO",
         [](CopyOptions& o) {
             // "=0" is kOn for today itself, and /LDO sets the OR flag for access dates.
             o.access_count = 1, o.access_dates[0] = {DateKind::kOn, dos_date(2026, 12, 13)};
             o.access_or = true;
         }},
        {"/EX", [](CopyOptions& o) { o.exclude_file = "ZEFRA.EXC", o.exclude_on = true; }},
        {"/EX:ABCDEFGH.TXT",
         [](CopyOptions& o) { o.exclude_file = "ABCDEFGH.TXT", o.exclude_on = true; }},
        {"/EX:ABCDEFGH.TXTX",
         [](CopyOptions& o) { o.exclude_file = "ABCDEFGH.TXTX", o.exclude_on = true; }},
        {"/EQ/E", [](CopyOptions& o) { o.end_quick = o.dups_only = true; }},
        {"/FA/FI/FL/FO/FQ",
         [](CopyOptions& o) {
             o.format_all = o.fill = o.format_low = o.format_off = o.quick_format = true;
         }},
        {"/F:AB C.TXT",
         [](CopyOptions& o) { o.first_file = "ABC.TXT", o.first_file_given = true; }},
        {"/IZ/IK", [](CopyOptions& o) { o.in_zips = true, o.key_mode = KeyMode::kIgnore; }},
        {"/IFP:C:\\DOCS",
         [](CopyOptions& o) { o.if_path = "C:\\DOCS", o.if_mode = IfMode::kOnlyIfPresent; }},
        {"/IFA:C:\\OLD\\*.*",
         [](CopyOptions& o) { o.if_path = "C:\\OLD\\*.*", o.if_mode = IfMode::kOnlyIfAbsent; }},
        {"/IFA:D:\\",
         [](CopyOptions& o) { o.if_path = "D:\\", o.if_mode = IfMode::kOnlyIfAbsent; }},
        {"/KD", [](CopyOptions& o) { o.key_mode = KeyMode::kEcho; }},
        {"/KX", [](CopyOptions&) {}},
        {"/K /S", [](CopyOptions& o) { o.subdirs = true; }},
        {"/K", [](CopyOptions&) {}},
        {"/LG", [](CopyOptions& o) { o.log_given = o.log_active = true; }},
        {"/LG/T", [](CopyOptions& o) { o.log_given = o.test = true; }},
        {"/LP:-ABCDEFGH", [](CopyOptions& o) { o.access_program = "-ABCDEFGH"; }},
        {"/L:Z.TXT", [](CopyOptions& o) { o.last_file = "Z.TXT", o.last_file_given = true; }},
        {"/ME", [](CopyOptions& o) { o.update = o.merge = true, o.copy_mode = CopyMode::kMove; }},
        {"/MU/MO/M", [](CopyOptions& o) { o.multi_disk_input = o.mount_more = o.more = true; }},
        {"/NA/NN/N", [](CopyOptions& o) { o.skip_archived = o.short_lines = o.new_only = true; }},
        {"/NS", [](CopyOptions& o) { o.sound = 'N'; }},
        {"/NW", [](CopyOptions& o) { o.display_mode = DisplayMode::kPlain; }},
        {"/W", [](CopyOptions& o) { o.display_mode = DisplayMode::kWindows; }},
        {"/NP/P", [](CopyOptions& o) { o.pause = PauseMode::kNever; }},
        {"/P/NP", [](CopyOptions& o) { o.pause = PauseMode::kNever; }},
        {"/P", [](CopyOptions& o) { o.pause = PauseMode::kEachFile; }},
        {"/PX", [](CopyOptions& o) { o.copy_mode = CopyMode::kAskToDelete; }},
        {"/O:*.BAK,*.EXE,TEST*.*",
         [](CopyOptions& o) {
             // The omit list is split at the commas.
             o.omit_list = {"*.BAK", "*.EXE", "TEST*.*"}, o.pattern_scan = o.omit_on = true;
         }},
        {"/O:*.BAK,,*.EXE,",
         [](CopyOptions& o) {
             // Empty entries, between commas or after the last one, are dropped.
             o.omit_list = {"*.BAK", "*.EXE"}, o.pattern_scan = o.omit_on = true;
         }},
        {"/O:X,ABCDEFGHIJKLM",
         [](CopyOptions& o) {
             o.omit_list = {"X", "ABCDEFGHIJKLM"}, o.pattern_scan = o.omit_on = true;
         }},
        {"/O:A/O:B",
         [](CopyOptions& o) { o.omit_list = {"B"}, o.pattern_scan = o.omit_on = true; }},
        {"/O", [](CopyOptions& o) { o.pattern_scan = o.omit_on = true; }},
        {"/QA:12", [](CopyOptions& o) { o.quit_after = 12; }},
        {"/QA:5X /S", [](CopyOptions& o) { o.quit_after = 5, o.subdirs = true; }},
        {"/QA:", [](CopyOptions&) {}},
        {"/RT/RO/RD/R",
         [](CopyOptions& o) {
             // /RT, /RO, /RD and /R each set their own flag, so the two-letter switches are not
             // read as /R followed by another letter.
             o.reset_target_attr = o.read_only = o.reset_date = o.replace = true;
         }},
        {"/SA/SF", [](CopyOptions& o) { o.save_dups = o.sys_hidden = true; }},
        {"/SN", [](CopyOptions& o) { o.fill = true, o.fill_order = 'N'; }},
        {"/SO", [](CopyOptions& o) { o.fill = true, o.fill_order = 'O'; }},
        {"/SHN", [](CopyOptions& o) { o.share_mode = SourceShare::kDenyAll; }},
        {"/SHR", [](CopyOptions& o) { o.share_mode = SourceShare::kDenyWrite; }},
        {"/SHA", [](CopyOptions& o) { o.share_mode = SourceShare::kDenyNone; }},
        {"/SPN", [](CopyOptions& o) { o.no_split_input = true; }},
        {"/SPL:120", [](CopyOptions& o) { o.split_mode = SplitMode::kAtLine, o.split_at = 120; }},
        {"/SP:5000/S",
         [](CopyOptions& o) {
             // /SP with a number splits at that byte offset, and the "/S" after the digits is
             // still read as a switch.
             o.split_mode = SplitMode::kAtOffset, o.split_at = 5000, o.subdirs = true;
         }},
        {"/SP", [](CopyOptions& o) { o.split_mode = SplitMode::kWhenFull; }},
        {"/SZ:)10000",
         [](CopyOptions& o) {
             // ')' selects sizes greater than the value.
             o.size_sel = true, o.size_kind = SizeKind::kGreater, o.size_value = 10000;
         }},
        {"/SZ:( 500",
         [](CopyOptions& o) {
             // '(' selects sizes less than the value, and the space before the digits is skipped.
             o.size_sel = true, o.size_kind = SizeKind::kLess, o.size_value = 500;
         }},
        {"/SS:)1000",
         [](CopyOptions& o) { o.stop_source_free = true, o.stop_source_bytes = 1000; }},
        {"/ST:=2000",
         [](CopyOptions& o) { o.stop_target_free = true, o.stop_target_bytes = 2000; }},
        {"/TF", [](CopyOptions& o) { o.test = o.test_then_ask = true; }},
        {"/TO", [](CopyOptions& o) { o.test_override = true; }},
        {"/T:(12:21P",
         [](CopyOptions& o) {
             // A time is packed as hours × 2048 + minutes × 32. Worked example: "12:21P" gives 12
             // × 2048 + 21 × 32 = 24576 + 672 = 25248.
             o.time_sel = true, o.time_kind = DateKind::kBefore, o.time_value = 12 * 2048 + 21 * 32;
         }},
        {"/T", [](CopyOptions& o) { o.test = true; }},
        {"/VL:MY DISK", [](CopyOptions& o) { o.volume_label = "MY DISK"; }},
        {"/VLXABC", [](CopyOptions& o) { o.volume_label = "ABC"; }},
        {"/VL", [](CopyOptions&) {}},
        {"/V", [](CopyOptions& o) { o.verify = true; }},
        {"/WH/WT", [](CopyOptions& o) { o.why = o.wait_disks = true; }},
    };
    // A fresh Harness and fresh options for each case keep recorded calls and parsed values from
    // carrying over between cases.
    for (const TableCase& c : cases) {
        Harness h;
        CopyOptions options;
        CopyOptions expected;
        c.expect(expected);
        EXPECT_EQ(h.parse(c.text, options), 0) << c.text;
        EXPECT_TRUE(options == expected) << c.text;
        EXPECT_TRUE(h.printed.empty() && h.shown.empty() && h.ended.empty()) << c.text;
    }
}

// Each case expects at most one printed and at most one shown message. An empty string means none.
struct FailureCase {
    std::string text;
    std::string printed;  // standard output
    std::string shown;    // show_msg
    // An ended value of -1 means end_program must not be called at all.
    int ended;            // exit code the program ended with, or -1
};

// Every case must return 2. For an unknown switch the message quotes the unread text: "/S X/U"
// gives "(X/U" after the accepted /S. "/D:5/4" is quoted as "5-4", so the slash was already turned
// into a dash. "/QA" without a colon ends the program with code 255, and "/NC" ends it with code
// 2.
TEST(ParseSwitches, Failures) {
    const std::string invalid = ") is not a valid switch parameter.\n";
    const FailureCase cases[] = {
        {"S", "(S" + invalid, "", -1},
        {"/S X/U", "(X/U" + invalid, "", -1},
        {"/G/S", "(G/S" + invalid, "", -1},
        {"/SZ", "(Z" + invalid, "", -1},
        {"/SAX", "(X" + invalid, "", -1},
        {"/SPL", "(L" + invalid, "", -1},
        {"/QX", "(X" + invalid, "", -1},
        {"/IX", "(IX" + invalid, "", -1},
        {"/K/S", "(S" + invalid, "", -1},  // /K takes the character after it, even a '/'
        {"/", "(" + invalid, "", -1},
        {"/S/", "(" + invalid, "", -1},
        {"/QA/S", "Invalid /QA parameter.  Proper usage is /QA:xx\n", "", 255},
        {"/QA", "Invalid /QA parameter.  Proper usage is /QA:xx\n", "", 255},
        {"/NC", "NETCLOSE() - Error 255 closing network bindary\n", "", 2},
        {"/EX:ABCDEFGHI", "Exclude file specification too long\n", "", -1},
        {"/EX:A.BCDEFGHIJKLM", "Exclude file specification too long\n", "", -1},
        {"/SHX", "Invalid share option specified (/SH)\n", "", -1},
        {"/SH", "Invalid share option specified (/SH)\n", "", -1},
        {"/VL:ABCDEFGHIJKLM", "", "Volume name must be limited to 12 characters\n", -1},
        {"/CD", "Invalid /CD parm.\n", "", -1},
        {"/CDX", "Invalid /CD parm.\n", "", -1},
        {"/CF", "Invalid /CF parm.\n", "", -1},
        {"/O:A\\B", "Error - /Omit parm may not specify directory names\n", "", -1},
        {"/O:ABCDEFGHIJKLM,X", "Error - File name too long in /Omit parameter\n", "", -1},
        {"/O:", "Invalid Omit filename list\n", "", -1},
        {"/O:/S", "Invalid Omit filename list\n", "", -1},
        {"/O:,,", "Invalid Omit filename list\n", "", -1},
        {"/IF", "Invalid IFx parm.  Use IFx:pathname\n", "", -1},
        {"/IFA", "Invalid IFx parm.  Use IFx:pathname\n", "", -1},
        {"/IFX:C:\\", "Invalid IFx parm.  Use IFx:pathname\n", "", -1},
        {"/IFA:C:\\MISSING", "IFx: pathname invalid or missing\n", "", -1},
        {"/F", "Invalid First parm.  Use F:filename\n", "", -1},
        {"/FX", "Invalid First parm.  Use F:filename\n", "", -1},
        {"/LP:-ABCDEFGHI", "/LP: must be 9 characters or less\n", "", -1},
        {"/L", "Invalid Last parm.  Use L:filename\n", "", -1},
        {"/LD", "Invalid Last parm.  Use L:filename\n", "", -1},
        {"/LP", "Invalid Last parm.  Use L:filename\n", "", -1},
        // The number reader prints nothing; the parser names the switch.
        {"/SZ:ABC", "(SZ:ABC) is not a valid switch parameter.\n", "", -1},
        {"/SZ:", "(SZ:) is not a valid switch parameter.\n", "", -1},
        {"/SP:99999999999999999999", "(SP:99999999999999999999) is not a valid switch parameter.\n",
         "", -1},
        // A split point of no bytes would ask for disks for ever.
        {"/SP:0", "/SP: split offset must be at least 1\n", "", -1},
        {"/SP:-5", "/SP: split offset must be at least 1\n", "", -1},
        {"/SPL:0", "/SPL: split line must be at least 2\n", "", -1},
        {"/SPL:1", "/SPL: split line must be at least 2\n", "", -1},
        {"/SPL:-3", "/SPL: split line must be at least 2\n", "", -1},
        {"/D:(5X", "Date entered ===>D:(5X<=== is not valid.\n", "", -1},
        {"/D:5/4", "Date entered ===>D:5-4<=== is not valid.\n", "", -1},
        {"/D:", "Date entered ===>D:<=== is not valid.\n", "", -1},
        {"/D:123456", "Date entered ===>D:123456<=== is not valid.\n", "", -1},
        {"/LD:13-1-95", "Date entered ===>D:13-1-95<=== is not valid.\n", "", -1},
        {"/T:9:5", "Time entered ===>T:9:5<=== is not valid.\n", "", -1},
        {"/DD/U", "", "Cannot use the /DD switch with /U or /DY\n", -1},
        {"/DY/DD", "", "Cannot use the /DD switch with /U or /DY\n", -1},
        {"/DY/IZ", "", "Cannot use the /DY switch with /IZ\n", -1},
        // Longer than the fields the rest of the program was laid out for.
        {"/F:" + std::string(30, 'A'), "/F: file name too long (at most 29 characters)\n", "", -1},
        {"/L:" + std::string(30, 'A'), "/L: file name too long (at most 29 characters)\n", "", -1},
        {"/DR:CDEFGHIJKL", "/DR: lists at most 9 drives\n", "", -1},
        {"/CD:" + std::string(80, 'A'), "/CD: command too long (at most 79 characters)\n", "", -1},
        {"/CF:" + std::string(50, 'A'), "/CF: file name too long (at most 49 characters)\n", "",
         -1},
        {"/IFA:C:\\" + std::string(52, 'A'), "IFx: pathname too long (at most 54 characters)\n", "",
         -1},
        {"/O:" + std::string(10, 'A') + "," + std::string(10, 'B') + "," + std::string(10, 'C') +
             "," + std::string(10, 'D') + "," + std::string(10, 'E') + "," + std::string(10, 'F') +
             "," + std::string(10, 'G') + "," + std::string(8, 'H'),
         "Error - /Omit parameter too long (at most 80 characters)\n", "", -1},
        {"/QA:99999999999", "/QA: number too large\n", "", -1},
    };
    for (const FailureCase& c : cases) {
        Harness h;
        CopyOptions options;
        EXPECT_EQ(h.parse(c.text, options), 2) << c.text;
        const std::vector<std::string> none;
        // When a message is expected, the recorded vector must hold exactly that one message.
        EXPECT_EQ(h.printed, c.printed.empty() ? none : std::vector<std::string>{c.printed})
            << c.text;
        EXPECT_EQ(h.shown, c.shown.empty() ? none : std::vector<std::string>{c.shown}) << c.text;
        EXPECT_EQ(h.ended, c.ended < 0 ? std::vector<int>{} : std::vector<int>{c.ended}) << c.text;
    }
}

// Each text sits exactly at its length limit and must parse with 0, while the Failures cases one
// character longer are refused.
TEST(ParseSwitches, LimitsAreInclusive) {
    const std::string cases[] = {
        "/F:" + std::string(29, 'A'),
        "/CD:" + std::string(79, 'A'),
        "/CF:" + std::string(49, 'A'),
        "/DR:CDEFGHIJK",
        "/VL:" + std::string(12, 'A'),
        // 7 names of 10 and one of 9: 79 bytes with separators, 80 with the end.
        "/O:" + std::string(10, 'A') + "," + std::string(10, 'B') + "," + std::string(10, 'C') +
            "," + std::string(10, 'D') + "," + std::string(10, 'E') + "," + std::string(10, 'F') +
            "," + std::string(10, 'G') + "," + std::string(1, 'H'),
    };
    for (const std::string& text : cases) {
        Harness h;
        CopyOptions options;
        EXPECT_EQ(h.parse(text, options), 0) << text;
    }
}

// A /QA without a colon stops the parse at once. So the /S after it is never applied, and the /DD
// with /U conflict is never shown.
TEST(ParseSwitches, QuitWithoutColonStopsAtOnce) {
    Harness h;
    CopyOptions options;
    EXPECT_EQ(h.parse("/QA/S/DD/U", options), 2);
    EXPECT_FALSE(options.subdirs);
    EXPECT_TRUE(h.shown.empty());
}

// Slashes inside date values are turned into dashes in the caller's string, while "/S" and " /4"
// after the dates are still read as switches. Worked example: "(1/2/94" is stored as kBefore 2
// January 1994.
TEST(ParseSwitches, DateSlashesBecomeDashesInPlace) {
    Harness h;
    CopyOptions options;
    std::string text = "/D:12/25/93/S/LD:(1/2/94 /4";
    EXPECT_EQ(parse_switches(text, options, h.context), 0);
    EXPECT_EQ(text, "/D:12-25-93/S/LD:(1-2-94 /4");
    EXPECT_TRUE(options.subdirs);
    EXPECT_TRUE(options.descriptions);
    EXPECT_EQ(options.access_dates[0], (DateSelection{DateKind::kBefore, dos_date(1994, 1, 2)}));
}

// access_program is emptied at the start of every parse, even when no /LP is given.
TEST(ParseSwitches, AccessProgramIsClearedAtEveryParse) {
    Harness h;
    CopyOptions options;
    options.access_program = "-OLD";
    EXPECT_EQ(h.parse("/S", options), 0);
    EXPECT_EQ(options.access_program, "");
}

TEST(ParseSwitches, IfPathSearchSkipsBareRoots) {
    Harness h;
    CopyOptions options;
    EXPECT_EQ(h.parse("/IFA:C:\\/IFP:C:\\DOCS", options), 0);
    EXPECT_EQ(h.searched, std::vector<std::string>{"C:\\DOCS"});
    EXPECT_EQ(options.if_mode, IfMode::kOnlyIfPresent);
}

// verify_on is called once for each /V while parsing, not once after it.
TEST(ParseSwitches, VerifyIsSwitchedOnWhileParsing) {
    Harness h;
    CopyOptions options;
    EXPECT_EQ(h.parse("/V/V", options), 0);
    EXPECT_EQ(h.verify_calls, 2);
}

// /LG opens the log in the program's directory. When opening fails, the parser prints the path,
// returns 2, and leaves log_given unset.
TEST(ParseSwitches, LogOpensBesideTheProgram) {
    Harness h;
    CopyOptions options;
    EXPECT_EQ(h.parse("/LG", options), 0);
    EXPECT_EQ(h.logs, std::vector<std::string>{"C:\\TOOLS\\ZEFRA.LOG"});

    Harness failing;
    failing.log_opens = false;
    CopyOptions other;
    EXPECT_EQ(failing.parse("/LG", other), 2);
    EXPECT_EQ(failing.printed,
              std::vector<std::string>{"Error creating log file C:\\TOOLS\\ZEFRA.LOG\n"});
    EXPECT_FALSE(other.log_given);
}

// log_path keeps everything up to the program path's last backslash and puts the log name after
// it. A path with no backslash, even an empty one, gives the bare log name.
TEST(LogPath, DirectoryOfTheProgram) {
    struct Case {
        std::string program;
        std::string log;
    } cases[] = {
        {"C:\\TOOLS\\ZEFRA.EXE", "C:\\TOOLS\\ZEFRA.LOG"},
        {"C:\\ZEFRA.EXE", "C:\\ZEFRA.LOG"},
        {"ZEFRA.EXE", "ZEFRA.LOG"},
        {"", "ZEFRA.LOG"},
    };
    for (const Case& c : cases) EXPECT_EQ(log_path(c.program), c.log) << c.program;
}

}  // namespace
}  // namespace zefra
