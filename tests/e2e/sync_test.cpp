// Synchronising a target with /DY: the test pass lists every deletion and
// deletes nothing, the real pass deletes exactly those, directories are
// judged by the copy's own placement, the named target always stays, an
// unread source directory deletes nothing, and a test pass is asked about
// once, only when it ran to its end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "sandbox.h"
#include "tests/support/shell.h"

namespace zefra::test {
namespace {

const std::string kAskForReal = "Simulation complete, do it for real (Y or N)?\n";

// The deletion lines of a run, with the test pass's words turned into the
// real pass's, so the two can be compared.
std::multiset<std::string> deletions(const std::string& out) {
    std::multiset<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        for (const auto& [test, real] :
             {std::pair<std::string, std::string>{" to be deleted", "  deleted"},
              {" will be removed", " removed"}}) {
            const std::size_t at = line.find(test);
            if (at != std::string::npos) line.replace(at, test.size(), real);
        }
        if (has(line, "Deleted-not in source") || has(line, " deleted") ||
            (line.rfind("Dir ", 0) == 0 && has(line, " removed"))) {
            found.insert(line);
        }
    }
    return found;
}

struct PlacementCase {
    std::string name;
    std::vector<std::string> switches;
    std::vector<std::string> target;  // files on D: before the run
    std::vector<std::string> after;   // the tree of D: after the real pass
};
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class SyncPlacement : public ::testing::TestWithParam<PlacementCase> {};

// C:\SRC holds KEEP.TXT and SUB\S.TXT. Each mode's target has an extra
// file where the copy puts C:\SRC's files, an extra file where it puts
// SUB's (where it has a place of its own), and a directory GONE that no
// source directory maps to.
TEST_P(SyncPlacement, TestPassListsAndRealPassDeletesExactlyThat) {
    const PlacementCase& c = GetParam();
    Sandbox box;
    box.write('C', "SRC/KEEP.TXT", "keep");
    box.write('C', "SRC/SUB/S.TXT", "s");
    for (const std::string& file : c.target) box.write('D', file, "old");
    std::vector<std::string> args{"\\SRC\\*.*", "D:\\BK", "/S", "/DY", "/R", "/NN"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const std::vector<std::string> before = box.tree('D');

    const RunResult test = box.run(args, "\rN");
    EXPECT_TRUE(has(test.out, kAskForReal)) << test.out;
    EXPECT_EQ(box.tree('D'), before) << test.out;
    EXPECT_TRUE(has(test.out, "Dir D:\\BK\\" + std::string(c.name == "WholePath" ? "SRC\\" : "") +
                                  "GONE will be removed\n"))
        << test.out;
    const std::multiset<std::string> listed = deletions(test.out);

    const RunResult real = box.run(args, "\rY");
    EXPECT_EQ(box.tree('D'), c.after) << real.out;
    // The real pass (after its own test pass) deletes what the test listed.
    const std::size_t second = real.out.find(kAskForReal);
    ASSERT_NE(second, std::string::npos) << real.out;
    EXPECT_EQ(deletions(real.out.substr(0, second)), listed);
    EXPECT_EQ(deletions(real.out.substr(second)), listed) << real.out;
    EXPECT_EQ(real.exit_code, 0) << real.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyncPlacement,
    ::testing::Values(
        // Flat: every file of the tree lands in D:\BK; a target directory
        // stays when the source has the same one below C:\SRC. C:\BK does
        // not exist, and D:\BK stays all the same.
        PlacementCase{"Flat",
                      {},
                      {"BK/KEEP.TXT", "BK/S.TXT", "BK/EXTRA.TXT", "BK/SUB/OLD.TXT", "BK/GONE/G.TXT",
                       "BK/GONE/DEEP/H.TXT"},
                      {"BK/", "BK/KEEP.TXT", "BK/S.TXT", "BK/SUB/", "BK/SUB/OLD.TXT"}},
        PlacementCase{
            "BelowSource",
            {"/DS"},
            {"BK/KEEP.TXT", "BK/EXTRA.TXT", "BK/SUB/S.TXT", "BK/SUB/OLD.TXT", "BK/GONE/G.TXT"},
            {"BK/", "BK/KEEP.TXT", "BK/SUB/", "BK/SUB/S.TXT"}},
        // The walk starts where the copy puts C:\SRC: D:\BK\OTHER is no
        // business of this tree.
        PlacementCase{"WholePath",
                      {"/DC"},
                      {"BK/SRC/KEEP.TXT", "BK/SRC/EXTRA.TXT", "BK/SRC/SUB/OLD.TXT",
                       "BK/SRC/GONE/G.TXT", "BK/OTHER/O.TXT"},
                      {"BK/", "BK/OTHER/", "BK/OTHER/O.TXT", "BK/SRC/", "BK/SRC/KEEP.TXT",
                       "BK/SRC/SUB/", "BK/SRC/SUB/S.TXT"}},
        PlacementCase{"LastNode",
                      {"/DL"},
                      {"BK/SRC/KEEP.TXT", "BK/SRC/EXTRA.TXT", "BK/SUB/OLD.TXT", "BK/GONE/G.TXT"},
                      {"BK/", "BK/SRC/", "BK/SRC/KEEP.TXT", "BK/SUB/", "BK/SUB/S.TXT"}}),
    [](const auto& info) { return info.param.name; });

TEST(Sync, ReadOnlyExtraDeletedHiddenKeptLongNamesMatched) {
    Sandbox box;
    box.write('C', "SRC/KEEP.TXT", "k");
    box.write('C', "SRC/Long Name Here.txt", "l");
    box.write('D', "BK/KEEP.TXT", "k");
    box.write('D', "BK/Long Name Here.txt", "l");
    box.write('D', "BK/Another long one.txt", "a");
    box.write('D', "BK/RO.TXT", "r");
    box.write('D', "BK/HID.TXT", "h");
    ::chmod((box.drive('D') / "BK/RO.TXT").c_str(), 0444);
    const char* hidden = "0x22";
    const bool can_hide = ::setxattr((box.drive('D') / "BK/HID.TXT").c_str(), "user.DOSATTRIB",
                                     hidden, std::strlen(hidden), 0) == 0;

    const RunResult r = box.run({"C:\\SRC\\*.*", "D:\\BK", "/DY", "/TO", "/R", "/NN"});
    EXPECT_TRUE(has(r.out, "RO.TXT       -- Deleted-not in source\n")) << r.out;
    EXPECT_FALSE(box.exists('D', "BK/RO.TXT"));
    EXPECT_FALSE(box.exists('D', "BK/Another long one.txt"));
    EXPECT_TRUE(box.exists('D', "BK/Long Name Here.txt"));
    EXPECT_TRUE(box.exists('D', "BK/KEEP.TXT"));
    if (can_hide) {
        EXPECT_TRUE(box.exists('D', "BK/HID.TXT"));
    } else {
        EXPECT_FALSE(box.exists('D', "BK/HID.TXT")) << "shown and deleted without the attribute";
    }
    EXPECT_FALSE(has(r.out, kAskForReal));
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// Several specifications, lists or drives would feed one target directory
// from sources the sync cannot see together: refused before anything.
TEST(Sync, RefusedWhereSeveralSourcesFeedOneTarget) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"\\SRC\\A.TXT,\\SRC\\B.TXT", "D:\\BK", "/DY"},
         "Cannot use the /DY switch with multiple input file specifications\n"},
        {{"@\\LIST.TXT", "D:\\BK", "/DY"}, "Cannot use the /DY switch with an input file list\n"},
        {{"\\SRC\\*.*", "D:\\BK", "/DY", "/S", "/DR:CD"}, "Cannot use the /DY switch with /DR\n"},
        {{"\\SRC\\*.*", "D:\\BK", "/DY", "/IZ"}, "Cannot use the /DY switch with /IZ\n"},
        {{"\\SRC\\*.*", "D:\\BK", "/DY", "/DD"}, "Cannot use the /DD switch with /U or /DY\n"},
    };
    for (const auto& [args, message] : cases) {
        Sandbox box;
        box.write('C', "SRC/A.TXT", "a");
        box.write('C', "SRC/B.TXT", "b");
        box.write('C', "LIST.TXT", "\\SRC\\A.TXT\r\n");
        box.write('D', "BK/EXTRA.TXT", "x");
        std::vector<std::string> with_batch = args;
        with_batch.push_back("/BA");
        const RunResult r = box.run(with_batch, "\rY");
        EXPECT_EQ(r.out.rfind(message, 0), 0u) << args[0] << "\n" << r.out;
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"BK/", "BK/EXTRA.TXT"})) << r.out;
    }
}

TEST(Sync, CommaListAsksOnceAfterTheWholeTestPass) {
    Sandbox box;
    box.write('C', "DOCS/A.TXT", "a");
    box.write('C', "DOCS/B.TXT", "b");
    const RunResult r = box.run({"\\DOCS\\A.TXT,\\DOCS\\B.TXT", "D:", "/TF", "/NN"}, "Y");
    const std::size_t ask = r.out.find(kAskForReal);
    ASSERT_NE(ask, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kAskForReal, ask + 1), std::string::npos) << r.out;
    // Both specifications were simulated before the question, then both
    // copied.
    EXPECT_TRUE(has(r.out.substr(0, ask), "From: C:\\DOCS\\B.TXT\n")) << r.out;
    EXPECT_EQ(box.read('D', "A.TXT"), "a");
    EXPECT_EQ(box.read('D', "B.TXT"), "b");
}

// A test pass cut short (Esc at the /P question, a stop condition) says
// so and stays a test: no question, nothing deleted, nothing copied.
TEST(Sync, TestPassCutShortLeavesEverythingInPlace) {
    const std::pair<std::string, std::string> cases[] = {{"/P", "\r\x1b"}, {"/QA:1", "\r"}};
    for (const auto& [cut, input] : cases) {
        Sandbox box;
        box.write('C', "SRC/A.TXT", "a");
        box.write('C', "SRC/B.TXT", "b");
        box.write('D', "BK/EXTRA.TXT", "x");
        box.write('D', "BK/GONE/G.TXT", "g");
        const RunResult r =
            box.run({"\\SRC\\*.*", "D:\\BK", "/DY", "/S", "/DS", cut, "/NN"}, input);
        EXPECT_TRUE(has(r.out, "EXTRA.TXT    -- Deleted-not in source\n")) << cut << r.out;
        EXPECT_TRUE(has(r.out, "Simulation ended early, nothing was done for real\n"))
            << cut << r.out;
        EXPECT_FALSE(has(r.out, kAskForReal)) << cut << r.out;
        EXPECT_EQ(box.tree('D'),
                  (std::vector<std::string>{"BK/", "BK/EXTRA.TXT", "BK/GONE/", "BK/GONE/G.TXT"}))
            << cut;
    }
}

// The first cluster of the entry named `fcb` (11 characters) in the
// directory sectors starting at `sector`.
unsigned cluster_of(const std::string& image, unsigned sector, const std::string& fcb) {
    for (std::size_t at = sector * 512u; at + 32 <= image.size() && at < (sector + 14) * 512u;
         at += 32) {
        if (image.compare(at, 11, fcb) == 0)
            return static_cast<unsigned char>(image[at + 26]) |
                   static_cast<unsigned char>(image[at + 27]) << 8;
    }
    return 0;
}

// A source directory on a diskette whose directory sector is bad: its
// listing fails (the critical error answered Fail), so nothing below its
// counterpart is deleted, and the run ends with exit code 1.
TEST(Sync, UnreadableSourceDirectoryDeletesNothingBelowIt) {
    if (::system("command -v mformat >/dev/null && command -v mmd >/dev/null") != 0)
        GTEST_SKIP() << "mtools are needed";
    Sandbox box;
    const std::filesystem::path img = box.root() / "SRC.IMG";
    const std::string mtools = "MTOOLS_SKIP_CHECK=1 ";
    const std::string i = " -i '" + img.string() + "' ";
    run_shell(mtools + "mformat -C -f 1440" + i + "::");
    run_shell(mtools + "mmd" + i + "::SRC ::SRC/BAD");
    box.write('C', "K.TXT", "k");
    run_shell(mtools + "mcopy" + i + "'" + (box.drive('C') / "K.TXT").string() + "' ::SRC/K.TXT");
    std::ifstream in(img, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // 1.44 MB: root directory at sector 19, data from sector 33, one
    // sector per cluster.
    const unsigned src = cluster_of(bytes, 19, "SRC        ");
    ASSERT_GE(src, 2u);
    const unsigned bad = cluster_of(bytes, 33 + src - 2, "BAD        ");
    ASSERT_GE(bad, 2u);
    std::ofstream(img.string() + ".bad") << 33 + bad - 2 << "\n";

    box.write('D', "BK/EXTRA.TXT", "x");
    box.write('D', "BK/BAD/X.TXT", "x");
    box.write('D', "BK/BAD/DEEP/Y.TXT", "y");
    box.write('D', "BK/GONE/G.TXT", "g");
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() + ";D=" + box.drive('D').string() +
                                    ";A=" + img.string() + ",1440");
    // No answers: every critical-error question reads as Fail.
    const RunResult r = box.run({"A:\\SRC\\*.*", "D:\\BK", "/S", "/DS", "/DY", "/TO", "/NN"});
    EXPECT_TRUE(has(r.out, "Source directory A:\\SRC\\BAD\\ not read completely")) << r.out;
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(box.tree('D'),
              (std::vector<std::string>{"BK/", "BK/BAD/", "BK/BAD/DEEP/", "BK/BAD/DEEP/Y.TXT",
                                        "BK/BAD/X.TXT", "BK/K.TXT"}))
        << r.out;
}

}  // namespace
}  // namespace zefra::test
