// Ordinary Linux trees come through whole: host names, links, special files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "sandbox.h"
#include "tests/support/shell.h"

namespace zefra::test {
namespace {

namespace fs = std::filesystem;

// The activity line's 8.3 name of the first file a run reports.
std::string first_dos_name(const std::string& out) {
    // Finds the first "  1. " marker and takes the 12 characters after it, room for an 8.3 name of
    // eight letters, a dot and three more, then strips the trailing blanks a shorter name is
    // padded with, so "A.TXT" and seven blanks gives "A.TXT"; with no marker the result is empty.
    const std::size_t at = out.find("  1. ");
    if (at == std::string::npos) return {};
    std::string name = out.substr(at + 5, 12);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// Every name here breaks 8.3 in some way: blanks, long or mixed-case extensions, brackets,
// non-ASCII UTF-8 bytes, and directories with blanks nested two deep.
void make_long_named_tree(Sandbox& box) {
    box.write('C', "SRC/Long File Name.txt", "long\n");
    box.write('C', "SRC/readme.md", "read me\n");
    box.write('C', "SRC/photo.JPEG", "jpeg\n");
    box.write('C', "SRC/My Documents/notes (1).txt", "notes\n");
    box.write('C', "SRC/My Documents/Sub Dir/d\xC3\xA9j\xC3\xA0 vu.txt", "deep\n");
}

// Paths relative to the target root, directories ending in a slash; the tests always compare
// against sorted(kLongNamedTree), so the order written here does not matter.
const std::vector<std::string> kLongNamedTree = {
    "My Documents/",
    "My Documents/Sub Dir/",
    "My Documents/Sub Dir/d\xC3\xA9j\xC3\xA0 vu.txt",
    "My Documents/notes (1).txt",
    "Long File Name.txt",
    "photo.JPEG",
    "readme.md",
};

// Keeps the paths of the drive that lie below dir and strips the "dir/" prefix, so "BK/My
// Documents/" becomes "My Documents/"; "BK/" itself is dropped by the size check and "BKX/a" by
// the slash. Sorting makes the comparison independent of listing order.
std::vector<std::string> tree_below(const Sandbox& box, char letter, const std::string& dir) {
    std::vector<std::string> out;
    for (const std::string& path : box.tree(letter)) {
        // rfind at position 0 is a starts-with test.
        if (path.rfind(dir + "/", 0) == 0 && path.size() > dir.size() + 1)
            out.push_back(path.substr(dir.size() + 1));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Takes its argument by value so the caller's vector stays as it was.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// One tree goes through a tree copy, an update, a cross-drive move and a same-drive move, and each
// stage must leave every long name and the nested directories intact.
TEST(HostNames, KeptOnTreeCopyUpdateAndMoves) {
    Sandbox box;
    make_long_named_tree(box);
    // The source names no drive and is taken from the current one; the tree was written on C.
    const RunResult r = box.run({"\\SRC\\*.*", "D:\\BK", "/S", "/DS", "/BA"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(tree_below(box, 'D', "BK"), sorted(kLongNamedTree)) << r.out;
    EXPECT_EQ(box.read('D', "BK/My Documents/Sub Dir/d\xC3\xA9j\xC3\xA0 vu.txt"), "deep\n");
    // Activity lines still speak 8.3.
    EXPECT_FALSE(has(r.out, "Long File Name.txt")) << r.out;

    // Nothing changed since the first copy, so an update must select nothing and leave the backup
    // as it is.
    const RunResult again = box.run({"\\SRC\\*.*", "D:\\BK", "/S", "/DS", "/U", "/BA"});
    EXPECT_TRUE(has(again.out, "Selected 0 files")) << again.out;
    EXPECT_EQ(tree_below(box, 'D', "BK"), sorted(kLongNamedTree));

    // A move to another drive, then back by renaming on the same drive.
    const RunResult moved = box.run({"\\SRC\\*.*", "D:\\MV", "/S", "/DS", "/X", "/BA"});
    EXPECT_EQ(moved.exit_code, 0) << moved.out;
    EXPECT_EQ(tree_below(box, 'D', "MV"), sorted(kLongNamedTree)) << moved.out;
    // Source and target are both on D, which is the renaming case of a move.
    const RunResult renamed = box.run({"D:\\MV\\*.*", "D:\\BACK", "/S", "/DS", "/X", "/BA"});
    EXPECT_EQ(renamed.exit_code, 0) << renamed.out;
    EXPECT_EQ(tree_below(box, 'D', "BACK"), sorted(kLongNamedTree)) << renamed.out;
}

TEST(HostNames, NewNamePatternsAndTypedNamesAreCreatedAsGiven) {
    Sandbox box;
    box.write('C', "SRC/readme.md", "read me\n");
    // The "Y" on standard input answers the question the run asks; the name comes from readme with
    // the pattern's .TXT extension.
    const RunResult r = box.run({"\\SRC\\readme.md", "D:\\OUT\\*.TXT", "/BA"}, "Y");
    EXPECT_TRUE(box.exists('D', "OUT/README.TXT")) << r.out;
}

// The tree goes onto a diskette image that has never been formatted and back again; fsck.fat and
// mtools check the image in between, independently of the program.
TEST(HostNames, ALongNamedTreeGoesToABlankDisketteAndBack) {
    Sandbox box;
    make_long_named_tree(box);
    const fs::path img = box.root() / "blank.img";
    // The temporary stream creates a zero-length file and closes it at the end of the statement.
    std::ofstream{img};  // an empty image is a blank diskette
    // The image has no contents to tell its kind from, so ",1440" after its path gives the drive
    // kind.
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() + ";D=" + box.drive('D').string() +
                                    ";A=" + img.string() + ",1440");
    // Tells mtools to skip its geometry sanity checks; it is set both for the program's runs and
    // inline on the mdir command.
    box.set_env("MTOOLS_SKIP_CHECK", "1");
    const RunResult out = box.run({"\\SRC\\*.*", "A:\\", "/S", "/DS", "/BA"});
    EXPECT_EQ(out.exit_code, 0) << out.out;
    int rc = 0;
    // fsck.fat -n only checks and changes nothing; exit status 0 means it found no errors.
    const std::string check = run_shell("fsck.fat -n " + shell_quote(img.string()), &rc);
    EXPECT_EQ(rc, 0) << check;
    const std::string listing =
        run_shell("MTOOLS_SKIP_CHECK=1 mdir -/ -b -i " + shell_quote(img.string()) + " ::", &rc);
    for (const char* name :
         {"::/Long File Name.txt", "::/readme.md", "::/photo.JPEG", "::/My Documents/Sub Dir/"}) {
        EXPECT_TRUE(has(listing, name)) << name << " in\n" << listing;
    }

    // Reading the tree back from the image must give the same long names and the same bytes as the
    // original.
    const RunResult back = box.run({"A:\\*.*", "D:\\BACK", "/S", "/DS", "/BA"});
    EXPECT_EQ(back.exit_code, 0) << back.out;
    EXPECT_EQ(tree_below(box, 'D', "BACK"), sorted(kLongNamedTree)) << back.out;
    EXPECT_EQ(box.read('D', "BACK/My Documents/Sub Dir/d\xC3\xA9j\xC3\xA0 vu.txt"), "deep\n");
    EXPECT_EQ(box.read('D', "BACK/Long File Name.txt"), "long\n");
}

// The target directory holds the source's namesake, dated old enough for /U to replace it, next to
// a file whose name differs only after "Long File ". Both /R and /U must replace the namesake and
// leave the neighbour alone.
TEST(HostNames, ATargetIsOnlyItsOwnNamesake) {
    Sandbox box;
    box.write('C', "SRC/Long File Name.txt", "new name\n");
    box.write('D', "CL/Long File Aardvark.txt", "aardvark\n");
    box.write('D', "CL/Long File Name.txt", "old name\n");
    box.set_mtime('D', "CL/Long File Name.txt", 2020, 1, 1);
    for (const char* how : {"/R", "/U"}) {
        SCOPED_TRACE(how);
        const RunResult r = box.run({"\\SRC\\*.*", "D:\\CL\\", how, "/BA"});
        EXPECT_EQ(box.read('D', "CL/Long File Aardvark.txt"), "aardvark\n") << r.out;
        EXPECT_EQ(box.read('D', "CL/Long File Name.txt"), "new name\n") << r.out;
    }

    // Even a file whose real 8.3 name is the source's alias is not it.
    fs::create_directories(box.drive('E') / "CL");
    // The first activity line of a /T run gives the 8.3 alias the program uses for the source
    // name; the assert checks that it really is a ~ alias and not the plain name.
    const std::string alias = first_dos_name(box.run({"\\SRC\\*.*", "E:\\", "/T", "/BA"}).out);
    ASSERT_NE(alias.find('~'), std::string::npos) << alias;
    // A file whose real name is that alias must survive a /R run, with the long-named copy created
    // beside it.
    box.write('E', "CL/" + alias, "real 8.3\n");
    const RunResult r = box.run({"\\SRC\\*.*", "E:\\CL\\", "/R", "/BA"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(box.read('E', "CL/" + alias), "real 8.3\n");
    EXPECT_EQ(box.read('E', "CL/Long File Name.txt"), "new name\n");
}

// Two different names, neither of which the code page can express; if they fell onto one 8.3 name,
// the /R run would overwrite the existing file.
TEST(HostNames, NamesOutsideTheCodePageAreNeverTakenForEachOther) {
    Sandbox box;
    box.write('C', "SRC/\xE6\x97\xA5\xE6\x9C\xAC.txt", "nihon\n");
    box.write('D', "BK/\xE4\xB8\xAD\xE5\x9B\xBD.txt", "chuugoku\n");
    const RunResult r = box.run({"\\SRC\\*.*", "D:\\BK", "/R", "/BA"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(box.read('D', "BK/\xE4\xB8\xAD\xE5\x9B\xBD.txt"), "chuugoku\n");
    EXPECT_EQ(box.read('D', "BK/\xE6\x97\xA5\xE6\x9C\xAC.txt"), "nihon\n");
}

// The first /U run copies report_beta; after report_alpha is added, the second must select only
// that file and leave the earlier backup untouched.
TEST(HostNames, ANewNeighbourLeavesEarlierBackupsAlone) {
    Sandbox box;
    box.write('C', "DOCS/report_beta.txt", "beta\n");
    fs::create_directories(box.drive('D') / "BK");
    box.run({"\\DOCS\\*.*", "D:\\BK", "/U", "/BA"});
    box.write('C', "DOCS/report_alpha.txt", "alpha\n");
    const RunResult r = box.run({"\\DOCS\\*.*", "D:\\BK", "/U", "/BA"});
    EXPECT_TRUE(has(r.out, "Selected 1 files")) << r.out;
    EXPECT_EQ(box.read('D', "BK/report_beta.txt"), "beta\n");
    EXPECT_EQ(box.read('D', "BK/report_alpha.txt"), "alpha\n");
}

// Names with a newline, a backslash, wildcard characters, a control byte, invalid UTF-8, outer
// blanks and either case. Each file holds its own name in brackets, so a file copied under another
// file's name shows up as a mismatch.
TEST(HostNames, OddBytesComeThroughUnchanged) {
    Sandbox box;
    const std::vector<std::string> names = {"new\nline",  "back\\slash", "star*",
                                            "what?",      "ctl\x01x",    "bad\xFF\xFEutf8.txt",
                                            "  blanks  ", "UPPER.TXT",   "lower.txt"};
    for (const std::string& name : names) box.write('C', "SRC/" + name, "[" + name + "]");
    fs::create_directories(box.drive('D') / "BK");
    const RunResult r = box.run({"\\SRC\\*.*", "D:\\BK", "/BA"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(tree_below(box, 'D', "BK"), sorted(names)) << r.out;
    for (const std::string& name : names) EXPECT_EQ(box.read('D', "BK/" + name), "[" + name + "]");
}

// 70 nested directories and a 255-byte name (251 letters plus ".txt"), the usual Linux limit for
// one name.
TEST(HostNames, DeepTreesLongNamesAndBigDirectories) {
    Sandbox box;
    std::string deep = "SRC";
    for (int i = 1; i <= 70; ++i) deep += "/d" + std::to_string(i);
    box.write('C', deep + "/f.txt", "deep\n");
    const std::string longest(251, 'n');
    box.write('C', "SRC/" + longest + ".txt", "long\n");
    const RunResult r = box.run({"\\SRC\\*.*", "D:\\BK", "/S", "/DS", "/BA"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // substr(3) drops "SRC", so the expected path is "BK/d1/.../d70/f.txt".
    EXPECT_EQ(box.read('D', "BK" + deep.substr(3) + "/f.txt"), "deep\n");
    EXPECT_EQ(box.read('D', "BK/" + longest + ".txt"), "long\n");

    const fs::path big = box.drive('C') / "BIG";
    fs::create_directories(big);
    // 100000 empty entries; each temporary stream creates its file and closes it at the end of the
    // statement.
    for (int i = 0; i < 100000; ++i) std::ofstream(big / ("entry number " + std::to_string(i)));
    box.write('C', "BIG/keep.txt", "kept\n");
    // The name is typed as KEEP.TXT, but the host name keep.txt must be found among 100000
    // neighbours within the 60 second limit, and the copy keeps the host spelling.
    const RunResult b = box.run({"\\BIG\\KEEP.TXT", "D:\\", "/BA"}, "", 60);
    EXPECT_FALSE(b.timed_out);
    EXPECT_EQ(box.read('D', "keep.txt"), "kept\n") << b.out;
}

// A tree with every kind of thing a Linux folder holds besides files.
class LinkTree : public ::testing::Test {
  protected:
    // Besides two plain files, SRC holds a link to itself, a link to a directory outside the
    // drive, a dangling link, a relative link to a file, and a FIFO no one writes.
    void SetUp() override {
        box_.write('C', "SRC/a.txt", "a\n");
        box_.write('C', "SRC/sub/b.txt", "b\n");
        outside_ = box_.root() / "outside";
        fs::create_directories(outside_);
        std::ofstream(outside_ / "precious.txt") << "keep me\n";
        const fs::path src = box_.drive('C') / "SRC";
        fs::create_directory_symlink(".", src / "self");
        fs::create_directory_symlink(outside_, src / "sub/out");
        fs::create_symlink("nowhere", src / "dangling");
        fs::create_symlink("a.txt", src / "tofile");
        ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0644), 0);
    }
    // Compares the stored link text rather than what it resolves to, so "." and "a.txt" must be
    // recreated verbatim.
    static bool is_link_to(const fs::path& p, const fs::path& target) {
        return fs::is_symlink(p) && fs::read_symlink(p) == target;
    }

    Sandbox box_;
    fs::path outside_;
};

// The 30 second limit catches a run that follows the self link round and round or blocks opening
// the FIFO.
TEST_F(LinkTree, HostCopiesKeepLinksAsLinksAndSkipSpecialFiles) {
    const RunResult r = box_.run({"\\SRC\\*.*", "D:\\BK", "/S", "/DS", "/WH", "/BA"}, "", 30);
    ASSERT_FALSE(r.timed_out) << r.out;
    const fs::path bk = box_.drive('D') / "BK";
    EXPECT_EQ(box_.read('D', "BK/a.txt"), "a\n");
    EXPECT_EQ(box_.read('D', "BK/sub/b.txt"), "b\n");
    EXPECT_TRUE(is_link_to(bk / "self", "."));
    EXPECT_TRUE(is_link_to(bk / "sub/out", outside_));
    EXPECT_TRUE(is_link_to(bk / "dangling", "nowhere"));
    EXPECT_TRUE(is_link_to(bk / "tofile", "a.txt"));
    // symlink_status also catches an entry left as a link, which exists() on a link would look
    // through.
    EXPECT_FALSE(fs::exists(fs::symlink_status(bk / "pipe")));
    EXPECT_TRUE(has(r.out, "Not a file")) << r.out;
    // No activity from inside the self link or from the outside directory it could reach.
    EXPECT_FALSE(has(r.out, "Dir=C:\\SRC\\SELF")) << r.out;
    EXPECT_FALSE(has(r.out, "PRECIOUS")) << r.out;
}

// Naming the link itself on the command line copies what it points at; the "Y" on standard input
// answers the run's question.
TEST_F(LinkTree, ALinkNamedOnTheCommandLineIsFollowed) {
    const RunResult r = box_.run({"C:\\SRC\\SUB\\OUT", "D:\\VIA\\", "/S", "/BA"}, "Y", 30);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(box_.read('D', "VIA/precious.txt"), "keep me\n") << r.out;
}

// The outside file must survive the move, the moved link must keep its text, the source link must
// be gone, and the FIFO must stay.
TEST_F(LinkTree, AMoveTakesOnlyTheLinksNeverWhatTheyPointAt) {
    const RunResult r = box_.run({"C:\\SRC", "D:\\MV\\", "/S", "/DS", "/X", "/BA"}, "", 30);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(fs::exists(outside_ / "precious.txt"), true) << r.out;
    EXPECT_TRUE(is_link_to(box_.drive('D') / "MV/sub/out", outside_)) << r.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(box_.drive('C') / "SRC/sub/out")));
    EXPECT_TRUE(is_link_to(box_.drive('D') / "MV/tofile", "a.txt"));
    // The FIFO stays where it is, never opened.
    EXPECT_TRUE(fs::is_fifo(box_.drive('C') / "SRC/pipe"));
}

// A FAT image cannot hold links or FIFOs: the output must report both kinds, and the image must
// still pass fsck.fat.
TEST_F(LinkTree, OntoADisketteALinkedFileGoesAsItsContent) {
    const fs::path img = box_.root() / "floppy.img";
    int rc = 0;
    ASSERT_EQ((run_shell("mkfs.fat -C " + shell_quote(img.string()) + " 1440", &rc), rc), 0);
    box_.set_env("ZEFRA_DRIVES", "C=" + box_.drive('C').string() + ";A=" + img.string());
    const RunResult r = box_.run({"\\SRC\\*.*", "A:\\", "/S", "/DS", "/WH", "/BA"}, "", 30);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_TRUE(has(r.out, "Link")) << r.out;
    EXPECT_TRUE(has(r.out, "Not a file")) << r.out;
    EXPECT_TRUE(has(r.out, "Selected 3 files")) << r.out;  // a.txt, sub/b.txt, tofile
    const std::string check = run_shell("fsck.fat -n " + shell_quote(img.string()), &rc);
    EXPECT_EQ(rc, 0) << check;
}

}  // namespace
}  // namespace zefra::test
