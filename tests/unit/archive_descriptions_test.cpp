/*
 * Tests the handling of DESCRIPT.ION description files: carrying a file's description to a copy or
 * move target, adding, looking up and removing lines, and resetting attributes. Each test starts
 * from the Descript fixture's tree and runs Descriptions against the fixture's DOS layer. It then
 * checks the host files byte for byte, along with any console message the code printed. Key waits
 * are counted rather than read, so a test can tell whether an error prompt appeared without
 * blocking.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/descriptions.h"
#include "select_fixture.h"

namespace zefra {
namespace {

using platform::kAttrArchive;
using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;

// C:\SRC holds REPORT.TXT and NOTE.TXT and a hidden DESCRIPT.ION that
// describes REPORT.TXT (in lower case) and OTHER.TXT; D:\DST is an empty
// target directory.
class Descript : public testing_tree::SelectTree {
  protected:
    // The source's lines are lower case and end in CR LF; tests compare against this whole text to
    // show that a copy left the source file byte for byte unchanged.
    static constexpr const char* kSourceText =
        "other.txt Another file\r\nreport.txt Quarterly report, final\r\n";

    void SetUp() override {
        SelectTree::SetUp();
        file("c/src/report.txt");
        file("c/src/note.txt");
        file("c/src/descript.ion", kSourceText);
        dir("d/dst");
        start();
        // Hidden is set through DOS and read back. On a host file system that keeps no DOS
        // attributes the read-back differs, hidden_ok_ stays false, and tests skip their attribute
        // checks rather than fail.
        hidden_ok_ = dos().set_attributes("C:\\SRC\\DESCRIPT.ION", kAttrHidden).ok() &&
                     attr("C:\\SRC\\DESCRIPT.ION") == kAttrHidden;
        // Made after start(), since it is given dos(). Tests set options_ after this point and
        // expect the change to take effect, as the move cases show.
        desc_ = std::make_unique<Descriptions>(dos(), console_, options_);
        // Stands in for the key wait after an error message: it returns a fixed key at once and
        // counts each call in keys_waited_.
        desc_->wait_key = [this] {
            ++keys_waited_;
            return 13;
        };
    }

    // Reads the whole host file in binary, so CR LF and Ctrl-Z bytes come back as stored.
    std::string text(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(host(rel)); }
    std::uint8_t attr(const std::string& path) { return *dos().get_attributes(path); }

    // Carries REPORT.TXT's description and returns what was shown.
    std::string keep(const std::string& from = "C:\\SRC\\REPORT.TXT",
                     const std::string& to = "D:\\DST\\REPORT.TXT") {
        ::testing::internal::CaptureStdout();
        // Messages go to standard output, so the returned string holds exactly the error text and
        // prompt; an empty string means nothing was shown.
        desc_->keep_description(from, to);
        return ::testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<Descriptions> desc_;
    bool hidden_ok_ = false;
    int keys_waited_ = 0;
};

// Copy mode is the default. The target gets a new DESCRIPT.ION whose line uses the name as the
// target spells it, in upper case, while the source file keeps both its lines.
TEST_F(Descript, CopyAddsTheDescriptionAndKeepsTheSource) {
    EXPECT_EQ(keep(), "");
    EXPECT_EQ(text("d/dst/DESCRIPT.ION"), "REPORT.TXT Quarterly report, final\r\n");
    EXPECT_EQ(text("c/src/descript.ion"), kSourceText);
    if (hidden_ok_) {
        EXPECT_EQ(attr("C:\\SRC\\DESCRIPT.ION"), kAttrHidden);
    }

    std::string found;
    // Look-up ignores case: the stored REPORT.TXT matches report.txt.
    EXPECT_TRUE(desc_->lookup_description("D:\\DST", "report.txt", found));
    EXPECT_EQ(found, "Quarterly report, final");
    EXPECT_EQ(keys_waited_, 0);
}

// In move mode the carried line leaves the source file. That file is rewritten but keeps its
// hidden attribute, and no DESCRIPT.A$A work file is left behind.
TEST_F(Descript, MoveRemovesTheSourceEntryAndKeepsItHidden) {
    options_.copy_mode = CopyMode::kMove;
    EXPECT_EQ(keep(), "");
    EXPECT_EQ(text("d/dst/DESCRIPT.ION"), "REPORT.TXT Quarterly report, final\r\n");
    EXPECT_EQ(text("c/src/descript.ion"), "other.txt Another file\r\n");
    if (hidden_ok_) {
        EXPECT_EQ(attr("C:\\SRC\\DESCRIPT.ION"), kAttrHidden);
    }
    EXPECT_FALSE(exists("c/src/DESCRIPT.A$A"));
}

// After the first keep the target already describes REPORT.TXT, so the second add is refused. The
// test expects one error line, one key wait and an unchanged target; add_description also matches
// the name regardless of case.
TEST_F(Descript, ASecondCopyReportsTheAddErrorAndChangesNothing) {
    keep();
    const std::string before = text("d/dst/DESCRIPT.ION");
    EXPECT_EQ(keep(), "Error adding Quarterly report, final to DESCRIPT.ION.  Press any key\n");
    EXPECT_EQ(keys_waited_, 1);
    EXPECT_EQ(text("d/dst/DESCRIPT.ION"), before);
    EXPECT_FALSE(desc_->add_description("D:\\DST", "Report.Txt", "other text"));
}

TEST_F(Descript, NothingToCarryOrTestModeTouchesNothing) {
    // NOTE.TXT has no description; a missing source DESCRIPT.ION is no error.
    EXPECT_EQ(keep("C:\\SRC\\NOTE.TXT", "D:\\DST\\NOTE.TXT"), "");
    EXPECT_EQ(keep("D:\\DST\\X.TXT", "C:\\SRC\\X.TXT"), "");
    // Test mode with a move must neither write the target nor strip the source line.
    options_.test = true;
    options_.copy_mode = CopyMode::kMove;
    EXPECT_EQ(keep(), "");
    EXPECT_FALSE(exists("d/dst/DESCRIPT.ION"));
    EXPECT_EQ(text("c/src/descript.ion"), kSourceText);
    EXPECT_EQ(keys_waited_, 0);
}

// With the target read-only the add fails, and the move then leaves the source line in place, so
// the description is never lost from both files.
TEST_F(Descript, MoveKeepsTheSourceEntryWhenTheTargetCannotBeWritten) {
    file("d/dst/descript.ion", "old.txt Old\r\n");
    ASSERT_TRUE(dos().set_attributes("D:\\DST\\DESCRIPT.ION", kAttrReadOnly).ok());
    options_.copy_mode = CopyMode::kMove;
    EXPECT_EQ(keep(), "Error adding Quarterly report, final to DESCRIPT.ION.  Press any key\n");
    EXPECT_EQ(text("d/dst/descript.ion"), "old.txt Old\r\n");
    EXPECT_EQ(text("c/src/descript.ion"), kSourceText);
}

struct AppendCase {
    const char* what;
    std::string before;
    std::string after;
};

// Each case rewrites the target, then adds one line. The added line always ends in CR LF, a
// missing final line end is supplied first, and a trailing Ctrl-Z is dropped rather than left
// before the new line. The directory is given here with a trailing backslash.
TEST_F(Descript, AddingToAnExistingFileKeepsItsLinesApart) {
    const std::vector<AppendCase> cases = {
        {"CR LF lines", "a.txt A\r\n", "a.txt A\r\nREPORT.TXT New\r\n"},
        {"LF lines", "a.txt A\n", "a.txt A\nREPORT.TXT New\r\n"},
        {"no final line end", "a.txt A", "a.txt A\r\nREPORT.TXT New\r\n"},
        {"final Ctrl-Z", "a.txt A\r\n\x1a", "a.txt A\r\nREPORT.TXT New\r\n"},
        {"Ctrl-Z only", "\x1a", "REPORT.TXT New\r\n"},
        {"empty file", "", "REPORT.TXT New\r\n"},
    };
    for (const AppendCase& c : cases) {
        file("d/dst/descript.ion", c.before);
        EXPECT_TRUE(desc_->add_description("D:\\DST\\", "REPORT.TXT", "New")) << c.what;
        EXPECT_EQ(text("d/dst/descript.ion"), c.after) << c.what;
    }
}

struct LookupCase {
    std::string name;
    bool described;
    std::string description;
};

TEST_F(Descript, LookupReadsBothLineEndsAndIgnoresCase) {
    // Lines end in LF or CR LF. THREE.TXT has a name but no text, the long line is 9 + 300 = 309
    // characters, and the last line has no line end.
    file("d/dst/descript.ion", "one.txt First\nTWO.TXT  two blanks\r\nthree.txt\nlong.txt " +
                                   std::string(300, 'x') + "\nlast.txt no end");
    // LONG.TXT expects 199 - 9 = 190 x's: a line is read as at most 199 characters, less the 9 of
    // "long.txt ". ONE shows that a name must match whole, not as the start of ONE.TXT. TWO.TXT
    // keeps the second of its two blanks as text.
    const std::vector<LookupCase> cases = {
        {"ONE.TXT", true, "First"},   {"two.txt", true, " two blanks"},
        {"THREE.TXT", true, ""},      {"LONG.TXT", true, std::string(199 - 9, 'x')},
        {"LAST.TXT", true, "no end"}, {"ONE", false, ""},
        {"FOUR.TXT", false, ""},
    };
    for (const LookupCase& c : cases) {
        std::string found;
        EXPECT_EQ(desc_->lookup_description("D:\\DST", c.name, found), c.described) << c.name;
        if (c.described) {
            EXPECT_EQ(found, c.description) << c.name;
        }
    }
    std::string found;
    EXPECT_FALSE(desc_->lookup_description("D:\\", "ONE.TXT", found));  // no DESCRIPT.ION
}

TEST_F(Descript, RemoveDropsEveryLineOfTheNameOnly) {
    const std::string longline = "keep.txt " + std::string(300, 'y');
    // Both REPORT.TXT lines go, whatever their case. The kept lines are written back with CR LF
    // ends, and the 309-character line survives whole, unlike the 199-character cut on look-up.
    file("d/dst/descript.ion", "a.txt A\nREPORT.TXT One\r\n" + longline + "\nreport.txt Two\n");
    EXPECT_TRUE(desc_->remove_description("D:\\DST", "REPORT.TXT"));
    EXPECT_EQ(text("d/dst/descript.ion"), "a.txt A\r\n" + longline + "\r\n");

    // Nothing to drop: false, the file unchanged and no work file left behind.
    const std::string before = text("d/dst/descript.ion");
    EXPECT_FALSE(desc_->remove_description("D:\\DST", "REPORT.TXT"));
    EXPECT_EQ(text("d/dst/descript.ion"), before);
    EXPECT_FALSE(exists("d/dst/DESCRIPT.A$A"));
    EXPECT_FALSE(desc_->remove_description("D:\\", "REPORT.TXT"));
}

TEST_F(Descript, RemoveNeverLosesTheOldFile) {
    // A read-only DESCRIPT.ION cannot be replaced, nor can a work file be
    // made over a read-only one: the old file stays whole either way.
    file("d/dst/descript.ion", "a.txt A\r\nreport.txt R\r\n");
    ASSERT_TRUE(dos().set_attributes("D:\\DST\\DESCRIPT.ION", kAttrReadOnly).ok());
    EXPECT_FALSE(desc_->remove_description("D:\\DST", "REPORT.TXT"));
    EXPECT_EQ(text("d/dst/descript.ion"), "a.txt A\r\nreport.txt R\r\n");
    EXPECT_FALSE(exists("d/dst/DESCRIPT.A$A"));

    // Second case: DESCRIPT.ION is writable again, but a read-only stale DESCRIPT.A$A sits where
    // the work file would be made.
    ASSERT_TRUE(dos().set_attributes("D:\\DST\\DESCRIPT.ION", 0).ok());
    file("d/dst/DESCRIPT.A$A", "stale");
    ASSERT_TRUE(dos().set_attributes("D:\\DST\\DESCRIPT.A$A", kAttrReadOnly).ok());
    EXPECT_FALSE(desc_->remove_description("D:\\DST", "REPORT.TXT"));
    EXPECT_EQ(text("d/dst/descript.ion"), "a.txt A\r\nreport.txt R\r\n");
}

struct ResetCase {
    std::uint8_t before;
    std::uint8_t after;
};

// By the table, Hidden and Archive are cleared in every row and Read-only stays. System stays only
// when Hidden was not set, as the second and fourth rows show.
TEST_F(Descript, ResetAttrLeavesAtMostReadOnlyAndVisible) {
    if (!hidden_ok_) GTEST_SKIP() << "the file system keeps no DOS attributes";
    const std::vector<ResetCase> cases = {
        {kAttrHidden | kAttrReadOnly | kAttrArchive, kAttrReadOnly},
        {kAttrHidden | kAttrSystem | kAttrArchive, 0},
        {kAttrReadOnly | kAttrArchive, kAttrReadOnly},
        {kAttrSystem | kAttrArchive, kAttrSystem},
        {kAttrArchive, 0},
        {0, 0},
    };
    for (const ResetCase& c : cases) {
        ASSERT_TRUE(dos().set_attributes("C:\\SRC\\NOTE.TXT", c.before).ok());
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(desc_->reset_attr("C:\\SRC\\NOTE.TXT")) << int(c.before);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(attr("C:\\SRC\\NOTE.TXT"), c.after) << int(c.before);
    }
    ::testing::internal::CaptureStdout();
    // A missing file returns false and prints the error code and path, with no line end.
    EXPECT_FALSE(desc_->reset_attr("C:\\SRC\\GONE.TXT"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ResetAttr:  Error 2 setting attribute on C:\\SRC\\GONE.TXT");
}

}  // namespace
}  // namespace zefra
