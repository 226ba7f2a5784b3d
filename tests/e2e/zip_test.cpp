// ZIP members as sources under /IZ (listed, selected, extracted, copied and
// moved out of their archives) and the one-command-per-file mode /CD:, with
// archives made by Info-ZIP zip and by Python's zipfile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "sandbox.h"

namespace zefra::test {
namespace {

namespace fs = std::filesystem;

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0;
}

// Runs a shell line in a directory; its exit status.
int shell(const fs::path& dir, const std::string& line) {
    return std::system(("cd '" + dir.string() + "' && " + line).c_str());
}

// Runs a Python script in a directory (zipfile writes the archives).
void python(const fs::path& dir, const std::string& script) {
    const fs::path file = dir / ".make_zip.py";
    std::ofstream(file) << "import zipfile, time\n" << script;
    ASSERT_EQ(shell(dir, "python3 .make_zip.py"), 0) << script;
    fs::remove(file);
}

// The start of a short activity line: name and size.
std::string activity(const char* name, long size) {
    char text[64];
    std::snprintf(text, sizeof text, "%-12s%8ld  ", name, size);
    return text;
}

// What `unzip -l` lists of an archive: the member names, sorted.
std::vector<std::string> listed(const fs::path& archive) {
    std::vector<std::string> names;
    const std::string command = "unzip -Z1 '" + archive.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        names.push_back(name);
    }
    ::pclose(pipe);
    std::sort(names.begin(), names.end());
    return names;
}

class Zip : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have("zip") || !have("unzip") || !have("python3"))
            GTEST_SKIP() << "zip, unzip and python3 are needed";
        box.drive('E');
    }

    // D:\ZZ\TEST.ZIP made by Info-ZIP zip from A.TXT, B.DOC and DOCS\C.TXT,
    // beside an ordinary PLAIN.TXT.
    void make_test_zip() {
        box.write('D', "PACK/A.TXT", "member a\n");
        box.write('D', "PACK/B.DOC", "member b\n");
        box.write('D', "PACK/DOCS/C.TXT", "member c, in a folder\n");
        box.write('D', "ZZ/PLAIN.TXT", "plain\n");
        ASSERT_EQ(shell(box.drive('D') / "PACK", "zip -qr ../ZZ/TEST.ZIP A.TXT B.DOC DOCS"), 0);
        fs::remove_all(box.drive('D') / "PACK");
    }

    Sandbox box;
};

TEST_F(Zip, MembersMatchingThePatternAreCopiedAndTheArchiveIsNot) {
    make_test_zip();
    fs::create_directories(box.drive('E') / "ZZ");
    fs::create_directories(box.drive('D') / "ALL");
    const RunResult r = box.run({"D:\\ZZ\\*.TXT", "E:\\ZZ\\", "/IZ", "/NN", "/BA"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(box.tree('E'),
              (std::vector<std::string>{"ZZ/", "ZZ/A.TXT", "ZZ/C.TXT", "ZZ/PLAIN.TXT"}));
    EXPECT_EQ(box.read('E', "ZZ/A.TXT"), "member a\n");
    EXPECT_EQ(box.read('E', "ZZ/C.TXT"), "member c, in a folder\n");
    EXPECT_TRUE(has(r.out, activity("A.TXT", 9) + "Copied-New\n In ZIP D:\\ZZ\\TEST.ZIP\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "Selected 3 files containing 37 characters\n")) << r.out;
    // The work directory is gone again and the archive is as it was.
    EXPECT_EQ(box.tree('C'), std::vector<std::string>{});
    EXPECT_EQ(listed(box.drive('D') / "ZZ/TEST.ZIP"),
              (std::vector<std::string>{"A.TXT", "B.DOC", "DOCS/", "DOCS/C.TXT"}));

    // With *.* every member comes out, and still not the archive.
    const RunResult all = box.run({"D:\\ZZ\\*.*", "D:\\ALL\\", "/IZ", "/NN", "/BA"});
    EXPECT_EQ(box.tree('D'),
              (std::vector<std::string>{"ALL/", "ALL/A.TXT", "ALL/B.DOC", "ALL/C.TXT",
                                        "ALL/PLAIN.TXT", "ZZ/", "ZZ/PLAIN.TXT", "ZZ/TEST.ZIP"}))
        << all.out;
}

TEST_F(Zip, MembersAreSelectedByDateAndSize) {
    python(box.drive('D'), R"(
z = zipfile.ZipFile('SEL.ZIP', 'w')
z.writestr(zipfile.ZipInfo('OLD.TXT', (1990, 1, 2, 3, 4, 6)), 'old')
z.writestr(zipfile.ZipInfo('NEW.TXT', (2020, 5, 6, 7, 8, 10)), 'new member')
z.writestr(zipfile.ZipInfo('BIG.TXT', (2020, 5, 6, 7, 8, 10)), 'b' * 5000)
z.close()
)");
    const RunResult r =
        box.run({"D:\\*.TXT", "E:\\", "/IZ", "/D:)15JUN94", "/SZ:1000", "/BA", "/WH"});
    EXPECT_EQ(box.tree('E'), (std::vector<std::string>{"NEW.TXT"})) << r.out;
    EXPECT_TRUE(has(r.out, "OLD.TXT")) << r.out;
    EXPECT_TRUE(has(r.out, "skipped-Too Old")) << r.out;
    EXPECT_TRUE(has(r.out, "skipped-Too Large")) << r.out;
    // The member keeps its date and time.
    EXPECT_TRUE(has(r.out, activity("NEW.TXT", 10) + " 6MAY20  7:08a  Copied-New\n")) << r.out;
}

// A member written to a pipe has its sizes only after its data and in the
// central directory, a ZIP64 member only in its extra fields; every member
// after one must still be found.
TEST_F(Zip, StreamedAndZip64ArchivesListEveryMemberWithItsSize) {
    box.write('D', "PACK/ONE.TXT", "first member\n");
    box.write('D', "PACK/TWO.TXT", std::string(3000, '2'));
    box.write('D', "PACK/THREE.TXT", "third\n");
    box.write('D', "PACK/FOUR.TXT", "fourth\n");
    box.write('D', "PACK/FIVE.TXT", "fifth member\n");
    ASSERT_EQ(shell(box.drive('D') / "PACK", "zip -q - ONE.TXT TWO.TXT THREE.TXT | cat > ../P.ZIP"),
              0);
    ASSERT_EQ(shell(box.drive('D') / "PACK", "zip -q -fz ../Z64.ZIP FOUR.TXT FIVE.TXT"), 0);
    fs::remove_all(box.drive('D') / "PACK");
    const RunResult r = box.run({"D:\\*.TXT", "E:\\", "/IZ", "/NN", "/BA"});
    EXPECT_EQ(box.tree('E'),
              (std::vector<std::string>{"FIVE.TXT", "FOUR.TXT", "ONE.TXT", "THREE.TXT", "TWO.TXT"}))
        << r.out;
    EXPECT_EQ(box.read('E', "FIVE.TXT"), "fifth member\n");
    EXPECT_TRUE(has(r.out, activity("TWO.TXT", 3000) + "Copied-New\n")) << r.out;
    EXPECT_EQ(box.read('E', "TWO.TXT"), std::string(3000, '2'));
}

TEST_F(Zip, PythonArchivesOfEveryKind) {
    python(box.drive('D'), R"(
z = zipfile.ZipFile('KINDS.ZIP', 'w')
z.writestr('STORED.TXT', 'stored data', compress_type=zipfile.ZIP_STORED)
z.writestr('PACKED.TXT', 'packed ' * 200, compress_type=zipfile.ZIP_DEFLATED)
i = zipfile.ZipInfo('SUB/INNER.TXT', (2001, 2, 3, 4, 5, 6))
i.extra = b'\xfe\xca\x04\x00abcd'
z.writestr(i, 'inner with an extra field')
z.writestr('Long member name.txt', 'long')
z.close()
zipfile.ZipFile('EMPTY.ZIP', 'w').close()
data = open('KINDS.ZIP', 'rb').read()
open('SFX.ZIP', 'wb').write(b'MZ' + b'\x90' * 510 + data)
)");
    fs::create_directories(box.drive('D') / "SFX");
    fs::rename(box.drive('D') / "SFX.ZIP", box.drive('D') / "SFX/SFX.ZIP");
    const RunResult r = box.run({"D:\\*.*", "E:\\", "/IZ", "/NN", "/BA"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // A long name is listed under an alias and arrives under its own name.
    EXPECT_EQ(box.tree('E'), (std::vector<std::string>{"INNER.TXT", "Long member name.txt",
                                                       "PACKED.TXT", "STORED.TXT"}))
        << r.out;
    EXPECT_EQ(box.read('E', "PACKED.TXT"), [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "packed ";
        return s;
    }());
    EXPECT_EQ(box.read('E', "INNER.TXT"), "inner with an extra field");
    EXPECT_TRUE(has(r.out, "LONG~")) << r.out;

    // A self-extracting archive, whose first bytes are program code, and an
    // empty one list nothing.
    fs::create_directories(box.drive('E') / "SFX");
    const RunResult sfx = box.run({"D:\\SFX\\*.*", "E:\\SFX\\", "/IZ", "/NN", "/BA"});
    EXPECT_FALSE(box.exists('E', "SFX/STORED.TXT")) << sfx.out;
    EXPECT_TRUE(has(sfx.out, "No files") || has(sfx.out, "Selected 0 files")) << sfx.out;
}

TEST_F(Zip, MemberClimbingOutIsRefused) {
    python(box.drive('D'), R"(
z = zipfile.ZipFile('BAD.ZIP', 'w')
z.writestr('../x', 'escaped')
z.writestr('GOOD.TXT', 'good')
z.writestr('SAY"HI".TXT', 'quoted')
z.close()
)");
    fs::create_directories(box.drive('E') / "IN");
    const RunResult r = box.run({"D:\\*.*", "E:\\IN\\", "/IZ", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "Member ../x of D:\\BAD.ZIP refused")) << r.out;
    // No quoting carries a double quote: such a member is not named on a
    // command line at all.
    EXPECT_TRUE(has(r.out, "Name SAY\"HI\".TXT cannot be passed to a command\n")) << r.out;
    EXPECT_EQ(box.tree('E'), (std::vector<std::string>{"IN/", "IN/GOOD.TXT"}));
    EXPECT_FALSE(box.exists('E', "x"));
    EXPECT_FALSE(fs::exists(box.drive('C').parent_path() / "x"));
    EXPECT_EQ(r.exit_code, 1);
}

TEST_F(Zip, MovedMembersLeaveTheirArchiveAndOnlyThemselves) {
    python(box.drive('D'), R"(
z = zipfile.ZipFile('M.ZIP', 'w')
z.writestr(zipfile.ZipInfo('DOCS/README.TXT', (2020, 1, 1, 0, 0, 0)), 'new docs')
z.writestr(zipfile.ZipInfo('OLD/README.TXT', (1990, 1, 1, 0, 0, 0)), 'old docs')
z.writestr('KEEP.DOC', 'kept')
z.close()
)");
    const RunResult r = box.run({"D:\\*.TXT", "E:\\", "/IZ", "/X", "/D:)15JUN94", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, activity("README.TXT", 8) + "Moved-New\n In ZIP D:\\M.ZIP\n")) << r.out;
    EXPECT_EQ(box.read('E', "README.TXT"), "new docs");
    EXPECT_EQ(listed(box.drive('D') / "M.ZIP"),
              (std::vector<std::string>{"KEEP.DOC", "OLD/README.TXT"}));
    EXPECT_EQ(r.exit_code, 0);
}

TEST_F(Zip, PxAsksAboutTheMember) {
    make_test_zip();
    // Y for the first member, N for the second.
    const RunResult r = box.run({"D:\\ZZ\\?.TXT", "E:\\", "/IZ", "/PX", "/NN"}, "YN");
    EXPECT_TRUE(has(r.out, "/PX specified.  Delete the source file in the .ZIP file?\n")) << r.out;
    EXPECT_EQ(listed(box.drive('D') / "ZZ/TEST.ZIP"),
              (std::vector<std::string>{"B.DOC", "DOCS/", "DOCS/C.TXT"}));
    EXPECT_TRUE(box.exists('E', "A.TXT"));
    EXPECT_TRUE(box.exists('E', "C.TXT"));
}

TEST_F(Zip, TestModeExtractsAndMovesNothing) {
    make_test_zip();
    const RunResult r = box.run({"D:\\ZZ\\*.TXT", "E:\\", "/IZ", "/X", "/T", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "*Moved-New\n In ZIP D:\\ZZ\\TEST.ZIP\n")) << r.out;
    EXPECT_EQ(listed(box.drive('D') / "ZZ/TEST.ZIP").size(), 4u);
    EXPECT_TRUE(box.tree('E').empty());
    EXPECT_FALSE(box.exists('C', "ZEFRA.TMP"));
}

// A file of the member's name left in the work directory by another run is
// not what gets copied.
TEST_F(Zip, StaleWorkFileIsReplaced) {
    make_test_zip();
    box.write('C', "ZEFRA.TMP/A.TXT", "stale, from an earlier run");
    const RunResult r = box.run({"D:\\ZZ\\A.TXT", "E:\\", "/IZ", "/X", "/NN", "/BA", "/DZ"});
    EXPECT_EQ(box.read('E', "A.TXT"), "member a\n") << r.out;
    EXPECT_FALSE(box.exists('C', "ZEFRA.TMP"));
    // Under /DZ the archivers' output goes beside the program, never into
    // the current directory.
    EXPECT_TRUE(fs::exists(box.home() / "RPT1"));
    EXPECT_TRUE(fs::exists(box.home() / "RTP2"));
    EXPECT_EQ(box.tree('C'), std::vector<std::string>{});
}

TEST_F(Zip, FailedExtractionFailsTheFile) {
    python(box.drive('D'), R"(
z = zipfile.ZipFile('DMG.ZIP', 'w')
z.writestr('DMG.TXT', 'some data that will be damaged', compress_type=zipfile.ZIP_STORED)
z.close()
b = bytearray(open('DMG.ZIP', 'rb').read())
at = b.find(b'some data')
b[at] = ord('S')
open('DMG.ZIP', 'wb').write(bytes(b))
)");
    const RunResult r = box.run({"D:\\*.TXT", "E:\\", "/IZ", "/X", "/NN", "/BA"});
    EXPECT_TRUE(has(r.out, "Error extracting DMG.TXT from D:\\DMG.ZIP\n")) << r.out;
    EXPECT_TRUE(has(r.out, "copy error!\n")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(box.exists('E', "DMG.TXT"));
    // Not moved: the member is still in its archive.
    EXPECT_EQ(listed(box.drive('D') / "DMG.ZIP"), (std::vector<std::string>{"DMG.TXT"}));
}

TEST_F(Zip, FailedMemberDeletionCountsAsCopied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
    make_test_zip();
    fs::permissions(box.drive('D') / "ZZ", fs::perms::owner_write, fs::perm_options::remove);
    const RunResult r = box.run({"D:\\ZZ\\A.TXT", "E:\\", "/IZ", "/X", "/NN", "/BA"});
    fs::permissions(box.drive('D') / "ZZ", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(has(r.out, "Error deleting A.TXT from D:\\ZZ\\TEST.ZIP\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Copied-New\n In ZIP")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.read('E', "A.TXT"), "member a\n");
    EXPECT_EQ(listed(box.drive('D') / "ZZ/TEST.ZIP").size(), 4u);
}

// Where the current drive's root cannot be written, the work directory is
// made in the program's own directory, and '#' names it there.
TEST_F(Zip, WorkDirectoryFallsBackToTheProgramDirectory) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
    make_test_zip();
    fs::permissions(box.drive('C'), fs::perms::owner_write, fs::perm_options::remove);
    const RunResult copy = box.run({"D:\\ZZ\\A.TXT", "E:\\", "/IZ", "/NN", "/BA", "/DZ"});
    const RunResult cmd = box.run({"D:\\ZZ\\A.TXT", "E:\\", "/IZ", "/CD:ECHO[#"});
    fs::permissions(box.drive('C'), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(copy.exit_code, 0) << copy.out;
    EXPECT_EQ(box.read('E', "A.TXT"), "member a\n");
    EXPECT_FALSE(fs::exists(box.home() / "ZEFRA.TMP"));
    // Under /DZ the archivers' output goes beside the program, never into
    // the current directory.
    EXPECT_TRUE(fs::exists(box.home() / "RPT1"));
    EXPECT_FALSE(box.exists('C', "RPT1"));
    EXPECT_TRUE(has(cmd.out, "\\ZEFRA.TMP\\A.TXT <===")) << cmd.out;
    EXPECT_FALSE(has(cmd.out, "C:\\ZEFRA.TMP")) << cmd.out;
    EXPECT_EQ(cmd.exit_code, 0) << cmd.out;
}

TEST(Command, TestModeShowsEachCommand) {
    Sandbox box;
    box.write('C', "TMP/A.BAK", "a");
    box.write('C', "TMP/B.BAK", "b");
    const RunResult r = box.run({"C:\\TMP\\*.BAK", "D:\\", "/CD:COPY[#[@", "/T"});
    EXPECT_TRUE(has(r.out, "Would build cmd: ===> COPY C:\\TMP\\A.BAK D:\\A.BAK <===\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Would build cmd: ===> COPY C:\\TMP\\B.BAK D:\\B.BAK <===\n")) << r.out;
    EXPECT_TRUE(box.tree('D').empty());
    EXPECT_EQ(box.tree('C'), (std::vector<std::string>{"TMP/", "TMP/A.BAK", "TMP/B.BAK"}));
}

TEST(Command, CommandFileGetsOneLinePerFile) {
    Sandbox box;
    box.write('C', "TMP/A.BAK", "a");
    box.write('C', "TMP/B.BAK", "b");
    box.write('C', "CMDS.BAT", "earlier content\r\n");
    const RunResult r = box.run({"C:\\TMP\\*.BAK", "D:\\", "/CD:DEL[#", "/CF:CMDS.BAT"});
    EXPECT_EQ(box.read('C', "CMDS.BAT"), "DEL C:\\TMP\\A.BAK\r\nDEL C:\\TMP\\B.BAK\r\n") << r.out;
    EXPECT_TRUE(box.exists('C', "TMP/A.BAK"));
    EXPECT_EQ(r.exit_code, 0);

    const RunResult bad = box.run({"C:\\TMP\\*.BAK", "D:\\", "/CD:DEL[#", "/CF:NO\\CMDS.BAT"});
    EXPECT_TRUE(has(bad.out, "Error creating cmd file NO\\CMDS.BAT\n")) << bad.out;
    EXPECT_NE(bad.exit_code, 0);
}

TEST(Command, CommandsRun) {
    Sandbox box;
    box.write('C', "TMP/A.BAK", "a");
    box.write('C', "TMP/B.BAK", "bb");
    const RunResult copy = box.run({"C:\\TMP\\*.BAK", "D:\\", "/CD:COPY[#[@"});
    EXPECT_TRUE(has(copy.out, "Executing ===> COPY C:\\TMP\\A.BAK D:\\A.BAK <===\n")) << copy.out;
    EXPECT_EQ(box.read('D', "B.BAK"), "bb");
    EXPECT_TRUE(has(copy.out, "Selected 2 files containing 3 characters\n")) << copy.out;

    const RunResult echo = box.run({"C:\\TMP\\A.BAK", "D:\\", "/CD:ECHO[$[IS[HERE"});
    EXPECT_TRUE(has(echo.out, "A.BAK IS HERE\n")) << echo.out;

    const RunResult del = box.run({"C:\\TMP\\*.BAK", "D:\\", "/CD:DEL[#"});
    EXPECT_EQ(del.exit_code, 0) << del.out;
    EXPECT_TRUE(box.tree('C') == std::vector<std::string>{"TMP/"}) << del.out;

    // A command that fails ends the run through the command-error exit.
    box.write('C', "TMP/C.BAK", "c");
    const RunResult fails = box.run({"C:\\TMP\\C.BAK", "D:\\", "/CD:TYPE[C:]NONE.TXT"});
    EXPECT_NE(fails.exit_code, 0) << fails.out;
}

// A host program gets each substituted name as one argument, whatever
// characters it holds.
TEST(Command, NameWithSpecialCharactersStaysOneArgument) {
    Sandbox box;
    const fs::path bin = box.root() / "bin";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "args");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n";
    }
    fs::permissions(bin / "args", fs::perms::owner_all);
    box.set_env("PATH", bin.string() + ":" + std::getenv("PATH"));
    box.write('C', "IN/a & b%c^d e.txt", "x");
    box.write('C', "IN/X&Y%Z^.TXT", "y");
    const RunResult r = box.run({"C:\\IN\\*.*", "D:\\", "/CD:ARGS[#"});
    EXPECT_TRUE(has(r.out, "<" + (box.drive('C') / "IN/a & b%c^d e.txt").string() + ">\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "<" + (box.drive('C') / "IN/X&Y%Z^.TXT").string() + ">\n")) << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// A line that would pass the limit is refused, never cut: the file fails
// and the run goes on.
TEST(Command, OverlongLineIsRefused) {
    Sandbox box;
    const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG";
    box.write('C', deep + "/A.TXT", "a");
    const std::string dos_dir = "C:\\" + [&] {
        std::string d = deep;
        std::replace(d.begin(), d.end(), '/', '\\');
        return d;
    }();
    const RunResult r = box.run({dos_dir + "\\A.TXT", "D:\\", "/CD:ECHO[#[#[#[#[#"});
    EXPECT_TRUE(has(r.out, "is longer than 255 characters; not run\n")) << r.out;
    EXPECT_FALSE(has(r.out, "Executing")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has(r.out, "Selected 0 files")) << r.out;
}

TEST_F(Zip, CommandsOnMembersRunOnTheirExtractedCopy) {
    make_test_zip();
    const RunResult test = box.run({"D:\\ZZ\\A.TXT", "E:\\", "/IZ", "/CD:COPY[#[@", "/T"});
    EXPECT_TRUE(has(test.out, "Would build cmd: ===> COPY C:\\ZEFRA.TMP\\A.TXT E:\\A.TXT <===\n"))
        << test.out;
    const RunResult run = box.run({"D:\\ZZ\\*.TXT", "E:\\", "/IZ", "/CD:COPY[#[@"});
    EXPECT_TRUE(has(run.out, "Executing ===> COPY C:\\ZEFRA.TMP\\A.TXT E:\\A.TXT <===\n"))
        << run.out;
    EXPECT_EQ(box.read('E', "A.TXT"), "member a\n");
    EXPECT_EQ(box.read('E', "C.TXT"), "member c, in a folder\n");
    EXPECT_EQ(box.read('E', "PLAIN.TXT"), "plain\n");
    // The copies are deleted and the directory removed; the archive stays.
    EXPECT_FALSE(box.exists('C', "ZEFRA.TMP"));
    EXPECT_EQ(listed(box.drive('D') / "ZZ/TEST.ZIP").size(), 4u);
    EXPECT_EQ(run.exit_code, 0) << run.out;
}

}  // namespace
}  // namespace zefra::test
