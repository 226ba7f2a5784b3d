/*
 * Tests the resolver that turns a typed source, target or pattern spec into a directory, a name
 * and a full path. The fixture tree has C:\UTIL current on C: and D:\SUB current on D:. Each
 * resolve call goes through a helper that captures stdout, so the messages shown can be compared.
 * Most tables also check that current drives and directories are unchanged afterward. A scripted
 * hook answers the directory-or-file question, while options_ switches and the target_drive_usable
 * hook steer the other branches. Free helpers for splitting, list items and spec kinds are checked
 * with their own tables.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "select/dos_path.h"
#include "select/drives.h"
#include "select/spec.h"
#include "select_fixture.h"

namespace zefra {
namespace {

// C:\UTIL (current) holds A.TXT and a long-named directory; C:\DOC holds
// X.TXT; D:\SUB is D:'s current directory; D:\FAR exists only on D:.
class Spec : public testing_tree::SelectTree {
  protected:
    void SetUp() override {
        SelectTree::SetUp();
        file("c/util/a.txt");
        dir("c/util/longdirectoryname");
        file("c/doc/x.txt");
        dir("d/sub");
        dir("d/far");
        start();
        ASSERT_TRUE(dos().change_directory("D:\\SUB").ok());
        probe_ = std::make_unique<DriveProbe>(dos());
        // The probe is built first because the resolver is handed *probe_.
        resolver_ = std::make_unique<SpecResolver>(dos(), console_, options_, *probe_);
        // Scripted answers to the directory-or-file question; Esc when none
        // are left. Every path asked about is recorded.
        resolver_->hooks.ask_dir_or_file = [this](const std::string& path) {
            asked_.push_back(path);
            if (answers_.empty()) return DirOrFile::kEsc;
            const DirOrFile answer = answers_.front();
            // Answers are consumed front first, so {kDirectory, kFile} answers the first question
            // as directory and the second as file.
            answers_.erase(answers_.begin());
            return answer;
        };
    }

    // Resolves and returns the messages shown.
    std::string resolve(int kind, const std::string& spec, ResolvedSpec& out, bool& resolved) {
        ::testing::internal::CaptureStdout();
        // Only this call's output lies between capture and retrieval, so earlier messages never
        // leak into a case.
        resolved = resolver_->resolve(kind, spec, out);
        return ::testing::internal::GetCapturedStdout();
    }

    // Drive numbers count from A: as 0, so 2 is C: and 3 is D:, as the assertions below show.
    std::string cwd(int drive) { return *full_current_directory(dos(), drive); }

    std::unique_ptr<DriveProbe> probe_;
    std::unique_ptr<SpecResolver> resolver_;
    std::vector<DirOrFile> answers_;
    std::vector<std::string> asked_;
};

// dir always ends in a backslash here, and full must equal dir followed by name.
struct ResolveCase {
    int kind;
    const char* spec;
    const char* dir;
    const char* name;
    bool is_dir;
};

TEST_F(Spec, ResolvesEveryForm) {
    const ResolveCase cases[] = {
        {kSpecSource, "C:", "C:\\UTIL\\", "*.*", false},
        {kSpecSource, "D:", "D:\\SUB\\", "*.*", false},
        {kSpecSource, "..", "C:\\", "*.*", true},
        {kSpecSource, "..\\DOC\\*.TXT", "C:\\DOC\\", "*.TXT", true},
        {kSpecSource, "D:..", "D:\\", "*.*", true},
        {kSpecSource, ".", "C:\\UTIL\\", "*.*", true},
        {kSpecSource, ".\\A.TXT", "C:\\UTIL\\", "A.TXT", true},
        {kSpecSource, "\\", "C:\\", "*.*", true},
        {kSpecSource, "C:\\", "C:\\", "*.*", true},
        {kSpecSource, "C:\\UTIL", "C:\\UTIL\\", "*.*", true},
        {kSpecSource, "C:\\UTIL\\", "C:\\UTIL\\", "*.*", true},
        {kSpecSource, "\\DOC", "C:\\DOC\\", "*.*", true},
        {kSpecSource, "A.TXT", "C:\\UTIL\\", "A.TXT", false},
        {kSpecSource, "REPORT.", "C:\\UTIL\\", "REPORT", false},
        {kSpecSource, "D:*.TXT", "D:\\SUB\\", "*.TXT", false},
        {kSpecSource, "*TEST*.*", "C:\\UTIL\\", "*TEST*.*", false},
        {kSpecSource, "C:\\DOC\\*.TXT", "C:\\DOC\\", "*.TXT", true},
        // A long host name typed in full names the directory behind its alias.
        {kSpecSource, "C:\\UTIL\\LONGDIRECTORYNAME", "C:\\UTIL\\LONGDIRECTORYNAME\\", "*.*", true},
        {kSpecTarget, "NEW.TXT", "C:\\UTIL\\", "NEW.TXT", false},
        {kSpecTarget, "C:\\NOWHERE\\NEW.TXT", "C:\\NOWHERE\\", "NEW.TXT", true},
        {kSpecPattern, "NOSUCH", "C:\\UTIL\\", "NOSUCH", false},
    };
    for (const ResolveCase& c : cases) {
        ResolvedSpec out;
        bool resolved = false;
        const std::string shown = resolve(c.kind, c.spec, out, resolved);
        EXPECT_TRUE(resolved) << c.spec << ": " << shown;
        EXPECT_EQ(out.dir, c.dir) << c.spec;
        EXPECT_EQ(out.name, c.name) << c.spec;
        EXPECT_EQ(out.full, std::string(c.dir) + c.name) << c.spec;
        EXPECT_EQ(out.is_dir, c.is_dir) << c.spec;
        // Every target in this table contains a dot or a directory, so none reaches the question.
        EXPECT_TRUE(asked_.empty()) << c.spec;
        // ".." changes a drive's directory only for the moment.
        EXPECT_EQ(cwd(2), "C:\\UTIL") << c.spec;
        EXPECT_EQ(cwd(3), "D:\\SUB") << c.spec;
        // Resolving on D: must not leave D: as the current drive.
        EXPECT_EQ(dos().current_drive(), 2) << c.spec;
    }
}

struct FailCase {
    int kind;
    const char* spec;
    const char* shown;
};

TEST_F(Spec, FailuresShowTheirMessage) {
    ASSERT_TRUE(dos().change_directory("D:\\").ok());
    const FailCase cases[] = {
        {kSpecSource, "NOSUCH", "From file or path does not exist (NOSUCH)\n"},
        {kSpecSource, "C:\\UTIL\\NOSUCH", "From file or path does not exist (C:\\UTIL\\NOSUCH)\n"},
        {kSpecSource, "Q:*.*", "Invalid drive letter identifier Q:*.* specified. DOS error 15\n"},
        {kSpecTarget, "Q:", "Invalid drive letter identifier Q:*.* specified. DOS error 15\n"},
        {kSpecSource, "D:..", "Unable to locate higher directory (..) D:.. 3\n"},
    };
    for (const FailCase& c : cases) {
        ResolvedSpec out;
        // resolved starts true so that EXPECT_FALSE proves resolve cleared it.
        bool resolved = true;
        EXPECT_EQ(resolve(c.kind, c.spec, out, resolved), c.shown) << c.spec;
        EXPECT_FALSE(resolved) << c.spec;
    }
}

// Answers in turn: file keeps the name, directory appends \*.*, and stop-asking also makes the
// path a directory and sets stop_asking().
TEST_F(Spec, UnknownTargetWithoutDotIsAskedAboutUntilStop) {
    ResolvedSpec out;
    bool resolved = false;
    answers_ = {DirOrFile::kFile};
    resolve(kSpecTarget, "NEWFILE", out, resolved);
    EXPECT_TRUE(resolved);
    EXPECT_EQ(out.full, "C:\\UTIL\\NEWFILE");
    EXPECT_FALSE(out.is_dir);

    answers_ = {DirOrFile::kDirectory};
    resolve(kSpecTarget, "NEWDIR", out, resolved);
    EXPECT_EQ(out.full, "C:\\UTIL\\NEWDIR\\*.*");
    EXPECT_TRUE(out.is_dir);

    answers_ = {DirOrFile::kStopAsking};
    resolve(kSpecTarget, "D:\\OTHER", out, resolved);
    EXPECT_EQ(out.full, "D:\\OTHER\\*.*");
    EXPECT_TRUE(resolver_->stop_asking());

    // After S nothing is asked again: every such name is a directory.
    resolve(kSpecTarget, "LATER", out, resolved);
    EXPECT_EQ(out.full, "C:\\UTIL\\LATER\\*.*");
    resolve(kSpecTarget, "D:LATER", out, resolved);
    EXPECT_EQ(out.full, "D:\\SUB\\LATER\\*.*");
    // The hook receives the spec as typed, not the resolved path, and later names are never asked
    // about.
    EXPECT_EQ(asked_, (std::vector<std::string>{"NEWFILE", "NEWDIR", "D:\\OTHER"}));
}

// answers_ is empty, so the hook returns kEsc.
TEST_F(Spec, EscAtTheQuestionEndsTheRun) {
    ResolvedSpec out;
    bool resolved = true;
    EXPECT_EQ(resolve(kSpecTarget, "NEWDIR", out, resolved),
              "Processing terminated per user request\n");
    EXPECT_FALSE(resolved);
    EXPECT_FALSE(resolver_->stop_asking());
}

TEST_F(Spec, SwitchesAnswerTheQuestion) {
    struct SwitchCase {
        const char* what;
        void (*set)(CopyOptions&);
        bool is_dir;
    };
    const SwitchCase cases[] = {
        {"/AF", [](CopyOptions& o) { o.assume_file = true; }, false},
        {"/AD", [](CopyOptions& o) { o.assume_dir = true; }, true},
        {"/AF wins over /AD",
         [](CopyOptions& o) {
             o.assume_dir = true;
             o.assume_file = true;
         },
         false},
        {"/DC wins over /AF",
         [](CopyOptions& o) {
             o.assume_file = true;
             o.dir_copy_mode = DirCopyMode::kWholePath;
         },
         true},
    };
    for (const SwitchCase& c : cases) {
        // Options are rebuilt for each case so that a switch set earlier cannot decide a later
        // case.
        options_ = CopyOptions{};
        options_.display_mode = DisplayMode::kPlain;
        c.set(options_);
        ResolvedSpec out;
        bool resolved = false;
        resolve(kSpecTarget, "NEWNAME", out, resolved);
        EXPECT_TRUE(resolved) << c.what;
        EXPECT_EQ(out.is_dir, c.is_dir) << c.what;
        EXPECT_EQ(out.name, c.is_dir ? "*.*" : "NEWNAME") << c.what;
    }
    // The switches decide every case without asking.
    EXPECT_TRUE(asked_.empty());
}

TEST_F(Spec, TargetDriveCheckRefusesTheDrive) {
    char checked = 0;
    // Refuses every drive and records the letter, which arrives upper-cased.
    resolver_->hooks.target_drive_usable = [&](char letter) {
        checked = letter;
        return false;
    };
    ResolvedSpec out;
    bool resolved = true;
    EXPECT_EQ(resolve(kSpecTarget, "D:", out, resolved),
              "ZEFRA ended. Target drive D: not usable\n");
    EXPECT_FALSE(resolved);
    EXPECT_EQ(checked, 'D');
    // Sources are never checked.
    resolve(kSpecSource, "D:", out, resolved);
    EXPECT_TRUE(resolved);
}

TEST_F(Spec, RootPathFoundOnAnotherHardDiskUnderBareDr) {
    ResolvedSpec out;
    bool resolved = true;
    resolve(kSpecSource, "\\FAR", out, resolved);
    EXPECT_FALSE(resolved);  // not on C:, and /DR not given

    // With not_all_drives at 0, the same spec is found as D:\FAR.
    options_.not_all_drives = 0;
    resolve(kSpecSource, "\\FAR", out, resolved);
    EXPECT_TRUE(resolved);
    EXPECT_EQ(out.full, "D:\\FAR\\*.*");
    EXPECT_TRUE(out.is_dir);
}

struct SplitCase {
    const char* spec;
    bool split;  // split_by_chdir succeeded
    const char* dir;
    const char* name;
};

// Unlike ResolvedSpec, dir_out has no trailing backslash. Failure comes from a missing directory,
// an over-long name or an unknown drive. In every case the current drives and directories are left
// as they were.
TEST_F(Spec, SplitByChdirTrustsOnlyExistingDirectories) {
    const SplitCase cases[] = {
        {"C:\\UTIL\\*.TXT", true, "C:\\UTIL", "*.TXT"},
        {"C:\\UTIL", true, "C:\\UTIL", "*.*"},
        {"C:\\UTIL\\", true, "C:\\UTIL", "*.*"},
        {"\\", true, "C:\\", "*.*"},
        {"", true, "C:\\UTIL", "*.*"},
        {"..", true, "C:\\", "*.*"},
        {"A.TXT", true, "C:\\UTIL", "A.TXT"},
        {"D:", true, "D:\\SUB", "*.*"},
        {"D:*.TXT", true, "D:\\SUB", "*.TXT"},
        {"D:\\", true, "D:\\", "*.*"},
        {"\\DOC\\X.TXT", true, "C:\\DOC", "X.TXT"},
        {"C:\\NOSUCH\\*.TXT", false, nullptr, nullptr},
        {"C:\\UTIL\\MUCHTOOLONG.NAME", false, nullptr, nullptr},
        {"Q:\\*.*", false, nullptr, nullptr},
    };
    for (const SplitCase& c : cases) {
        std::string dir_out, name_out;
        EXPECT_EQ(split_by_chdir(dos(), c.spec, dir_out, name_out), c.split) << c.spec;
        if (c.split) {
            EXPECT_EQ(dir_out, c.dir) << c.spec;
            EXPECT_EQ(name_out, c.name) << c.spec;
        }
        EXPECT_EQ(dos().current_drive(), 2) << c.spec;
        EXPECT_EQ(cwd(2), "C:\\UTIL") << c.spec;
        EXPECT_EQ(cwd(3), "D:\\SUB") << c.spec;
    }
}

// cut_next_spec returns true while items remain and false for the last one, which empties rest.
// take_list_marker strips a leading @ and reports it.
TEST(SourceList, CutsItemsAtCommas) {
    std::string rest = "*.TXT,@LIST.TXT,C:\\DOC\\";
    std::string item;
    EXPECT_TRUE(cut_next_spec(rest, item));
    EXPECT_EQ(item, "*.TXT");
    EXPECT_FALSE(take_list_marker(item));
    EXPECT_TRUE(cut_next_spec(rest, item));
    EXPECT_TRUE(take_list_marker(item));
    EXPECT_EQ(item, "LIST.TXT");
    EXPECT_FALSE(cut_next_spec(rest, item));
    EXPECT_EQ(item, "C:\\DOC\\");
    EXPECT_EQ(rest, "");
}

// With subdirs off, *TEST*.* and *.T*X are kSpecPattern, while *.TXT, TEST*.* and a star inside a
// directory stay kSpecSource. With subdirs on, *.TXT becomes kSpecPattern.
TEST(SourceList, ExtendedPatternsMakeKindThree) {
    struct KindCase {
        const char* item;
        bool subdirs;
        int kind;
    };
    const KindCase cases[] = {
        {"*TEST*.*", false, kSpecPattern}, {"*.TXT", false, kSpecSource},
        {"TEST*.*", false, kSpecSource},   {"C:\\*\\X", false, kSpecSource},
        {"*", false, kSpecSource},         {"*.T*X", false, kSpecPattern},
        {"A* B", false, kSpecSource},      {"*.TXT", true, kSpecPattern},
    };
    for (const KindCase& c : cases) {
        CopyOptions options;
        options.subdirs = c.subdirs;
        EXPECT_EQ(source_spec_kind(c.item, options), c.kind) << c.item << (c.subdirs ? " /S" : "");
    }
}

}  // namespace
}  // namespace zefra
