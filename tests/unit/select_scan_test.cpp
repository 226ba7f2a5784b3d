/*
 * Tests for Scanner, which turns one source item, a directory and a pattern, into candidate files
 * one next_candidate call at a time, and for DriveProbe. Options set before each run decide the
 * walk: one directory or a tree, a list of drives, a last file, zips, omits and list mode. Hooks
 * let a test answer the exclude test, directory entry and list reading. run calls set_source_base
 * and then restart before each scan. The scanner writes each file's directory back into the
 * directory argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "select/drives.h"
#include "select/scan.h"
#include "select_fixture.h"

namespace zefra {
namespace {

using Paths = std::vector<std::string>;

// C:\ holds A.TXT, B.DOC, H.TXT (hidden) and PACK.ZIP, the directories A,
// A\X, AB, B (empty), SUB.TXT (named like the pattern) and UTIL; D:\ holds
// DD.TXT and E\E.TXT.
class Scan : public testing_tree::SelectTree {
  protected:
    // The tree has files at three depths, a hidden file, a zip, an empty directory and a directory
    // whose name matches *.TXT, so each walk rule has something to show.
    void SetUp() override {
        SelectTree::SetUp();
        for (const char* f :
             {"c/a.txt", "c/b.doc", "c/h.txt", "c/pack.zip", "c/a/x.txt", "c/a/x/y.txt",
              "c/ab/z.txt", "c/sub.txt/w.txt", "c/util/u.txt", "d/dd.txt", "d/e/e.txt"})
            file(f);
        dir("c/b");
        start();
        // hidden_ok_ is true only if the hidden attribute could be set and read back on this host.
        // Attribute checks run only then.
        hidden_ok_ = dos().set_attributes("C:\\H.TXT", platform::kAttrHidden).ok() &&
                     (*dos().get_attributes("C:\\H.TXT") & platform::kAttrHidden) != 0;
        scanner_ = std::make_unique<Scanner>(dos(), console_, options_);
    }

    // Runs one source item to its end: the files delivered (directory plus
    // name), the last result and what was shown.
    Paths run(const std::string& dir, const std::string& pattern, bool named_dir = false) {
        // A copy, since next_candidate rewrites it with the directory of each file it delivers.
        std::string source_dir = dir;
        scanner_->set_source_base(dir, named_dir);
        scanner_->restart();
        Paths found;
        DirEntry entry;
        ::testing::internal::CaptureStdout();
        while ((result_ = scanner_->next_candidate(source_dir, pattern, entry)) ==
               ScanResult::kCandidate) {
            found.push_back(source_dir + entry.name);
            // Records each delivered path's attribute byte for the checks that follow.
            attrs_[found.back()] = entry.attr;
            if (found.size() > 100) break;  // a runaway scan
        }
        shown_ = ::testing::internal::GetCapturedStdout();
        return found;
    }

    static Paths sorted(Paths paths) {
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // Directories in the order their files came, each once.
    static Paths directory_order(const Paths& found) {
        Paths dirs;
        for (const std::string& path : found) {
            // Keeps everything up to and including the last backslash, so "C:\A\X.TXT" gives
            // "C:\A\". Only consecutive repeats merge, so a directory whose files came in two runs
            // would appear twice.
            const std::string dir = path.substr(0, path.rfind('\\') + 1);
            if (dirs.empty() || dirs.back() != dir) dirs.push_back(dir);
        }
        return dirs;
    }

    std::unique_ptr<Scanner> scanner_;
    ScanResult result_ = ScanResult::kListUnusable;
    std::string shown_;
    bool hidden_ok_ = false;
    std::map<std::string, std::uint8_t> attrs_;
};

// Hidden H.TXT is delivered like any other file, while the directory SUB.TXT is not. A
// single-directory scan shows nothing.
TEST_F(Scan, OneDirectoryDeliversMatchingFilesHiddenIncluded) {
    const Paths found = run("C:\\", "*.TXT");
    EXPECT_EQ(result_, ScanResult::kNoMoreCandidates);
    // SUB.TXT is a directory and never a candidate.
    EXPECT_EQ(sorted(found), (Paths{"C:\\A.TXT", "C:\\H.TXT"}));
    if (hidden_ok_) {
        EXPECT_TRUE(attrs_["C:\\H.TXT"] & platform::kAttrHidden);
    }
    EXPECT_EQ(shown_, "");
}

// pattern_scan with in_zips adds PACK.ZIP to the *.TXT matches. With bare omit_on instead, every
// file comes, B.DOC too.
TEST_F(Scan, OneDirectoryTakesZipsAndEveryFileWhenAsked) {
    options_.pattern_scan = true;
    options_.in_zips = true;
    EXPECT_EQ(sorted(run("C:\\", "*.TXT")), (Paths{"C:\\A.TXT", "C:\\H.TXT", "C:\\PACK.ZIP"}));

    options_.in_zips = false;
    options_.omit_on = true;  // bare /O: the selection tests omit later
    EXPECT_EQ(sorted(run("C:\\", "*.TXT")),
              (Paths{"C:\\A.TXT", "C:\\B.DOC", "C:\\H.TXT", "C:\\PACK.ZIP"}));
}

// The walk is depth first: C:\A and all of C:\A\X come before C:\AB. Every directory entered is
// shown as Dir=. That includes C:\B, which has no files and so is absent from directory_order.
TEST_F(Scan, TreeWalksSubtreesBeforeSiblings) {
    options_.subdirs = true;
    const Paths found = run("C:\\", "*.TXT");
    EXPECT_EQ(result_, ScanResult::kNoMoreCandidates);
    EXPECT_EQ(directory_order(found),
              (Paths{"C:\\", "C:\\A\\", "C:\\A\\X\\", "C:\\AB\\", "C:\\SUB.TXT\\", "C:\\UTIL\\"}));
    EXPECT_EQ(sorted(found), (Paths{"C:\\A.TXT", "C:\\AB\\Z.TXT", "C:\\A\\X.TXT", "C:\\A\\X\\Y.TXT",
                                    "C:\\H.TXT", "C:\\SUB.TXT\\W.TXT", "C:\\UTIL\\U.TXT"}));
    EXPECT_EQ(shown_,
              "Dir=C:\\\nDir=C:\\A\\\nDir=C:\\A\\X\\\nDir=C:\\AB\\\nDir=C:\\B\\\n"
              "Dir=C:\\SUB.TXT\\\nDir=C:\\UTIL\\\n");
}

TEST_F(Scan, TreeStartsAtANamedDirectory) {
    options_.subdirs = true;
    EXPECT_EQ(run("C:\\A\\", "*.*", true), (Paths{"C:\\A\\X.TXT", "C:\\A\\X\\Y.TXT"}));
    // /DS starts there too, even when no directory was named.
    options_.dir_copy_mode = DirCopyMode::kSubtree;
    EXPECT_EQ(run("C:\\A\\X\\", "*.*", false), (Paths{"C:\\A\\X\\Y.TXT"}));
    // ds_base_length is the length of the start directory: 7 for "C:\A\X\".
    EXPECT_EQ(scanner_->ds_base_length(), std::string("C:\\A\\X\\").size());
}

TEST_F(Scan, DriveListScansEachTreeInTurn) {
    options_.subdirs = true;
    options_.drive_list = "CD";
    options_.drive_list_given = true;
    const Paths found = run("C:\\", "*.TXT");
    EXPECT_EQ(result_, ScanResult::kNoMoreCandidates);
    ASSERT_EQ(found.size(), 9u);
    const auto first_d =
        std::find_if(found.begin(), found.end(), [](const std::string& p) { return p[0] == 'D'; });
    EXPECT_EQ(first_d - found.begin(), 7);
    EXPECT_TRUE(
        std::all_of(first_d, found.end(), [](const std::string& p) { return p[0] == 'D'; }));
    EXPECT_EQ(sorted(Paths(first_d, found.end())), (Paths{"D:\\DD.TXT", "D:\\E\\E.TXT"}));
    EXPECT_EQ(scanner_->drive_index(), 2);
}

// The scan ends right after the file named X.TXT. C:\A\X.TXT is last, so C:\A\X\Y.TXT and the
// later directories never come, and the hook runs exactly once.
TEST_F(Scan, LastFileEndsTheScanAfterIt) {
    options_.subdirs = true;
    options_.last_file = "X.TXT";
    options_.last_file_given = true;
    int met = 0;
    scanner_->hooks.last_file_met = [&] { ++met; };
    const Paths found = run("C:\\", "*.TXT");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back(), "C:\\A\\X.TXT");
    EXPECT_EQ(met, 1);
    EXPECT_EQ(result_, ScanResult::kNoMoreCandidates);
}

// kLeaveOut drops one file. kRestOfDirectory drops the file that asked and the rest of its
// directory.
TEST_F(Scan, ExcludeTestSkipsFilesOrTheRestOfADirectory) {
    options_.subdirs = true;
    options_.exclude_on = true;
    Paths asked;
    scanner_->hooks.exclude = [&](const std::string& path) {
        asked.push_back(path);
        if (path == "C:\\A.TXT") return ExcludeResult::kLeaveOut;
        // the first file of C:\A ends it
        if (path.rfind("C:\\A\\", 0) == 0) return ExcludeResult::kRestOfDirectory;
        return ExcludeResult::kKeep;
    };
    const Paths found = sorted(run("C:\\", "*.TXT"));
    // C:\A\X was stored before or after X.TXT was met, depending on the
    // host's order; the test cares that C:\A's files are gone.
    EXPECT_EQ(std::count(found.begin(), found.end(), "C:\\A.TXT"), 0);
    EXPECT_EQ(std::count(found.begin(), found.end(), "C:\\A\\X.TXT"), 0);
    EXPECT_EQ(std::count(found.begin(), found.end(), "C:\\H.TXT"), 1);
    // B.DOC does not match *.TXT, yet the hook is still asked about it.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "C:\\B.DOC"), 1);  // full paths, every file

    // The single-directory scan leaves out any excluded file, bare /O or not.
    options_.subdirs = false;
    // exclude_on and the hook are still set from above, so A.TXT is left out. Bare /O with
    // pattern_scan lets every other file through.
    options_.omit_on = true;
    options_.pattern_scan = true;
    EXPECT_EQ(sorted(run("C:\\", "*.TXT")), (Paths{"C:\\B.DOC", "C:\\H.TXT", "C:\\PACK.ZIP"}));
}

TEST_F(Scan, UnmadeTargetDirectoryEndsTheTreeUnderDca) {
    options_.subdirs = true;
    options_.copy_empty_dirs = true;
    Paths entered;
    scanner_->hooks.enter_directory = [&](const std::string& dir) {
        entered.push_back(dir);
        return dir != "C:\\AB\\";
    };
    const Paths found = run("C:\\", "*.TXT");
    EXPECT_EQ(result_, ScanResult::kNoMoreCandidates);
    EXPECT_EQ(entered, (Paths{"C:\\", "C:\\A\\", "C:\\A\\X\\", "C:\\AB\\"}));
    EXPECT_EQ(directory_order(found), (Paths{"C:\\", "C:\\A\\", "C:\\A\\X\\"}));
}

// list_next serves two fixed entries and then kFinished. The scanner delivers them with their own
// directories, whatever the source base, and calls list_reset once in the run.
TEST_F(Scan, ListModeTakesFilesFromTheReader) {
    scanner_->set_list_mode(true);
    int resets = 0;
    int served = 0;
    scanner_->hooks.list_reset = [&] {
        ++resets;
        served = 0;
    };
    scanner_->hooks.list_next = [&](std::string& dir, DirEntry& entry) {
        static const char* const files[][2] = {{"C:\\A\\", "X.TXT"}, {"D:\\", "DD.TXT"}};
        if (served == 2) return ListResult::kFinished;
        dir = files[served][0];
        entry.name = files[served][1];
        ++served;
        return ListResult::kOk;
    };
    EXPECT_EQ(run("C:\\", "*.*"), (Paths{"C:\\A\\X.TXT", "D:\\DD.TXT"}));
    EXPECT_EQ(resets, 1);

    // A reader answering kNotUsable ends the scan with kListUnusable and nothing delivered.
    scanner_->hooks.list_next = [](std::string&, DirEntry&) { return ListResult::kNotUsable; };
    EXPECT_EQ(run("C:\\", "*.*"), Paths{});
    EXPECT_EQ(result_, ScanResult::kListUnusable);
}

// Under subdirs the tree is still walked, but list_matches decides each name in place of the
// pattern *.*.
TEST_F(Scan, ListPatternsSelectInsideATree) {
    options_.subdirs = true;
    scanner_->set_list_mode(true);
    scanner_->hooks.list_matches = [](const std::string& name) {
        return name == "Z.TXT" || name == "B.DOC";
    };
    EXPECT_EQ(run("C:\\", "*.*"), (Paths{"C:\\B.DOC", "C:\\AB\\Z.TXT"}));
}

TEST_F(Scan, DriveProbeListsTheMappedHardDisks) {
    DriveProbe probe(dos());
    // D:'s current directory is moved first, so the checks below can show it is still in place
    // after the probe.
    ASSERT_TRUE(dos().change_directory("D:\\E").ok());
    // The program's home lies outside C: and D:, so it has its own letter.
    EXPECT_EQ(probe.list_hard_disks(), "CDZ");
    EXPECT_FALSE(probe.drive_exists('A'));
    EXPECT_TRUE(probe.drive_exists('d'));
    // After the probe the current drive is 2, and drive 3's current directory is still the E set
    // above.
    EXPECT_EQ(dos().current_drive(), 2);
    EXPECT_EQ(*dos().current_directory(3), "E");
}

}  // namespace
}  // namespace zefra
