/*
 * Tests the DOS command processor end to end: internal commands, redirection, host programs run
 * for external names, and the built-in PKUNZIP and PKZIP handling of zip archives, plus the line
 * parser and name patterns on their own. CommandTest builds a temporary host tree and maps it as
 * drives C: and D: through set_up_host. It gives CommandProcessor an Io whose output appends to
 * console_ and whose key reads take from the keys_ queue. run() clears console_ before each line,
 * so each check sees only that line's output. Archives are made with the host zip tool and are
 * sometimes patched byte by byte to be damaged or misleading.
 */
#include "platform/command/command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/command/command_parts.h"
#include "platform/command/zip_directory.h"
#include "platform/setup.h"
#include "tests/support/temp_dir.h"

namespace zefra::platform {
namespace {

namespace fs = std::filesystem;

// A fresh tree mapped as C: (the working directory) and D:, with a few
// files; commands run with their console output captured.
class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        top_ = test::make_temp_dir("cmd");
        ASSERT_FALSE(top_.empty());
        // create_directory needs each parent to exist, so c comes before c/sub and work before
        // work/dir.
        for (const char* d : {"c", "c/sub", "d", "work", "work/dir"}) fs::create_directory(path(d));
        write("c/a.txt", "alpha");
        // B.TXT holds a Ctrl-Z byte mid-file, which TYPE stops at but COPY carries over.
        write("c/b.txt", std::string("beta\x1Atail"));
        write("c/sub/s.dat", "sub data");
        // Makes local time UTC for the whole process, so time conversions do not vary with the
        // host's zone.
        setenv("TZ", "UTC0", 1);
        tzset();
        std::string error;
        const std::string drives = "C=" + path("c") + ";D=" + path("d");
        // Tests expect C: to be the current drive at its root after this, with D: mapped to d.
        HostSetup setup = set_up_host(drives.c_str(), path("home"), path("c"), error);
        ASSERT_EQ(error, "");
        dos_ = std::move(setup.dos);
        CommandProcessor::Io io;
        io.write_stdout = [this](std::string_view s) { console_ += s; };
        // Takes one queued key per read and returns its byte value; once keys_ is empty, every
        // read returns the same fixed code.
        io.read_key = [this]() -> std::uint16_t {
            if (keys_.empty()) return 0x011B;
            const char k = keys_.front();
            keys_.erase(0, 1);
            return static_cast<std::uint8_t>(k);
        };
        shell_ = std::make_unique<CommandProcessor>(*dos_, io);
    }
    void TearDown() override {
        // The processor was built on *dos_, so it is dropped before the Dos, and the tree is
        // removed last.
        shell_.reset();
        dos_.reset();
        fs::remove_all(top_);
    }

    std::string path(const std::string& rel) const { return top_ + "/" + rel; }
    void write(const std::string& rel, const std::string& text) const {
        std::ofstream(path(rel), std::ios::binary) << text;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(path(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& rel) const { return fs::exists(path(rel)); }
    long mtime(const std::string& rel) const {
        // st stays zeroed if stat fails, so a missing file reads as time 0.
        struct stat st {};
        ::stat(path(rel).c_str(), &st);
        return static_cast<long>(st.st_mtime);
    }
    // Runs a host shell line for the fixture only (making archives).
    int host(const std::string& line) const { return std::system(line.c_str()); }

    // Clears console_ first, so after the call it holds only this line's output; only the status
    // is returned.
    int run(const std::string& line) {
        console_.clear();
        return shell_->run(line).status;
    }

    std::string top_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<CommandProcessor> shell_;
    std::string console_;
    std::string keys_;
};

struct ConsoleCase {
    const char* line;
    int status;
    const char* console;
};

// Status is 0 on success and 1 for each error shown; a blank line and EXIT both succeed silently.
TEST_F(CommandTest, ConsoleOutputOfInternalCommands) {
    const ConsoleCase cases[] = {
        {"ECHO HELLO  WORLD", 0, "HELLO  WORLD\n"},
        {"ECHO", 0, "ECHO is on\n"},
        {"ECHO.", 0, "\n"},
        {"ECHO OFF", 0, ""},
        {"TYPE B.TXT", 0, "beta"},  // ends at Ctrl-Z
        {"TYPE C:\\SUB\\S.DAT", 0, "sub data"},
        {"TYPE NONE.TXT", 1, "File not found - NONE.TXT\n"},
        {"TYPE *.TXT", 1, "Invalid filename or file not found\n"},
        {"ECHO X > NUL", 0, ""},
        {"ECHO X > CON", 0, "X\n"},
        {"VER", 0, "\nDOS Version 6.22\n\n"},
        {"CD", 0, "C:\\\n"},
        {"CD D:", 0, "D:\\\n"},
        {"CD NOWHERE", 1, "Invalid directory\n"},
        {"Q:", 1, "Invalid drive specification\n"},
        {"DIR /Q", 1, "Invalid switch - /Q\n"},
        {"ECHO A | MORE", 1, "Pipes are not supported\n"},
        {"ECHO A >", 1, "Syntax error\n"},
        {"TYPE A.TXT < NONE.TXT", 1, "File not found\n"},
        {"NOSUCHPROGRAMXYZ 1 2", 1, "Bad command or file name\n"},
        {"   ", 0, ""},
        {"EXIT", 0, ""},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.status);
        EXPECT_EQ(console_, c.console);
    }
}

// Redirected text gets DOS CR LF line ends, >> appends, and a redirection may stand before the
// command. A bad target directory fails before any file is made, and NUL is a device, never a file
// in the directory.
TEST_F(CommandTest, RedirectionWritesDosTextFiles) {
    EXPECT_EQ(run("ECHO ONE > OUT.TXT"), 0);
    EXPECT_EQ(run("ECHO TWO>>OUT.TXT"), 0);
    EXPECT_EQ(run(">>OUT.TXT ECHO THREE"), 0);
    EXPECT_EQ(console_, "");
    EXPECT_EQ(read("c/OUT.TXT"), "ONE\r\nTWO\r\nTHREE\r\n");
    EXPECT_EQ(run("TYPE B.TXT > SUB\\COPY.TXT"), 0);
    EXPECT_EQ(read("c/sub/COPY.TXT"), "beta");  // data as it stands
    EXPECT_EQ(run("ECHO X > \"Q.TXT\""), 0);
    EXPECT_EQ(read("c/Q.TXT"), "X\r\n");
    EXPECT_EQ(run("ECHO X > NOWHERE\\OUT.TXT"), 1);
    EXPECT_EQ(console_, "Path not found - NOWHERE\\OUT.TXT\n");
    EXPECT_FALSE(exists("c/NUL"));
}

TEST_F(CommandTest, DirectoriesAndDrives) {
    // RD refuses the current directory and a non-empty one. After D: the drive number becomes 3,
    // and a relative redirection then writes under d.
    EXPECT_EQ(run("MD NEW"), 0);
    EXPECT_TRUE(fs::is_directory(path("c/NEW")));
    EXPECT_EQ(run("MD NEW"), 1);
    EXPECT_EQ(console_, "Unable to create directory\n");
    EXPECT_EQ(run("CD NEW"), 0);
    EXPECT_EQ(run("CD"), 0);
    EXPECT_EQ(console_, "C:\\NEW\n");
    EXPECT_EQ(run("RD \\NEW"), 1);
    EXPECT_EQ(console_, "Attempt to remove current directory - \\NEW\n");
    EXPECT_EQ(run("CD.."), 0);
    EXPECT_EQ(run("RD SUB"), 1);
    EXPECT_EQ(console_, "Invalid path, not directory,\nor directory not empty\n");
    EXPECT_EQ(run("RD NEW"), 0);
    EXPECT_FALSE(exists("c/NEW"));
    EXPECT_EQ(run("D:"), 0);
    EXPECT_EQ(dos_->current_drive(), 3);
    EXPECT_EQ(run("ECHO ON D > F.TXT"), 0);
    EXPECT_EQ(read("d/F.TXT"), "ON D\r\n");
}

TEST_F(CommandTest, CopyRenameDelete) {
    EXPECT_EQ(run("COPY A.TXT SUB"), 0);
    EXPECT_EQ(console_, "        1 file(s) copied\n");
    EXPECT_EQ(read("c/sub/A.TXT"), "alpha");
    EXPECT_LE(std::abs(mtime("c/sub/A.TXT") - mtime("c/a.txt")), 2);  // DOS keeps 2 s steps

    // /V lists each name, and a *.BAK target renames each copy by template.
    EXPECT_EQ(run("COPY *.TXT D:\\*.BAK /V"), 0);
    EXPECT_EQ(console_, "A.TXT\nB.TXT\n        2 file(s) copied\n");
    EXPECT_EQ(read("d/B.BAK"), std::string("beta\x1Atail"));

    EXPECT_EQ(run("COPY *.TXT D:ALL.TXT"), 0);  // several into one file: joined
    EXPECT_EQ(read("d/ALL.TXT"), std::string("alphabeta\x1Atail"));

    // A file copied onto itself is caught even though the two names are spelled differently.
    EXPECT_EQ(run("COPY A.TXT C:\\A.TXT"), 1);
    EXPECT_EQ(console_, "File cannot be copied onto itself\n        0 file(s) copied\n");
    EXPECT_EQ(read("c/a.txt"), "alpha");
    EXPECT_EQ(run("COPY NONE.* D:"), 1);
    EXPECT_EQ(console_, "File not found - NONE.*\n        0 file(s) copied\n");

    EXPECT_EQ(run("REN D:\\*.BAK *.OLD"), 0);
    EXPECT_TRUE(exists("d/A.OLD"));
    EXPECT_TRUE(exists("d/B.OLD"));
    // REN refuses a new name with a drive or path, and a new name that already exists.
    EXPECT_EQ(run("REN D:\\A.OLD C:\\X.TXT"), 1);
    EXPECT_EQ(console_, "Invalid parameter\n");
    EXPECT_EQ(run("REN D:\\A.OLD B.OLD"), 1);
    EXPECT_EQ(console_, "Duplicate file name or file not found\n");

    ::chmod(path("d/B.OLD").c_str(), 0444);
    // B.OLD is read-only on the host, so DEL removes A.OLD, reports B.OLD and returns 1.
    EXPECT_EQ(run("DEL D:\\*.OLD"), 1);
    EXPECT_EQ(console_, "Access denied - D:\\B.OLD\n");
    EXPECT_FALSE(exists("d/A.OLD"));
    EXPECT_TRUE(exists("d/B.OLD"));
    EXPECT_EQ(run("ERASE NONE.TXT"), 1);
    EXPECT_EQ(console_, "File not found\n");
}

TEST_F(CommandTest, DeletingEveryFileAsksFirst) {
    // keys_ queues the prompt's answer, which is echoed. DEL of a directory name, like SUB\*.*,
    // means every file in it, but the directory itself stays.
    keys_ = "n";
    EXPECT_EQ(run("DEL SUB"), 0);
    EXPECT_EQ(console_, "All files in directory will be deleted!\nAre you sure (Y/N)?n\n");
    EXPECT_TRUE(exists("c/sub/s.dat"));
    keys_ = "Y";
    EXPECT_EQ(run("DEL SUB\\*.*"), 0);
    EXPECT_FALSE(exists("c/sub/s.dat"));
    EXPECT_TRUE(exists("c/sub"));
}

// The listing reads back as an input list: entry lines carry the name in
// columns 0-11 and '-' at columns 25 and 28.
TEST_F(CommandTest, DirListing) {
    // Redirected so the listing can be read back. getline leaves each line's CR on, which the
    // prefix and column checks ignore.
    EXPECT_EQ(run("DIR > LIST.TXT"), 0);
    std::istringstream in(read("c/LIST.TXT"));
    std::string text = in.str();
    EXPECT_NE(text.find(" Volume in drive C has no label\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" Directory of C:\\\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" File(s) "), std::string::npos) << text;
    bool saw_a = false, saw_sub = false;
    for (std::string line; std::getline(in, line);) {
        // The name is padded to 8 columns before the extension: this is A.TXT's line, and 5 is the
        // size of "alpha".
        if (line.rfind("A        TXT", 0) == 0) {
            saw_a = true;
            ASSERT_GT(line.size(), 34u) << line;
            EXPECT_EQ(line[25], '-') << line;
            EXPECT_EQ(line[28], '-') << line;
            EXPECT_NE(line.find("         5 "), std::string::npos) << line;
        }
        if (line.rfind("SUB ", 0) == 0) saw_sub = line.find("<DIR>") != std::string::npos;
    }
    EXPECT_TRUE(saw_a) << text;
    EXPECT_TRUE(saw_sub) << text;
    // /B lists bare names only.
    EXPECT_EQ(run("DIR SUB /B"), 0);
    EXPECT_EQ(console_, "S.DAT\n");
    EXPECT_EQ(run("DIR *.XYZ"), 1);
    EXPECT_NE(console_.find("File not found\n"), std::string::npos);
}

// External names run host programs with the name folded to lower case, so PRINTF runs printf, and
// a .EXE suffix is dropped, as TRUE.EXE shows.
TEST_F(CommandTest, HostProgramsGetOneArgumentPerWordAndHostPaths) {
    // A hostile text stays one argument; nothing reads it as a command.
    EXPECT_EQ(run("PRINTF [%s][%s] \"A;RM -RF\" \"$(touch PWNED)\" > OUT.TXT"), 0);
    EXPECT_EQ(read("c/OUT.TXT"), "[A;RM -RF][$(touch PWNED)]");
    // The quoted $(...) reached printf as text, and neither spelling of the file it names was
    // made, so no shell read the line.
    EXPECT_FALSE(exists("c/PWNED"));
    EXPECT_FALSE(exists("c/pwned"));

    // DOS paths of files arrive as host paths; input comes from a DOS file.
    EXPECT_EQ(run("CAT A.TXT SUB\\S.DAT > CAT.TXT"), 0);
    EXPECT_EQ(read("c/CAT.TXT"), "alphasub data");
    EXPECT_EQ(run("CAT < C:\\A.TXT > D:\\IN.TXT"), 0);
    EXPECT_EQ(read("d/IN.TXT"), "alpha");
    EXPECT_EQ(run("CAT < NUL > E.TXT"), 0);
    EXPECT_EQ(read("c/E.TXT"), "");

    // The program runs in the current DOS directory.
    EXPECT_EQ(run("CD SUB"), 0);
    EXPECT_EQ(run("PWD > P.TXT"), 0);
    EXPECT_EQ(read("c/sub/P.TXT"), fs::canonical(path("c/sub")).string() + "\n");

    // A host program's non-zero exit shows as status 1.
    EXPECT_EQ(run("FALSE"), 1);
    EXPECT_EQ(run("TRUE.EXE > NUL"), 0);
}

TEST_F(CommandTest, ExtractAndDeleteArchiveMembers) {
    write("work/one.txt", "first");
    write("work/dir/two.txt", "second");
    write("work/long-name.text", "long");
    ASSERT_EQ(host("cd " + path("work") + " && zip -q " + path("c/arc.zip") +
                   " one.txt dir/two.txt long-name.text"),
              0);
    // The target directory is made first; PKUNZIP needs an existing one, as the \NOPE case shows.
    EXPECT_EQ(run("MD \\ZEFRA.TMP"), 0);
    EXPECT_EQ(run("PKUNZIP C:\\ARC.ZIP ONE.TXT \\ZEFRA.TMP > NUL"), 0);
    EXPECT_EQ(console_, "");
    EXPECT_EQ(read("c/ZEFRA.TMP/ONE.TXT"), "first");
    // ARC without an extension finds ARC.ZIP, and a trailing backslash on the target is accepted.
    EXPECT_EQ(run("PKUNZIP ARC TWO.TXT \\ZEFRA.TMP\\ > RPT1"), 0);
    EXPECT_EQ(read("c/ZEFRA.TMP/TWO.TXT"), "second");  // the member's path is dropped
    EXPECT_FALSE(exists("c/ZEFRA.TMP/dir"));
    // A long member name lands under its host name, which DOS look-ups find.
    EXPECT_EQ(run("PKUNZIP ARC.ZIP LONG-NAME.TEXT \\ZEFRA.TMP > NUL"), 0);
    EXPECT_EQ(read("c/ZEFRA.TMP/long-name.text"), "long");
    EXPECT_TRUE(dos_->get_attributes("\\ZEFRA.TMP\\LONG-NAME.TEXT").ok());
    EXPECT_EQ(run("PKUNZIP ARC.ZIP ONE.TXT \\NOPE"), 1);
    EXPECT_EQ(console_, "Path not found - \\NOPE\\ONE.TXT\n");
    EXPECT_EQ(run("PKUNZIP ARC.ZIP NONE.TXT \\ZEFRA.TMP"), 1);
    EXPECT_EQ(run("PKUNZIP NOARC.ZIP ONE.TXT \\ZEFRA.TMP"), 1);

    // -d deletes the member. The host unzip then lists and tests the archive, showing it stayed
    // valid and kept dir/two.txt.
    EXPECT_EQ(run("PKZIP C:\\ARC.ZIP ONE.TXT -d > NUL"), 0);
    const std::string listing = path("work/list.txt");
    ASSERT_EQ(host("unzip -l " + path("c/arc.zip") + " > " + listing), 0);
    const std::string names = read("work/list.txt");
    EXPECT_EQ(names.find("one.txt"), std::string::npos) << names;
    EXPECT_NE(names.find("dir/two.txt"), std::string::npos) << names;
    EXPECT_EQ(host("unzip -tq " + path("c/arc.zip") + " > /dev/null"), 0);
    // Without -d, PKZIP does nothing and fails.
    EXPECT_EQ(run("PKZIP ARC.ZIP TWO.TXT"), 1);  // only -d is carried out
    EXPECT_EQ(run("PKZIP ARC.ZIP NONE.TXT -d"), 1);
}

// A member's whole stored name names it alone: the member a listing gave is
// the one extracted or deleted, never another of the same last name.
TEST_F(CommandTest, WholeStoredNameNamesOneMember) {
    for (const char* d : {"work/DOCS", "work/OLD"}) fs::create_directory(path(d));
    write("work/DOCS/README.TXT", "new docs");
    write("work/OLD/README.TXT", "old docs");
    ASSERT_EQ(host("cd " + path("work") + " && zip -q " + path("c/arc.zip") +
                   " DOCS/README.TXT OLD/README.TXT"),
              0);
    EXPECT_EQ(run("MD OUT"), 0);
    // A quoted name with its path picks that member alone, and the file lands in OUT without the
    // OLD directory.
    EXPECT_EQ(run("PKUNZIP ARC.ZIP \"OLD/README.TXT\" OUT > NUL"), 0);
    EXPECT_EQ(read("c/OUT/README.TXT"), "old docs");
    EXPECT_EQ(run("PKZIP ARC.ZIP DOCS/README.TXT -d > NUL"), 0);
    const std::string listing = path("work/list.txt");
    ASSERT_EQ(host("unzip -Z1 " + path("c/arc.zip") + " > " + listing), 0);
    EXPECT_EQ(read("work/list.txt"), "OLD/README.TXT\n");
    // A bare name is still a pattern for the names without their paths.
    EXPECT_EQ(run("PKUNZIP ARC.ZIP README.* OUT"), 0);
    // Only OLD/README.TXT remains, so the pattern finds one member, shown without its path.
    EXPECT_EQ(console_, " Extracting: README.TXT\n");
}

// The member list of /IZ: sizes from the central directory, so a member
// written to a pipe is listed with its size and the ones after it too.
TEST_F(CommandTest, ZipMembersAreListedFromTheCentralDirectory) {
    write("work/one.txt", "first");
    write("work/Two Long Name.txt", std::string(2000, 't'));
    write("work/three.txt", "third");
    // zip writes to standard output here, so the local headers carry no sizes ahead of the data;
    // the checks of 2000 and 5 therefore prove the sizes came from the central directory.
    ASSERT_EQ(
        host("cd " + path("work") + " && zip -q - one.txt 'Two Long Name.txt' three.txt | cat > " +
             path("c/piped.zip")),
        0);
    auto listed = list_zip_members(*dos_, "C:\\PIPED.ZIP");
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->members.size(), 3u);
    EXPECT_EQ(listed->members[1].stored_name, "Two Long Name.txt");
    EXPECT_EQ(listed->members[1].size, 2000u);
    // A long name with blanks gets a short DOS name beginning TWOL~; a name already in 8.3 form
    // keeps its upper-cased form.
    EXPECT_EQ(listed->members[1].dos_name.substr(0, 5), "TWOL~");
    EXPECT_EQ(listed->members[2].dos_name, "THREE.TXT");
    EXPECT_EQ(listed->members[2].size, 5u);

    // Program code in front: nothing. No central directory: the local
    // headers as far as they go, the cut one marked.
    const std::string zip = read("c/piped.zip");
    // 102 bytes before the archive shift every offset the central directory holds. The test
    // expects an ok result with no members, not an error.
    write("c/sfx.zip", "MZ" + std::string(100, '\x90') + zip);
    ASSERT_TRUE(list_zip_members(*dos_, "C:\\SFX.ZIP").ok());
    EXPECT_TRUE(list_zip_members(*dos_, "C:\\SFX.ZIP")->members.empty());
    write("work/a.txt", "aaaa");
    write("work/b.txt", "bbbb");
    ASSERT_EQ(host("cd " + path("work") + " && zip -q -0 " + path("work/ab.zip") + " a.txt b.txt"),
              0);
    const std::string ab = read("work/ab.zip");
    // Cuts two bytes into the first "b.txt", which lies in b.txt's local header name, since -0
    // stores a.txt's data as is. a.txt is whole and b.txt's header is not, so one member is listed
    // and the result is marked damaged.
    write("c/cut.zip", ab.substr(0, ab.find("b.txt") + 2));
    auto cut = list_zip_members(*dos_, "C:\\CUT.ZIP");
    ASSERT_TRUE(cut.ok());
    ASSERT_EQ(cut->members.size(), 1u);
    EXPECT_EQ(cut->members[0].stored_name, "a.txt");
    EXPECT_TRUE(cut->damaged);
    // A missing archive is an error, not an empty list.
    EXPECT_FALSE(list_zip_members(*dos_, "C:\\NONE.ZIP").ok());
}

// Member names that climb out of the target directory or start at a root
// are refused; nothing is written anywhere for them.
TEST_F(CommandTest, HostileMemberNamesAreRefused) {
    // Each name has the same length as the one that replaces it below.
    write("work/aaaaaaaaaa", "evil");
    write("work/bbbbbb", "evil");
    write("work/ccccccccccc", "evil");
    ASSERT_EQ(host("cd " + path("work") + " && zip -q bad.zip aaaaaaaaaa bbbbbb ccccccccccc"), 0);
    // Rename the members in place: same lengths, same data.
    std::string zip = read("work/bad.zip");
    // Each pair has equal lengths (10, 6 and 11 characters), so replacing every occurrence, in
    // local and central headers alike, leaves every length and offset field true. Names are not
    // covered by the data's CRC.
    const std::pair<std::string, std::string> renames[] = {
        {"aaaaaaaaaa", "..\\..\\EVIL"}, {"bbbbbb", "/etc/x"}, {"ccccccccccc", "c:/ZEVIL.TX"}};
    for (const auto& [from, to] : renames) {
        for (std::size_t at = zip.find(from); at != std::string::npos; at = zip.find(from, at))
            zip.replace(at, from.size(), to);
    }
    write("c/BAD.ZIP", zip);
    EXPECT_EQ(run("MD OUT"), 0);
    // Each refusal names the member as stored, while the spec matches the last part of the name:
    // EVIL, x and ZEVIL.TX.
    const ConsoleCase cases[] = {
        {"PKUNZIP BAD.ZIP EVIL OUT", 1,
         "Refused: the member name ..\\..\\EVIL leaves the target directory\n"},
        {"PKUNZIP BAD.ZIP X OUT", 1,
         "Refused: the member name /etc/x leaves the target directory\n"},
        {"PKUNZIP BAD.ZIP ZEVIL.TX OUT", 1,
         "Refused: the member name c:/ZEVIL.TX leaves the target directory\n"},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.status);
        EXPECT_EQ(console_, c.console);
    }
    // Nothing lands in OUT, nor anywhere the names point relative to c or top_.
    EXPECT_TRUE(fs::is_empty(path("c/OUT")));
    for (const char* p : {"EVIL", "c/EVIL", "../EVIL", "c/ZEVIL.TX"}) EXPECT_FALSE(exists(p)) << p;
}

// Sets a 32-bit field in a member's local header and in its central
// directory entry (offsets from each header's start), as a damaged or lying
// archive has it.
void patch_member(std::string& zip, const std::string& name, std::size_t local_at,
                  std::size_t central_at, std::uint32_t value) {
    // The fixed part of a local header is 30 bytes before the name, and of a central entry 46. A
    // header is taken as the member's when the name starts there.
    const struct {
        const char* signature;
        std::size_t name_at;
        std::size_t field_at;
    } headers[] = {{"PK\x03\x04", 30, local_at}, {"PK\x01\x02", 46, central_at}};
    for (const auto& h : headers) {
        std::size_t patched = 0;
        // The search resumes four bytes on, past the signature just found.
        for (std::size_t at = zip.find(h.signature); at != std::string::npos;
             at = zip.find(h.signature, at + 4)) {
            if (zip.compare(at + h.name_at, name.size(), name) != 0) continue;
            // Written low byte first, as zip fields are stored: 100 becomes 64 00 00 00.
            for (int i = 0; i < 4; ++i)
                zip[at + h.field_at + i] = static_cast<char>(value >> (8 * i));
            ++patched;
        }
        // Each header kind must hold the name exactly once, or the patch would be ambiguous.
        ASSERT_EQ(patched, 1u) << name;
    }
}
// Offsets of the CRC-32 field in a local header and in a central directory entry.
constexpr std::size_t kLocalCrc = 14, kCentralCrc = 16;
// Offsets of the uncompressed size field in the same two headers.
constexpr std::size_t kLocalSize = 22, kCentralSize = 24;

// Links in the target directory are replaced, never written through, and a
// dangling one never makes a file where it points; 8.3 and long names alike.
TEST_F(CommandTest, ExtractionNeverFollowsLinksInTheTarget) {
    // Two 8.3 names and two long names. Each gets a link in OUT, one pair to existing files and
    // one pair to paths that do not exist.
    const std::string names[] = {"one.txt", "two.txt", "long-name.text", "other-long.text"};
    for (const std::string& n : names) write("work/" + n, "new " + n);
    ASSERT_EQ(host("cd " + path("work") +
                   " && zip -q arc.zip one.txt two.txt long-name.text other-long.text"),
              0);
    write("c/ARC.ZIP", read("work/arc.zip"));
    fs::create_directory(path("outside"));
    fs::create_directory(path("c/OUT"));
    write("outside/victim", "precious");
    write("outside/victim-long", "precious");
    // Each link's name in OUT, the member it stands in the way of, where it
    // points, and whether that exists.
    const struct {
        const char* link;
        const char* member;
        const char* to;
        bool exists;
    } links[] = {{"ONE.TXT", "one.txt", "outside/victim", true},
                 {"TWO.TXT", "two.txt", "outside/made", false},
                 {"long-name.text", "long-name.text", "outside/victim-long", true},
                 {"other-long.text", "other-long.text", "outside/made-long", false}};
    for (const auto& l : links)
        fs::create_symlink(path(l.to), path(std::string("c/OUT/") + l.link));

    // Extracts every member: each link must give way to a regular file holding the member's data.
    EXPECT_EQ(run("PKUNZIP ARC.ZIP OUT > NUL"), 0);
    for (const auto& l : links) {
        SCOPED_TRACE(l.link);
        const std::string in_out = std::string("c/OUT/") + l.link;
        EXPECT_FALSE(fs::is_symlink(path(in_out)));
        EXPECT_EQ(read(in_out), std::string("new ") + l.member);
        if (l.exists) {
            EXPECT_EQ(read(l.to), "precious");
        } else {
            EXPECT_FALSE(exists(l.to));
        }
    }
    // Exactly the four names remain: no work files and nothing made beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("c/OUT")), fs::directory_iterator()), 4);
}

// A member that fails its check or inflates past its declared size, or an
// existing target the copies' rules protect, leaves the old file as it was
// and no work file behind.
TEST_F(CommandTest, FailedExtractionKeepsTheExistingFile) {
    write("work/one.txt", "new data");
    write("work/big.bin", std::string(300000, '\0'));
    write("work/long-name.text", "new long");
    write("work/hidden.txt", "new hidden");
    ASSERT_EQ(
        host("cd " + path("work") + " && zip -q arc.zip one.txt big.bin long-name.text hidden.txt"),
        0);
    std::string zip = read("work/arc.zip");
    // one.txt's CRC no longer matches its data, and big.bin declares 100 bytes though it inflates
    // to 300000.
    patch_member(zip, "one.txt", kLocalCrc, kCentralCrc, 0x12345678);
    patch_member(zip, "big.bin", kLocalSize, kCentralSize, 100);
    write("c/ARC.ZIP", zip);
    fs::create_directory(path("c/OUT"));
    for (const char* n :
         {"c/OUT/ONE.TXT", "c/OUT/BIG.BIN", "c/OUT/long-name.text", "c/OUT/HIDDEN.TXT"})
        write(n, "old data");
    ::chmod(path("c/OUT/long-name.text").c_str(), 0444);
    // long-name.text is read-only on the host and HIDDEN.TXT is hidden through DOS. The test
    // expects both to be refused without an Extracting line.
    ASSERT_TRUE(dos_->set_attributes("OUT\\HIDDEN.TXT", kAttrHidden).ok());

    const ConsoleCase cases[] = {
        {"PKUNZIP ARC.ZIP ONE.TXT OUT", 1,
         " Extracting: one.txt\nCannot extract one.txt: the data is damaged\n"},
        {"PKUNZIP ARC.ZIP BIG.BIN OUT", 1,
         " Extracting: big.bin\nCannot extract big.bin: the member is larger than the archive "
         "says\n"},
        {"PKUNZIP ARC.ZIP LONG-NAME.TEXT OUT", 1, "Access denied - OUT\\LONG-NAME.TEXT\n"},
        {"PKUNZIP ARC.ZIP HIDDEN.TXT OUT", 1, "Access denied - OUT\\HIDDEN.TXT\n"},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.status);
        EXPECT_EQ(console_, c.console);
    }
    for (const char* n :
         {"c/OUT/ONE.TXT", "c/OUT/BIG.BIN", "c/OUT/long-name.text", "c/OUT/HIDDEN.TXT"})
        EXPECT_TRUE(read(n) == "old data") << n;  // not printed: a failure may be 300 KB
    EXPECT_EQ(std::distance(fs::directory_iterator(path("c/OUT")), fs::directory_iterator()), 4);
}

// The room is checked against what a member declares before anything is
// written; long names land on images as long names.
TEST_F(CommandTest, ExtractionOntoAnImageChecksTheRoomFirst) {
    // mkfs.fat makes a 1440 KB FAT image that A: then maps. The fixture's Dos and processor are
    // replaced, the processor being dropped first since it was built on the old Dos.
    const std::string img = path("a.img");
    ASSERT_EQ(host("mkfs.fat -C " + img + " 1440 > /dev/null"), 0);
    std::string error;
    const std::string drives = "C=" + path("c") + ";A=" + img;
    shell_.reset();
    dos_ = set_up_host(drives.c_str(), path("home"), path("c"), error).dos;
    ASSERT_EQ(error, "");
    CommandProcessor::Io io;
    io.write_stdout = [this](std::string_view s) { console_ += s; };
    // No key queue here: every key read returns the same fixed code.
    io.read_key = [] { return std::uint16_t{0x011B}; };
    shell_ = std::make_unique<CommandProcessor>(*dos_, io);

    write("work/big.bin", "small really");
    write("work/long-name.text", "long");
    ASSERT_EQ(host("cd " + path("work") + " && zip -q arc.zip big.bin long-name.text"), 0);
    std::string zip = read("work/arc.zip");
    // big.bin declares 2000000 bytes, more than the whole image holds, while its real data is 12
    // bytes.
    patch_member(zip, "big.bin", kLocalSize, kCentralSize, 2000000);
    write("c/ARC.ZIP", zip);
    // An existing A:\BIG.BIN holding "alpha", which the refused extraction must leave as it was.
    EXPECT_EQ(run("COPY A.TXT A:\\BIG.BIN > NUL"), 0);

    EXPECT_EQ(run("PKUNZIP ARC.ZIP BIG.BIN A:\\"), 1);
    EXPECT_EQ(console_, "Insufficient disk space - A:\\BIG.BIN\n");
    EXPECT_EQ(run("PKUNZIP ARC.ZIP LONG-NAME.TEXT A:\\ > NUL"), 0);
    EXPECT_EQ(run("TYPE A:\\BIG.BIN"), 0);
    EXPECT_EQ(console_, "alpha");
    auto found = dos_->host_name("A:\\LONG-NAME.TEXT");
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, "long-name.text");
    EXPECT_EQ(run("TYPE A:\\LONG-NAME.TEXT"), 0);
    EXPECT_EQ(console_, "long");
    // Buffered writes reach the image before fsck.fat checks it without changing it (-n).
    dos_->flush_buffers();
    EXPECT_EQ(host("fsck.fat -n " + img + " > /dev/null"), 0);
}

// A command name ends at a backslash, dot or slash, so CD\DOCS is CD, while DIRTY is not DIR.
// Redirection is taken out of the tail, but a > inside quotes stays. A drive letter alone counts
// as internal.
TEST(CommandLine, Parsing) {
    struct Case {
        const char* line;
        const char* name;
        bool internal;
        const char* tail;
        const char* out;
    };
    const Case cases[] = {
        {"CD\\DOCS", "CD", true, "\\DOCS", ""},
        {"ECHO.", "ECHO", true, ".", ""},
        {"DIR/W", "DIR", true, "/W", ""},
        {"DIRTY X", "DIRTY", false, " X", ""},
        {"pkunzip A.ZIP B \\T > nul", "PKUNZIP", false, " A.ZIP B \\T", "nul"},
        {"TYPE \"A>B\"", "TYPE", true, " \"A>B\"", ""},
        {"C:", "C:", true, "", ""},
        {"C:\\TOOLS\\X.EXE /Q", "C:\\TOOLS\\X.EXE", false, " /Q", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        const auto p = command::parse_line(c.line, error);
        ASSERT_TRUE(p.has_value()) << error;
        EXPECT_EQ(p->name, c.name);
        EXPECT_EQ(p->internal, c.internal);
        EXPECT_EQ(p->tail, c.tail);
        EXPECT_EQ(p->output.path, c.out);
    }
    // With switch splitting on, /V stuck to a name is split off, and quotes group B C into one
    // word.
    EXPECT_EQ(command::split_words(" A.TXT/V \"B C\" /Y", true),
              (std::vector<std::string>{"A.TXT", "/V", "B C", "/Y"}));
}

TEST(CommandLine, NamePatterns) {
    const struct {
        const char* name;
        const char* templ;
        const char* renamed;
    } renames[] = {
        {"A.TXT", "*.BAK", "A.BAK"},        {"REPORT.TXT", "??X*.*", "REXORT.TXT"},
        {"LONGNAME.TXT", "*.", "LONGNAME"}, {"A", "*.?", "A"},
        {"AB.C", "X?Y.*", "XBY.C"},
    };
    for (const auto& r : renames) {
        SCOPED_TRACE(r.name + std::string(" ") + r.templ);
        EXPECT_EQ(command::rename_by_template(r.name, r.templ), r.renamed);
    }
    const struct {
        const char* spec;
        const char* name;
        bool match;
    } globs[] = {
        {"*.TXT", "readme.txt", true},
        {"*.*", "NOEXT", true},
        {"R?ADME.*", "README", true},
        {"A*B", "AXXB", true},
        {"A*B", "AXXC", false},
        {"ONE.TXT", "one.txt.bak", false},
        {"*", "x.y", true},
        {"?.TXT", "AB.TXT", false},
    };
    // Matching ignores case, and *.* matches a name without an extension. Each ? matches exactly
    // one character, so ?.TXT rejects AB.TXT, and a name must be matched to its end.
    for (const auto& g : globs) {
        SCOPED_TRACE(g.spec + std::string(" ") + g.name);
        EXPECT_EQ(command::glob_match(g.spec, g.name), g.match);
    }
}

}  // namespace
}  // namespace zefra::platform
