// Trees, several specifications, target directory mapping and stops.
#include <gtest/gtest.h>

#include "sandbox.h"
#include "small_disk.h"

namespace zefra::test {
namespace {

// Builds C:\SRC with files of 1, 2, 3 and 4 characters (10 in all) and an EMPTY directory that
// holds no file, so it has to be made with create_directories rather than through write; the names
// A and AB put a directory with a subdirectory next to a sibling that sorts right after it.
void make_source_tree(Sandbox& box) {
    box.write('C', "SRC/F0.TXT", "0");
    box.write('C', "SRC/A/X/F1.TXT", "11");
    box.write('C', "SRC/AB/F2.TXT", "222");
    box.write('C', "SRC/B/F3.TXT", "3333");
    std::filesystem::create_directories(box.drive('C') / "SRC/EMPTY");
}

// A's subtree, A\X, comes out before its sibling AB, so each directory is finished before the walk
// goes on to the next name.
TEST(Tree, WalkOrderIsDepthFirstByName) {
    Sandbox box;
    make_source_tree(box);
    const RunResult r = box.run({"\\SRC\\*.*", "D:\\DST", "/S", "/DS", "/NN", "/BA"});
    const std::string expected_order[] = {"Dir=C:\\SRC\\\n",
                                          "F0.TXT",
                                          "Dir=C:\\SRC\\A\\\n",
                                          "Dir=C:\\SRC\\A\\X\\\n",
                                          "F1.TXT",
                                          "Dir=C:\\SRC\\AB\\\n",
                                          "F2.TXT",
                                          "Dir=C:\\SRC\\B\\\n",
                                          "F3.TXT",
                                          "Dir=C:\\SRC\\EMPTY\\\n"};
    // Each search starts after the previous match, so the parts must appear in exactly this order;
    // a part found only earlier in the output fails the assertion.
    std::size_t at = 0;
    for (const std::string& part : expected_order) {
        const std::size_t found = r.out.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " in\n" << r.out;
        at = found + part.size();
    }
    // 1+2+3+4 gives 10 characters over four files, and EMPTY adds nothing to the count.
    EXPECT_TRUE(has(r.out, "Selected 4 files containing 10 characters\n")) << r.out;
    EXPECT_EQ(r.exit_code, 0);
}

// tree is the sorted listing of D: after the run, with directories ending in '/'.
struct MappingCase {
    std::string name;
    std::vector<std::string> switches;
    std::vector<std::string> tree;
};
void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectoryMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DirectoryMapping, TargetTree) {
    const MappingCase& c = GetParam();
    Sandbox box;
    make_source_tree(box);
    // D:\DST exists before the run, so every case starts from the same target directory.
    std::filesystem::create_directories(box.drive('D') / "DST");
    std::vector<std::string> args{"\\SRC\\*.*", "D:\\DST", "/S", "/BA"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const RunResult r = box.run(args);
    EXPECT_EQ(box.tree('D'), c.tree) << r.out;
}

// For example, under LastNode F1.TXT from SRC\A\X lands in DST\X and F0.TXT in DST\SRC; only /DCA
// makes a directory for EMPTY, the other modes make none.
INSTANTIATE_TEST_SUITE_P(
    Table, DirectoryMapping,
    ::testing::Values(
        MappingCase{"Flat", {}, {"DST/", "DST/F0.TXT", "DST/F1.TXT", "DST/F2.TXT", "DST/F3.TXT"}},
        MappingCase{"BelowSource",
                    {"/DS"},
                    {"DST/", "DST/A/", "DST/A/X/", "DST/A/X/F1.TXT", "DST/AB/", "DST/AB/F2.TXT",
                     "DST/B/", "DST/B/F3.TXT", "DST/F0.TXT"}},
        MappingCase{
            "WholePath",
            {"/DC"},
            {"DST/", "DST/SRC/", "DST/SRC/A/", "DST/SRC/A/X/", "DST/SRC/A/X/F1.TXT", "DST/SRC/AB/",
             "DST/SRC/AB/F2.TXT", "DST/SRC/B/", "DST/SRC/B/F3.TXT", "DST/SRC/F0.TXT"}},
        MappingCase{"LastNode",
                    {"/DL"},
                    {"DST/", "DST/AB/", "DST/AB/F2.TXT", "DST/B/", "DST/B/F3.TXT", "DST/SRC/",
                     "DST/SRC/F0.TXT", "DST/X/", "DST/X/F1.TXT"}},
        MappingCase{"WholePathWithEmpty",
                    {"/DCA"},
                    {"DST/", "DST/SRC/", "DST/SRC/A/", "DST/SRC/A/X/", "DST/SRC/A/X/F1.TXT",
                     "DST/SRC/AB/", "DST/SRC/AB/F2.TXT", "DST/SRC/B/", "DST/SRC/B/F3.TXT",
                     "DST/SRC/EMPTY/", "DST/SRC/F0.TXT"}}),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

// Without /S, \SRC\*.TXT matches only F0.TXT (1 character) and \SRC\B\*.* matches F3.TXT (4
// characters), so the list gives one total of 2 files and 5 characters.
TEST(Tree, CommaListHasOneSetOfTotals) {
    Sandbox box;
    make_source_tree(box);
    const RunResult r = box.run({"\\SRC\\*.TXT,\\SRC\\B\\*.*", "D:\\", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "From: C:\\SRC\\*.TXT\n")) << r.out;
    EXPECT_TRUE(has(r.out, "From: C:\\SRC\\B\\*.*\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Selected 2 files containing 5 characters\n")) << r.out;
    EXPECT_EQ(r.exit_code, 0);
}

// *.SAV keeps the base name and replaces the extension, and README, which has none, gains one; in
// A?C*.* the letters overwrite REPORT position by position, with ? keeping E and * keeping the
// rest, which gives AECORT.BAK.
TEST(Tree, NewNamePatterns) {
    Sandbox box;
    box.write('C', "REPORT.BAK", "r");
    box.write('C', "README", "m");
    box.run({"REPORT.BAK", "D:\\*.SAV", "/BA"});
    box.run({"README", "D:\\*.SAV", "/BA"});
    box.run({"REPORT.BAK", "D:\\A?C*.*", "/BA"});
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"AECORT.BAK", "README.SAV", "REPORT.SAV"}));
    // A '*' followed by more characters before the dot is rejected, with exit code 1.
    const RunResult bad = box.run({"REPORT.BAK", "D:\\A*B.TXT", "/BA"});
    EXPECT_TRUE(has(bad.out, "Error in newname specification  --  A*B.TXT\n")) << bad.out;
    EXPECT_EQ(bad.exit_code, 1);
}

struct StopCase {
    std::string name;
    std::string stop_switch;
    std::string expected_line;  // empty: no stop line
    // The number of entries expected in D:'s tree; no directories are made here, so it equals the
    // number of files copied.
    int copied;
};
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, EndTheSpecification) {
    const StopCase& c = GetParam();
    Sandbox box;
    // Three one-character files, so each stop condition can be checked against the count of
    // copies.
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) box.write('C', name, "x");
    const RunResult r = box.run({"*.TXT", "D:", c.stop_switch, "/NN", "/BA"});
    if (c.expected_line.empty()) {
        EXPECT_FALSE(has(r.out, "Stopped--")) << r.out;
    } else {
        EXPECT_TRUE(has(r.out, c.expected_line)) << r.out;
    }
    EXPECT_EQ(box.tree('D').size(), static_cast<std::size_t>(c.copied)) << r.out;
}

// /QA:3 is met only by the last file, so no stop line is printed; /SS:0 stops before the first
// copy.
INSTANTIATE_TEST_SUITE_P(
    Table, Stops,
    ::testing::Values(
        StopCase{"QuitAfterOne", "/QA:1", "Stopped--Number of files to be copied met.\n", 1},
        StopCase{"QuitAfterAll", "/QA:3", "", 3},
        StopCase{"SourceFreeReached", "/SS:0", "Stopped--source free space reached.\n", 0}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(Stops, TargetFreeLimit) {
    Sandbox box;
    // A disk of about 1m has less than 1048576 bytes free, so the first run stops before copying,
    // while a limit of 1000 lets the file through.
    SmallDisk disk(box.drive('E'), "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk is not permitted here";
    box.write('C', "A.TXT", "x");
    const RunResult r = box.run({"*.TXT", "E:", "/ST:1048576", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "Stopped--target free space limit.\n")) << r.out;
    EXPECT_TRUE(box.tree('E').empty());
    const RunResult under = box.run({"*.TXT", "E:", "/ST:1000", "/NN", "/BA"});
    EXPECT_FALSE(has(under.out, "Stopped--")) << under.out;
    EXPECT_EQ(box.read('E', "A.TXT"), "x");
}

TEST(TestMode, ChangesNothing) {
    Sandbox box;
    box.write('C', "A.TXT", "new");
    box.write('D', "B.TXT", "old");
    // Each combination, including the move switch /X, only marks the file with '*'; answering N
    // leaves both drives exactly as they were.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"*.TXT", "D:", "/T", "/NN"},
          std::vector<std::string>{"*.TXT", "D:", "/T", "/X", "/NN"},
          std::vector<std::string>{"*.TXT", "D:", "/TF", "/X", "/NN"}}) {
        const RunResult r = box.run(args, "N");
        EXPECT_TRUE(has(r.out, "TEST specified, no data or files will be changed\n")) << r.out;
        EXPECT_TRUE(has(r.out, "A.TXT              3  *")) << r.out;
        EXPECT_EQ(box.tree('C'), std::vector<std::string>{"A.TXT"});
        EXPECT_EQ(box.tree('D'), std::vector<std::string>{"B.TXT"});
    }
}

TEST(TestMode, TestFirstThenForReal) {
    Sandbox box;
    box.write('C', "A.TXT", "new");
    const RunResult r = box.run({"*.TXT", "D:", "/TF", "/NN"}, "Y");
    // The simulated line carries '*' and comes right before the question and the echoed answer;
    // the real pass then prints the same line without it.
    EXPECT_TRUE(has(r.out,
                    "A.TXT              3  *Copied-New\n"
                    "Simulation complete, do it for real (Y or N)?\n Y\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "A.TXT              3  Copied-New\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Selected 1 files containing 3 characters\n")) << r.out;
    EXPECT_FALSE(has(r.out, "TEST specified so no files")) << r.out;
    EXPECT_EQ(box.read('D', "A.TXT"), "new");
    EXPECT_EQ(r.exit_code, 0);
}

TEST(TestMode, NothingSelectedAsksNothing) {
    Sandbox box;
    box.write('C', "A.TXT", "new");
    // No file matches, so there is nothing to simulate: no question is asked and the run exits
    // with 1.
    const RunResult r = box.run({"*.DOC", "D:", "/TF", "/NN"});
    EXPECT_FALSE(has(r.out, "Simulation complete")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
}  // namespace zefra::test
