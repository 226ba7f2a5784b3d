/*
 * Checks how exclusion specifications are split, and how an exclude file is found, loaded once and
 * applied. Tests map host folders to drives C and D and write the file. They then build an
 * ExcludeFile whose hooks record screen clears and exit codes instead of acting on them, so
 * failures can be inspected. The first exclude_test call loads the file. Later calls only match
 * paths against the loaded entries, giving kKeep, kLeaveOut or kRestOfDirectory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "select/exclude.h"
#include "select_fixture.h"

namespace zefra {
namespace {

// ---------------------------------------------------------------------------
// Splitting a specification

struct SplitCase {
    const char* spec;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    bool wildcards;
};

// The extension starts at the last dot, so "A.B.C" splits into "A.B" and ".C". A trailing ".."
// stays part of the directory, and an empty spec gives only empty parts.
TEST(ExcludeSplit, PartsOfASpecification) {
    const SplitCase cases[] = {
        {"*.BAK", "", "", "*", ".BAK", true},
        {"\\TEMP\\", "", "\\TEMP\\", "", "", false},
        {"C:\\DOS\\*.COM", "C:", "\\DOS\\", "*", ".COM", true},
        {"\\OLD\\**\\*.*", "", "\\OLD\\**\\", "*", ".*", true},
        {"C:*.TMP", "C:", "", "*", ".TMP", true},
        {"C:", "C:", "", "", "", false},
        {"README", "", "", "README", "", false},
        {"A.B.C", "", "", "A.B", ".C", false},
        {"\\X\\..", "", "\\X\\..", "", "", false},
        {"", "", "", "", "", false},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.spec);
        const SpecParts parts = split_spec(c.spec);
        EXPECT_EQ(parts.drive, c.drive);
        EXPECT_EQ(parts.dir, c.dir);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.ext, c.ext);
        EXPECT_EQ(parts.wildcards, c.wildcards);
    }
}

// ---------------------------------------------------------------------------
// The file in the program's directory

class Exclude : public testing_tree::SelectTree {
  protected:
    // Maps drives C and D to host folders. The lookup cases below show that the program's
    // directory is home and that a relative name resolves in c/util.
    void SetUp() override {
        SelectTree::SetUp();
        dir("home");
        std::string error;
        const std::string drives = "C=" + host("c").string() + ";D=" + host("d").string();
        platform::HostSetup setup = platform::set_up_host(drives.c_str(), host("home").string(),
                                                          host("c/util").string(), error);
        ASSERT_EQ(error, "");
        dos_ = std::move(setup.dos);
        program_path_ = setup.program_path;
        options_.display_mode = DisplayMode::kPlain;
        options_.exclude_on = true;
        options_.exclude_file = "ZEFRA.EXC";
    }

    // Writing in binary keeps line ends, Ctrl-Z and other bytes exactly as the case gives them.
    void write_exclude(const std::string& text, const std::string& rel = "home/zefra.exc") {
        std::ofstream(host(rel), std::ios::binary) << text;
    }

    // The hooks count screen clears and record exit codes, so a fatal error comes back to the
    // test.
    ExcludeFile make(const std::string& program_path) {
        ExcludeHooks hooks;
        hooks.clear_screen = [this] { ++clears_; };
        hooks.fatal_exit = [this](int code) { exits_.push_back(code); };
        return ExcludeFile(dos(), console_, options_, program_path, hooks);
    }

    // Loads the file through the start-up probe, capturing what is printed.
    void probe(ExcludeFile& exclude) {
        ::testing::internal::CaptureStdout();
        // Any path will do here, because the first exclude_test call is what loads the file.
        exclude.exclude_test("X.X");
        shown_ = ::testing::internal::GetCapturedStdout();
    }

    std::string program_path_;
    std::vector<int> exits_;
    int clears_ = 0;
    std::string shown_;
};

struct PathCase {
    const char* path;
    ExcludeResult expected;
};

struct FileCase {
    const char* what;
    std::string text;
    std::vector<PathCase> paths;
};

TEST_F(Exclude, EntriesAgainstPaths) {
    using enum ExcludeResult;
    // "\TEMP\" matches only files directly in that directory, on any drive. "**" with "*.*" gives
    // kRestOfDirectory, but with a name pattern it judges files one by one. Once a SEL line
    // exists, unselected paths are left out, and an exclusion wins whichever line comes first.
    // ";COMMENT", "*COMMENT" and a lone "*" are comments, so C:\XCOMMENT stays. Lines of non-text
    // bytes or 5000 characters neither fail the load nor match.
    const FileCase cases[] = {
        {"extension everywhere",
         "*.BAK\n",
         {{"C:\\A.BAK", kLeaveOut},
          {"C:\\X\\Y\\A.BAK", kLeaveOut},
          {"D:\\A.BAK", kLeaveOut},
          {"C:\\A.TXT", kKeep},
          {"C:\\A", kKeep}}},
        {"one directory, not below",
         "\\TEMP\\\n",
         {{"C:\\TEMP\\A.TXT", kLeaveOut},
          {"D:\\TEMP\\B", kLeaveOut},
          {"C:\\TEMP\\SUB\\A.TXT", kKeep},
          {"C:\\A.TXT", kKeep}}},
        {"subtree ends each directory",
         "\\TEMP\\**\\*.*\n",
         {{"C:\\TEMP\\A.TXT", kRestOfDirectory},
          {"C:\\TEMP\\S\\T\\A", kRestOfDirectory},
          {"C:\\TEMPO\\A.TXT", kKeep},
          {"C:\\A.TXT", kKeep}}},
        {"subtree with a name pattern leaves out files one by one",
         "EXC \\OLD\\**\\*.BAK\n",
         {{"C:\\OLD\\A.BAK", kLeaveOut},
          {"C:\\OLD\\X\\A.BAK", kLeaveOut},
          {"C:\\OLD\\X\\A.TXT", kKeep},
          {"C:\\A.BAK", kKeep}}},
        {"subtree at the root of every drive",
         "\\**\\*.TMP\n",
         {{"C:\\A.TMP", kLeaveOut}, {"D:\\X\\A.TMP", kLeaveOut}, {"C:\\A.TXT", kKeep}}},
        {"SEL list with an exclusion",
         "SEL *.DOC\nEXC \\OLD\\*.DOC\n",
         {{"C:\\A.DOC", kKeep},
          {"C:\\OLD\\A.DOC", kLeaveOut},
          {"C:\\OLD\\SUB\\A.DOC", kKeep},
          {"C:\\A.TXT", kLeaveOut}}},
        {"exclusion before the SEL line still wins",
         "\\OLD\\*.DOC\nSEL *.DOC\n",
         {{"C:\\OLD\\A.DOC", kLeaveOut}, {"C:\\A.DOC", kKeep}}},
        {"SEL subtree selects instead of leaving out",
         "SEL \\DOCS\\**\\*.*\n",
         {{"C:\\DOCS\\A.TXT", kKeep}, {"C:\\DOCS\\X\\B", kKeep}, {"C:\\B.TXT", kLeaveOut}}},
        {"comments",
         ";COMMENT\n*COMMENT\n*\n*.BAK\n",
         {{"C:\\XCOMMENT", kKeep}, {"C:\\A.BAK", kLeaveOut}, {"C:\\A.TXT", kKeep}}},
        {"drive only in the entry",
         "C:*.TMP\n",
         {{"C:\\A.TMP", kLeaveOut}, {"C:\\X\\A.TMP", kLeaveOut}, {"D:\\A.TMP", kKeep}}},
        {"drive and directory",
         "C:\\DOS\\*.COM\n",
         {{"C:\\DOS\\A.COM", kLeaveOut}, {"C:\\DOS\\A.EXE", kKeep}, {"D:\\DOS\\A.COM", kKeep}}},
        {"a whole drive", "D:\n", {{"D:\\X\\A.TXT", kLeaveOut}, {"C:\\A.TXT", kKeep}}},
        {"a plain name must equal name and extension",
         "README\n",
         {{"C:\\README", kLeaveOut}, {"C:\\X\\README", kLeaveOut}, {"C:\\README.TXT", kKeep}}},
        {"lower case in the file and in the path",
         "sel *.doc\nexc \\old\\*.*\n",
         {{"c:\\a.doc", kKeep}, {"C:\\OLD\\A.DOC", kLeaveOut}, {"c:\\b.txt", kLeaveOut}}},
        {"CR LF line ends",
         "*.BAK\r\n*.TMP\r\n",
         {{"C:\\A.TMP", kLeaveOut}, {"C:\\A.BAK", kLeaveOut}, {"C:\\A.TXT", kKeep}}},
        {"no final line end and blanks around the entry",
         "SEL   *.DOC  \n  *.BAK",
         {{"C:\\A.DOC", kKeep}, {"C:\\A.BAK", kLeaveOut}, {"C:\\A.TXT", kLeaveOut}}},
        {"Ctrl-Z ends the text",
         "*.BAK\n\x1A*.TXT\n",
         {{"C:\\A.BAK", kLeaveOut}, {"C:\\A.TXT", kKeep}}},
        {"only blank lines: nothing is left out", "\n\n\n", {{"C:\\A.BAK", kKeep}}},
        {"bytes that are no text",
         std::string("\x01\x02\xFE\n*.BAK\n", 10),
         {{"C:\\A.BAK", kLeaveOut}, {"C:\\A.TXT", kKeep}}},
        {"a very long line is read in pieces",
         std::string(5000, 'Q') + "\n*.BAK\n",
         {{"C:\\A.BAK", kLeaveOut}, {"C:\\A.TXT", kKeep}}},
    };
    // Each case gets a fresh file and a fresh ExcludeFile, since a loaded file is never read
    // again.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_exclude(c.text);
        ExcludeFile exclude = make(program_path_);
        probe(exclude);
        ASSERT_TRUE(exclude.loaded());
        EXPECT_EQ(shown_, "");
        for (const PathCase& p : c.paths) {
            EXPECT_EQ(exclude.exclude_test(p.path), p.expected) << p.path;
        }
        EXPECT_TRUE(exits_.empty());
    }
}

TEST_F(Exclude, SelLinesAreRecorded) {
    write_exclude("; list\nSEL *.DOC\n*.BAK\n");
    ExcludeFile exclude = make(program_path_);
    probe(exclude);
    // The comment line is not an entry: the SEL line and *.BAK make two.
    EXPECT_TRUE(exclude.has_select_lines());
    EXPECT_EQ(exclude.entry_count(), 2u);
}

TEST_F(Exclude, LoadedOnceAndNeverReread) {
    write_exclude("*.BAK\n");
    ExcludeFile exclude = make(program_path_);
    probe(exclude);
    // Rewriting the file after the first load does not change the results.
    write_exclude("*.TXT\n");
    EXPECT_EQ(exclude.exclude_test("C:\\A.BAK"), ExcludeResult::kLeaveOut);
    EXPECT_EQ(exclude.exclude_test("C:\\A.TXT"), ExcludeResult::kKeep);
}

TEST_F(Exclude, WithoutExKeepsEverythingAndReadsNothing) {
    options_.exclude_on = false;
    ExcludeFile exclude = make(program_path_);
    probe(exclude);
    EXPECT_EQ(exclude.exclude_test("C:\\A.BAK"), ExcludeResult::kKeep);
    // Without exclude_on the file is never read, so nothing is loaded, printed or fatal.
    EXPECT_FALSE(exclude.loaded());
    EXPECT_TRUE(exits_.empty());
    EXPECT_EQ(shown_, "");
}

struct FatalCase {
    const char* what;
    std::string text;  // nullptr-like: "<none>" means no file at all
    int code;
    std::string message;  // with %s for the file's path
};

// Line numbers in the messages skip empty lines but count comment lines and lines of blanks. In
// "\n;note\n\n*.BAK\nSEL \n" the SEL line is the third one counted. A file of only line ends
// loads, while an empty file exits with 16. A missing file gives 8 and a bad specification gives
// 17.
TEST_F(Exclude, FatalErrorsPrintTheirMessageAndExit) {
    const FatalCase cases[] = {
        {"no file", "<none>", 8, "Exclude file %s not found on disk.  Processing terminated\n"},
        {"empty file", "", 16, "QEXCL - exclude file empty or insufficient memory\n"},
        {"SEL without a specification", "\n;note\n\n*.BAK\nSEL \n", 17,
         "QEXCL -- Exclude file %s specification error on line 3\n"
         "QEXCL -- Line 3 = (SEL )\n"},
        {"a line of blanks", "*.BAK\n   \n", 17,
         "QEXCL -- Exclude file %s specification error on line 2\n"
         "QEXCL -- Line 2 = (   )\n"},
        {"a NUL starts the line", std::string("\0\x01*.BAK\n", 8), 17,
         "QEXCL -- Exclude file %s specification error on line 1\n"
         "QEXCL -- Line 1 = ()\n"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed first, so the no-file case finds none and every other case starts
        // from its own text.
        std::filesystem::remove(host("home/zefra.exc"));
        if (c.text != "<none>") write_exclude(c.text);
        exits_.clear();
        clears_ = 0;
        ExcludeFile exclude = make(program_path_);
        probe(exclude);
        // Each failure clears the screen once and calls the exit hook once with its code.
        EXPECT_EQ(exits_, std::vector<int>{c.code});
        EXPECT_EQ(clears_, 1);
        const std::string path = exclude.file_path();
        std::string expected = c.message;
        if (const auto at = expected.find("%s"); at != std::string::npos) {
            expected.replace(at, 2, path);
        }
        EXPECT_EQ(shown_, expected);
        // Nothing is left out after a failed load, and it is not retried.
        EXPECT_EQ(exclude.exclude_test("C:\\A.BAK"), ExcludeResult::kKeep);
        EXPECT_EQ(exits_.size(), 1u);
    }
}

// A bare name joins the program's directory, and a name with drive and directory is used
// unchanged. The host files are named in lower case while the names asked for are upper case.
TEST_F(Exclude, WhereTheFileIsLookedFor) {
    file("c/util/local.exc", "*.BAK\n");
    file("d/lists/other.exc", "*.TMP\n");
    write_exclude("*.DOC\n", "home/mine.exc");
    struct Case {
        const char* name;
        std::string program_path;
        std::string expected_path;
        const char* left_out;
    };
    // The program's directory is everything up to and including the last backslash of its path.
    const std::string home_dir = program_path_.substr(0, program_path_.rfind('\\') + 1);
    const Case cases[] = {
        {"MINE.EXC", program_path_, home_dir + "MINE.EXC", "C:\\A.DOC"},
        // A program path without "D:\" leaves the name relative to the
        // current directory.
        {"LOCAL.EXC", "ZEFRA.EXE", "LOCAL.EXC", "C:\\A.BAK"},
        {"D:\\LISTS\\OTHER.EXC", program_path_, "D:\\LISTS\\OTHER.EXC", "C:\\A.TMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options_.exclude_file = c.name;
        ExcludeFile exclude = make(c.program_path);
        EXPECT_EQ(exclude.file_path(), c.expected_path);
        probe(exclude);
        EXPECT_TRUE(exclude.loaded());
        EXPECT_EQ(exclude.exclude_test(c.left_out), ExcludeResult::kLeaveOut);
    }
    EXPECT_TRUE(exits_.empty());
}

}  // namespace
}  // namespace zefra
