/*
 * Tests for reading file lists. One part covers list_line_spec, which turns one line of a list or
 * of a saved DIR listing into a spec. The rest covers ListReader, which opens a list on the
 * temporary tree, resolves each line through SpecResolver and DriveProbe and delivers the matching
 * files one per call. The ListFile fixture builds probe, resolver and reader in that order over
 * the started platform. It replaces the reader's key wait and program end with hooks, so prompts
 * are counted and any end of the program fails the test. The reader keeps its place between calls
 * until the list is finished or restarted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "select/dos_path.h"
#include "select/drives.h"
#include "select/list_file.h"
#include "select/scan.h"
#include "select/spec.h"
#include "select_fixture.h"

namespace zefra {
namespace {

using Paths = std::vector<std::string>;

// --- Lines of a list and of a saved DIR listing ---

// An entry line as DOS 5 DIR writes it: name in columns 0-7, extension in
// 9-11, the size right-aligned up to column 21, the date at 23-30.
std::string dir_line(const char* name, const char* ext, const char* size, const char* date) {
    // The format "%-8s %-3s%10s %8s" puts the name in columns 0-7, a blank at 8, the extension at
    // 9-11 and the size at 12-21. After one blank the date fills 23-30, so for "01-15-94" the
    // dashes fall at 25 and 28. The whole line is 39 characters, well inside the 80-byte buffer.
    char line[80];
    std::snprintf(line, sizeof line, "%-8s %-3s%10s %8s   9:30a", name, ext, size, date);
    return line;
}

struct LineCase {
    std::string raw;
    std::string expected;
};

// Each raw line maps to the spec it yields, and "" means it yields none. Header, directory and
// summary lines of a listing vanish. Entry lines become NAME.EXT, with a dot even when the
// extension is blank. Typed lines lose their blanks and control bytes and are folded to upper
// case.
TEST(ListLineSpec, ListingAndTypedLines) {
    const std::vector<LineCase> cases = {
        {" Volume in drive C is ZEFRADISK", ""},
        {" Volume Serial Number is 1A2B-3C4D", ""},
        {" Directory of C:\\UTIL", ""},
        {dir_line(".", "", "<DIR>", "01-15-94"), ""},
        {dir_line("SUB", "", "<DIR>", "01-15-94"), ""},
        {"        4 file(s)       1357 bytes", ""},
        {"                     1234567 bytes free", ""},
        {"        3 File(s)   1234567 bytes free", ""},
        {dir_line("REPORT", "TXT", "1234", "01-15-94"), "REPORT.TXT"},
        {dir_line("README", "", "345", "12-31-99"), "README."},
        {dir_line("A", "B", "0", "02-03-95"), "A.B"},
        // Too short, or no dashes in the date columns: an ordinary line.
        {"REPORT   TXT      1234", "REPORTTXT1234"},
        {"c:\\doc\\*.txt", "C:\\DOC\\*.TXT"},
        {"  a . t x t \t", "A.TXT"},
        {"\x01\x02 \x7f\r", ""},
        {"", ""},
        {"\x82t\x82.doc", "\x90T\x90.DOC"},  // code page 437 letters fold too
    };
    // The cases have no names, so the raw line is streamed to show which one failed.
    for (const LineCase& c : cases) {
        EXPECT_EQ(list_line_spec(c.raw), c.expected) << "line: [" << c.raw << "]";
    }
    // These pin the layout the table relies on: the date dashes sit at columns 25 and 28. The
    // short "REPORT   TXT      1234" line lacks those marks and is read as an ordinary line.
    ASSERT_EQ(dir_line("REPORT", "TXT", "1234", "01-15-94")[25], '-');
    ASSERT_EQ(dir_line("REPORT", "TXT", "1234", "01-15-94")[28], '-');
}

// --- Reading lists on a tree ---

// C:\UTIL (current) holds A.TXT, B.TXT, C.DOC, README, S.TXT and the
// directories SUB (holding IN.TXT) and SAVE.D; C:\DOC holds X.TXT and Y.DOC.
// Lists are written to C:\LISTS.
class ListFile : public testing_tree::SelectTree {
  protected:
    void SetUp() override {
        SelectTree::SetUp();
        for (const char* f : {"c/util/a.txt", "c/util/b.txt", "c/util/c.doc", "c/util/readme",
                              "c/util/s.txt", "c/util/sub/in.txt", "c/doc/x.txt", "c/doc/y.doc"})
            file(f);
        dir("c/util/save.d");
        dir("c/lists");
        start();
        probe_ = std::make_unique<DriveProbe>(dos());
        resolver_ = std::make_unique<SpecResolver>(dos(), console_, options_, *probe_);
        reader_ = std::make_unique<ListReader>(dos(), console_, options_, *resolver_);
        // Every wait for a key is counted and answered with 13, the carriage-return code, so no
        // prompt blocks the test.
        reader_->hooks.wait_key = [this] {
            ++keys_waited_;
            return 13;
        };
        // Any call the reader makes to end the program fails the test.
        reader_->hooks.end_program = [](int code) { FAIL() << "program ended with " << code; };
    }

    // Each call rewrites the same file, so one test can read several contents in turn.
    void list(const std::string& text) { file("c/lists/list.txt", text); }

    // Opens C:\LISTS\LIST.TXT through mode 1 and reads it to its end through
    // mode 2: the files delivered, what was shown and the last result.
    Paths read_all() {
        std::string dir = "C:\\LISTS\\";
        DirEntry entry;
        entry.name = "LIST.TXT";
        Paths found;
        ::testing::internal::CaptureStdout();
        // kOpen takes the list's directory and file name. Files are drained only on kOk; on any
        // other result result_ keeps the failure and nothing is delivered.
        result_ = reader_->file_list(ListRequest::kOpen, dir, entry);
        if (result_ == ListResult::kOk) found = drain();
        shown_ = ::testing::internal::GetCapturedStdout();
        return found;
    }

    Paths drain() {
        Paths found;
        std::string dir;
        DirEntry entry;
        // The reader fills dir and entry on each kOk, so dir can start empty and each path is the
        // reader's directory plus the entry name. The loop ends at the first result other than
        // kOk, and that result stays in result_.
        while ((result_ = reader_->file_list(ListRequest::kNext, dir, entry)) == ListResult::kOk) {
            found.push_back(dir + entry.name);
            // Stops a reader that never reaches its end from looping forever.
            if (found.size() > 100) break;  // a runaway list
        }
        return found;
    }

    std::unique_ptr<DriveProbe> probe_;
    std::unique_ptr<SpecResolver> resolver_;
    std::unique_ptr<ListReader> reader_;
    ListResult result_ = ListResult::kNotUsable;
    int keys_waited_ = 0;
    std::string shown_;
};

// The listing has CR LF line ends, a header, the dot entries, a SUB directory and a summary, and
// it ends with Ctrl-Z. Only the three file entries come out. Each is echoed after CMD===> in its
// spec form, README with its trailing dot.
TEST_F(ListFile, SavedDirListingYieldsExactlyItsFiles) {
    const std::string listing =
        std::string("\r\n") +
        " Volume in drive C is ZEFRADISK\r\n"
        " Volume Serial Number is 1A2B-3C4D\r\n"
        " Directory of C:\\UTIL\r\n"
        "\r\n" +
        dir_line(".", "", "<DIR>", "01-15-94") + "\r\n" + dir_line("..", "", "<DIR>", "01-15-94") +
        "\r\n" + dir_line("SUB", "", "<DIR>", "01-15-94") + "\r\n" +
        dir_line("A", "TXT", "1", "01-15-94") + "\r\n" + dir_line("B", "TXT", "1", "01-16-94") +
        "\r\n" + dir_line("README", "", "1", "02-03-95") + "\r\n" +
        "        6 file(s)          3 bytes\r\n"
        "                     1234567 bytes free\r\n"
        "\x1a";
    list(listing);
    EXPECT_EQ(read_all(), (Paths{"C:\\UTIL\\A.TXT", "C:\\UTIL\\B.TXT", "C:\\UTIL\\README"}));
    EXPECT_EQ(result_, ListResult::kFinished);
    EXPECT_EQ(shown_, "CMD===>A.TXT\nCMD===>B.TXT\nCMD===>README.\n");
}

// Line by line, resolved from C:\UTIL: c:\doc\*.txt gives X.TXT and the blank line is skipped with
// no echo. NOSUCH.TXT gives nothing and is reported, and ..\DOC\Y.DOC gives Y.DOC. S*.* gives
// S.TXT, and ?.TXT gives A.TXT, B.TXT and S.TXT. That makes six files, with S.TXT twice, since a
// file met by two lines is delivered for each.
TEST_F(ListFile, LinesAreResolvedSearchedAndReported) {
    list(
        "c:\\doc\\*.txt\n"
        "\n"
        "NOSUCH.TXT\n"
        "..\\DOC\\Y.DOC\n"
        "S*.*\n"  // SAVE.D and SUB are directories and never delivered
        "?.TXT\n");
    Paths found = read_all();
    // The order within one line is the directory's; the lines come in turn.
    ASSERT_EQ(found.size(), 6u);
    // The first three paths come one per line, in list order. Only the last three share a line, so
    // only they are sorted.
    std::sort(found.begin() + 3, found.end());
    EXPECT_EQ(found, (Paths{"C:\\DOC\\X.TXT", "C:\\DOC\\Y.DOC", "C:\\UTIL\\S.TXT",
                            "C:\\UTIL\\A.TXT", "C:\\UTIL\\B.TXT", "C:\\UTIL\\S.TXT"}));
    EXPECT_EQ(result_, ListResult::kFinished);
    // Each non-blank line is echoed in upper case. Only the line with no match adds the "No
    // matches for" report.
    EXPECT_EQ(shown_,
              "CMD===>C:\\DOC\\*.TXT\n"
              "CMD===>NOSUCH.TXT\n"
              "  No matches for: NOSUCH.TXT\n"
              "CMD===>..\\DOC\\Y.DOC\n"
              "CMD===>S*.*\n"
              "CMD===>?.TXT\n");
    // C:'s current directory is untouched by the ".." line.
    EXPECT_EQ(*full_current_directory(dos(), 2), "C:\\UTIL");
}

// The exclude hook drops B.TXT from the *.TXT line. The explicit B.TXT line then has nothing left
// to deliver and is reported like a missing file.
TEST_F(ListFile, ExcludedFilesArePassedOver) {
    options_.exclude_on = true;
    std::vector<std::string> asked;
    reader_->hooks.exclude = [&](const std::string& path) {
        asked.push_back(path);
        return path == "C:\\UTIL\\B.TXT" ? ExcludeResult::kLeaveOut : ExcludeResult::kKeep;
    };
    list("*.TXT\nB.TXT\n");
    EXPECT_EQ(read_all(), (Paths{"C:\\UTIL\\A.TXT", "C:\\UTIL\\S.TXT"}));
    EXPECT_NE(shown_.find("  No matches for: B.TXT\n"), std::string::npos);
    // The test sees full paths, as it does in the directory scans.
    for (const std::string& path : asked) EXPECT_EQ(path.rfind("C:\\UTIL\\", 0), 0u) << path;
}

struct BadInputCase {
    const char* what;
    std::string content;
    Paths expected;
};

// Each case rewrites the list and opens it afresh. Whatever the bytes, reading must end in
// kFinished with only the well-formed names delivered.
TEST_F(ListFile, BadInputNeverBreaksTheList) {
    // The binary case gives its length, 14, so the leading NUL byte stays in the content. In the
    // long-line cases, 194 blanks plus B.TXT (199 characters) is still read, while 250 blanks plus
    // B.TXT is dropped whole. The A.TXT that follows it, with no final newline, is still read.
    const std::vector<BadInputCase> cases = {
        {"empty file", "", {}},
        {"blanks only", "  \r\n\r\n\t\n   ", {}},
        {"no final newline", "A.TXT\r\nB.TXT", {"C:\\UTIL\\A.TXT", "C:\\UTIL\\B.TXT"}},
        {"LF and CR LF mixed", "A.TXT\nB.TXT\r\n", {"C:\\UTIL\\A.TXT", "C:\\UTIL\\B.TXT"}},
        {"binary bytes",
         std::string("\0\x01"
                     "A.TXT\x02\r\n\xff\xfe\x80\n",
                     14),
         {"C:\\UTIL\\A.TXT"}},
        {"Ctrl-Z ends the list",
         "A.TXT\r\n\x1a"
         "B.TXT\r\n",
         {"C:\\UTIL\\A.TXT"}},
        {"very long line", std::string(5000, 'X') + "\nA.TXT\n", {"C:\\UTIL\\A.TXT"}},
        // The tail of an over-long line is dropped, never read as a line.
        {"tail of a long line", std::string(250, ' ') + "B.TXT\nA.TXT", {"C:\\UTIL\\A.TXT"}},
        {"line of exactly the limit", std::string(194, ' ') + "B.TXT\r\n", {"C:\\UTIL\\B.TXT"}},
    };
    for (const BadInputCase& c : cases) {
        list(c.content);
        EXPECT_EQ(read_all(), c.expected) << c.what;
        EXPECT_EQ(result_, ListResult::kFinished) << c.what;
    }
}

// A name that does not exist in C:\LISTS gives kCannotOpen, not an empty list.
TEST_F(ListFile, OpenFailsForAMissingList) {
    std::string dir = "C:\\LISTS\\";
    DirEntry entry;
    entry.name = "NONE.TXT";
    EXPECT_EQ(reader_->file_list(ListRequest::kOpen, dir, entry), ListResult::kCannotOpen);
    // Nothing is delivered from a list that never opened.
    EXPECT_EQ(reader_->file_list(ListRequest::kNext, dir, entry), ListResult::kFinished);
}

// Both a kRestart request and restart() rewind to the first line and give the same files again.
// stdout is captured only to keep the echoes out of the test output.
TEST_F(ListFile, RestartReadsTheListAgain) {
    list("A.TXT\n*.DOC\n");
    const Paths first = read_all();
    EXPECT_EQ(first, (Paths{"C:\\UTIL\\A.TXT", "C:\\UTIL\\C.DOC"}));
    std::string dir;
    DirEntry entry;
    EXPECT_EQ(reader_->file_list(ListRequest::kRestart, dir, entry), ListResult::kOk);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(drain(), first);
    ::testing::internal::GetCapturedStdout();

    // A restart in the middle of a line's matches starts from the top too.
    reader_->restart();
    ::testing::internal::CaptureStdout();
    // One file is taken first, so the reader is part way through the list when it rewinds.
    ASSERT_EQ(reader_->next(dir, entry), ListResult::kOk);
    reader_->restart();
    EXPECT_EQ(drain(), first);
    ::testing::internal::GetCapturedStdout();
}

// With subdirs on, opening shows nothing and the lines become name patterns instead of being
// searched. The entry line of the listing gives README, and the other two come from *.DOC and
// A?.TXT. The header and blank lines add none, which makes three.
TEST_F(ListFile, UnderSubdirsTheLinesArePatterns) {
    options_.subdirs = true;
    list(" Directory of C:\\UTIL\r\n" + dir_line("README", "", "1", "02-03-95") +
         "\r\n*.DOC\r\nA?.TXT\r\n\r\n");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(reader_->open("C:\\LISTS\\", "LIST.TXT"), ListResult::kOk);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(reader_->patterns().size(), 3u);
    const std::vector<std::pair<std::string, bool>> names = {
        {"README", true}, {"C.DOC", true},    {"A.TXT", true},
        {"AB.TXT", true}, {"ABC.TXT", false}, {"B.TXT", false},
    };
    // A?.TXT matches A.TXT and AB.TXT but not ABC.TXT, so ? covers at most one character. B.TXT
    // matches no pattern.
    for (const auto& [name, expected] : names) {
        EXPECT_EQ(reader_->matches(name), expected) << name;
    }
}

// Under subdirs, a drive (C:*.DOC) or a path (\DOC\*.TXT) on any line makes the whole list
// unusable, even after a good first line. The message is shown once, followed by one wait for a
// key.
TEST_F(ListFile, PathsAreRefusedUnderSubdirs) {
    options_.subdirs = true;
    const char* lines[] = {"*.TXT\nC:*.DOC\n", "*.TXT\n\\DOC\\*.TXT\n"};
    for (const char* text : lines) {
        list(text);
        // The count is reset because the wait hook keeps counting across cases.
        keys_waited_ = 0;
        read_all();
        EXPECT_EQ(result_, ListResult::kNotUsable) << text;
        EXPECT_EQ(shown_, "Drive/path is invalid in filelist when scanning multiple directories\n")
            << text;
        EXPECT_EQ(keys_waited_, 1) << text;
    }
}

// The reader wired to the scan as the run does it.
TEST_F(ListFile, TheScanDeliversTheListsFiles) {
    // The reader is opened before the scanner exists. The scanner then only pulls files from it
    // through the hooks set below.
    list("B.TXT\nC:\\DOC\\X.TXT\n");
    std::string dir = "C:\\LISTS\\";
    ASSERT_EQ(reader_->open(dir, "LIST.TXT"), ListResult::kOk);
    Scanner scanner(dos(), console_, options_);
    scanner.set_list_mode(true);
    // In list mode the scanner takes its files from list_next, not from a directory search.
    scanner.hooks.list_next = [&](std::string& d, DirEntry& e) { return reader_->next(d, e); };
    scanner.hooks.list_reset = [&] { reader_->restart(); };
    scanner.set_source_base(dir, false);
    scanner.restart();
    Paths found;
    DirEntry entry;
    ::testing::internal::CaptureStdout();
    // next_candidate rewrites dir with each file's directory, so the paths keep the directories
    // the list named. The cap of 10 stops a runaway loop.
    while (scanner.next_candidate(dir, "LIST.TXT", entry) == ScanResult::kCandidate &&
           found.size() < 10)
        found.push_back(dir + entry.name);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(found, (Paths{"C:\\UTIL\\B.TXT", "C:\\DOC\\X.TXT"}));
}

}  // namespace
}  // namespace zefra
