// Moves: by renaming within a drive, by copy and delete across drives, the
// /PX question, and refusing to copy a file onto itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>

#include "sandbox.h"
#include "small_disk.h"

namespace zefra::test {
namespace {

// Returns 0 when stat fails, so a missing file compares as 0 instead of throwing.
ino_t inode(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Renaming keeps the inode while a copy gets a new one, so the equal inode shows the file was
// renamed, not copied.
TEST(Move, WithinADriveRenames) {
    Sandbox box;
    box.write('C', "SRC/A.TXT", "data");
    std::filesystem::create_directories(box.drive('C') / "DST");
    const ino_t before = inode(box.drive('C') / "SRC/A.TXT");
    // The source path has no drive, so it resolves against the sandbox's working directory on C.
    const RunResult r = box.run({"\\SRC\\A.TXT", "C:\\DST", "/X", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "A.TXT              4  Moved-New\n")) << r.out;
    EXPECT_FALSE(box.exists('C', "SRC/A.TXT"));
    EXPECT_EQ(inode(box.drive('C') / "DST/A.TXT"), before);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Move, WithinAFullDriveStillRenames) {
    Sandbox box;
    // 150 KiB plus 100 KiB nearly fills the 256 KiB disk, so only a rename can move BIG.BIN.
    SmallDisk disk(box.drive('E'), "256k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk is not permitted here";
    box.write('E', "SRC/BIG.BIN", std::string(150 * 1024, 'b'));
    box.write('E', "FILLER.BIN", std::string(100 * 1024, 'f'));
    std::filesystem::create_directories(box.drive('E') / "DST");
    const RunResult r = box.run({"E:\\SRC\\BIG.BIN", "E:\\DST", "/X", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "Moved-New\n")) << r.out;
    EXPECT_EQ(box.read('E', "DST/BIG.BIN").size(), 150u * 1024);
    // A copy on the same full drive has no room.
    box.write('E', "SRC/TWO.BIN", std::string(20 * 1024, 't'));
    const RunResult copy = box.run({"E:\\SRC\\TWO.BIN", "E:\\DST\\TWO.CPY", "/NN"}, "T");
    EXPECT_TRUE(has(copy.out, "Insufficient space on disk to hold file TWO.BIN\n")) << copy.out;
    EXPECT_TRUE(has(copy.out, "TWO.BIN skipped-insufficient space\n")) << copy.out;
    EXPECT_FALSE(box.exists('E', "DST/TWO.CPY"));
    // A skipped file gives exit code 1.
    EXPECT_EQ(copy.exit_code, 1);
}

TEST(Move, AcrossDrivesCopiesThenDeletes) {
    Sandbox box;
    box.write('C', "A.TXT", "data");
    box.set_mtime('C', "A.TXT", 2001, 2, 3, 4, 5, 6);
    // A bare "D:" puts the file at D's top level, as the check on D's A.TXT shows.
    const RunResult r = box.run({"A.TXT", "D:", "/X", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "A.TXT              4  Moved-New\n")) << r.out;
    EXPECT_FALSE(box.exists('C', "A.TXT"));
    EXPECT_EQ(box.read('D', "A.TXT"), "data");
    struct stat st {};
    ASSERT_EQ(::stat((box.drive('D') / "A.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 981173106);  // 2001-02-03 04:05:06 UTC, the source's stamp
}

// The first file asks once and the answer covers the later ones: with "C" both sources are
// deleted, with "O" both are kept and B is reported as copied.
TEST(Move, AskBeforeDeletingContinuousAndNever) {
    {
        Sandbox box;
        for (const char* name : {"A.TXT", "B.TXT"}) box.write('C', name, "x");
        const RunResult r = box.run({"*.TXT", "D:", "/PX", "/NN"}, "C");
        // Exactly one '?' in the whole output means only A's question was asked.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '?'), 1) << r.out;
        EXPECT_TRUE(has(r.out, "/PX specified.  Delete the source file C:\\A.TXT?\n")) << r.out;
        EXPECT_TRUE(has(r.out, "B.TXT              1  Moved-New\n")) << r.out;
        EXPECT_TRUE(box.tree('C').empty());
        EXPECT_EQ(box.tree('D').size(), 2u);
    }
    {
        Sandbox box;
        for (const char* name : {"A.TXT", "B.TXT"}) box.write('C', name, "x");
        const RunResult r = box.run({"*.TXT", "D:", "/PX", "/NN"}, "O");
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '?'), 1) << r.out;
        EXPECT_TRUE(has(r.out, "B.TXT              1  Copied-New\n")) << r.out;
        EXPECT_EQ(box.tree('C').size(), 2u);
        EXPECT_EQ(box.tree('D').size(), 2u);
    }
}

TEST(Move, ArchiveBitClearedOnKeptSources) {
    Sandbox box;
    box.write('C', "A.TXT", "x");
    box.run({"A.TXT", "D:", "/B", "/BA"});
    // A second run with /A (archive only) would skip it; here read the bit back.
    char value[256] = {};
    const ssize_t n =
        getxattr((box.drive('C') / "A.TXT").c_str(), "user.DOSATTRIB", value, sizeof value);
    // Also skipped when the attribute is simply absent, since getxattr fails then too.
    if (n < 0) GTEST_SKIP() << "no extended attributes on this file system";
    // The text before any binary part.
    EXPECT_STREQ(std::string(value, static_cast<std::size_t>(n)).c_str(), "0x0");
}

TEST(Itself, RefusedWithMessage) {
    Sandbox box;
    box.write('C', "DOCS/A.TXT", "keep");
    // The destination is the source's own directory, so target and source are the same path; the
    // content must stay as it was.
    const RunResult r = box.run({"\\DOCS\\A.TXT", "C:\\DOCS", "/BA"});
    EXPECT_TRUE(
        has(r.out, "Error:  Cannot copy file onto itself C:\\DOCS\\A.TXT to C:\\DOCS\\A.TXT\n"))
        << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.read('C', "DOCS/A.TXT"), "keep");
}

TEST(Itself, RefusedThroughASymbolicLink) {
    Sandbox box;
    box.write('C', "DOCS/A.TXT", "keep");
    std::filesystem::create_directory_symlink(box.drive('C') / "DOCS", box.drive('D') / "LINK");
    // D:\LINK leads to C's DOCS, so the paths differ as written but name the same file.
    const RunResult r = box.run({"\\DOCS\\A.TXT", "D:\\LINK", "/R", "/X", "/BA"});
    EXPECT_TRUE(has(r.out,
                    "Error:  Cannot copy file onto itself C:\\DOCS\\A.TXT to D:\\LINK\\A.TXT\n"
                    "Probable cause:  Drive or directory is redirected\n"))
        << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.read('C', "DOCS/A.TXT"), "keep");
    // Under /S the same files are passed over silently.
    const RunResult tree = box.run({"\\DOCS\\*.*", "D:\\LINK", "/S", "/R", "/BA"});
    EXPECT_FALSE(has(tree.out, "Cannot copy")) << tree.out;
    EXPECT_EQ(tree.exit_code, 1);
    EXPECT_EQ(box.read('C', "DOCS/A.TXT"), "keep");
}

// Both links lead to one directory that lies outside every drive, and the clash must still be
// found.
TEST(Itself, RefusedThroughLinksLeadingOutsideEveryDrive) {
    Sandbox box;
    const std::filesystem::path outside = box.root() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "A.TXT") << "keep";
    std::filesystem::create_directory_symlink(outside, box.drive('C') / "ONE");
    std::filesystem::create_directory_symlink(outside, box.drive('D') / "TWO");
    const RunResult r = box.run({"C:\\ONE\\A.TXT", "D:\\TWO", "/R", "/BA"});
    EXPECT_TRUE(
        has(r.out, "Error:  Cannot copy file onto itself C:\\ONE\\A.TXT to D:\\TWO\\A.TXT\n"))
        << r.out;
    EXPECT_EQ(r.exit_code, 1);
    std::ifstream in(outside / "A.TXT");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

}  // namespace
}  // namespace zefra::test
