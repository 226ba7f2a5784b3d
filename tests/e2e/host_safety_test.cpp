// Nothing lost on host drives: one file reached through another name (a hard
// link, a bind mount) is the file itself; a move keeps a source that changed
// after it was copied; work files are never selected; an unreadable
// directory is reported; an unreadable answer is no Esc; a FIFO or device
// is never read as a list or exclude file, nor copied from a tree.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "sandbox.h"
#include "tests/support/shell.h"

namespace zefra::test {
namespace {

struct SameFileCase {
    const char* name;
    const char* linked;  // the second name of C:\A.BIN, "D/A.BIN" or "C/SUB/A.BIN"
    std::vector<std::string> args;
};

TEST(SameFile, AnotherNameOfTheSourceIsTheSourceItself) {
    const std::vector<SameFileCase> cases = {
        {"same-drive move onto a hard link", "C/SUB/A.BIN", {"C:\\A.BIN", "C:\\SUB", "/X", "/R"}},
        {"cross-drive move onto a hard link", "D/A.BIN", {"C:\\A.BIN", "D:\\", "/X", "/R"}},
        {"append onto a hard link", "D/A.BIN", {"C:\\A.BIN", "D:\\", "/AP"}},
    };
    for (const SameFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.write('C', "A.BIN", "only copy");
        const std::string linked = c.linked;
        const std::filesystem::path other =
            box.drive(linked[0]) / std::filesystem::path(linked.substr(2));
        std::filesystem::create_directories(other.parent_path());
        std::filesystem::create_hard_link(box.drive('C') / "A.BIN", other);
        std::vector<std::string> args = c.args;
        args.push_back("/BA");
        const RunResult r = box.run(args);
        EXPECT_TRUE(has(r.out, "Cannot copy file onto itself")) << r.out;
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(box.read('C', "A.BIN"), "only copy");
        EXPECT_EQ(std::filesystem::hard_link_count(box.drive('C') / "A.BIN"), 2u);
    }
}

TEST(SameFile, MoveOntoABindMountOfTheSourceDirectory) {
    Sandbox box;
    box.write('C', "A.BIN", "only copy");
    const std::filesystem::path mirror = box.drive('D');
    if (::mount(box.drive('C').c_str(), mirror.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not permitted here";
    const RunResult r = box.run({"C:\\A.BIN", "D:\\", "/X", "/R", "/BA"});
    ::umount2(mirror.c_str(), MNT_DETACH);
    EXPECT_TRUE(has(r.out, "Cannot copy file onto itself")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.read('C', "A.BIN"), "only copy");
}

// The /PX question comes between the copy and the removal: an append made
// there is data the copy lacks.
TEST(HostSafety, MoveKeepsASourceChangedAfterItWasCopied) {
    Sandbox box;
    box.write('C', "A.TXT", "first part");
    const RunResult r =
        box.run_steps({"C:\\A.TXT", "D:\\", "/PX", "/NN"},
                      {{"Delete the source file",
                        [&] { box.write('C', "A.TXT", "first part, and more"); }, "Y"}});
    EXPECT_TRUE(has(r.out, "C:\\A.TXT changed while it was copied: it is kept\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Copied-New\n")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.read('C', "A.TXT"), "first part, and more");
    EXPECT_EQ(box.read('D', "A.TXT"), "first part");
}

TEST(HostSafety, WorkFilesLeftByAKilledRunAreNeverSelected) {
    Sandbox box;
    box.write('C', "SRC/A.TXT", "a");
    box.write('C', "SRC/ZFR00000.$$$", "half a copy");
    box.write('C', "SRC/SUB/ZFR00007.$$$", "half a copy");
    const RunResult r = box.run({"C:\\SRC\\*.*", "D:\\", "/S", "/BA"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(box.tree('D'), std::vector<std::string>{"A.TXT"}) << r.out;
}

TEST(HostSafety, UnreadableDirectoryIsReportedAndFailsTheRun) {
    if (::geteuid() == 0) GTEST_SKIP() << "every directory is readable to root";
    Sandbox box;
    box.write('C', "SRC/A.TXT", "a");
    box.write('C', "SRC/SECRET/B.TXT", "b");
    std::filesystem::permissions(box.drive('C') / "SRC" / "SECRET", std::filesystem::perms::none);
    const RunResult r = box.run({"C:\\SRC\\*.*", "D:\\", "/S", "/BA"});
    std::filesystem::permissions(box.drive('C') / "SRC" / "SECRET",
                                 std::filesystem::perms::owner_all);
    EXPECT_TRUE(has(r.out, "Cannot read directory C:\\SRC\\SECRET\\: its files are left out\n"))
        << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(box.exists('D', "A.TXT"));
}

// Standard input that cannot be read (here a directory) holds no answer at
// all: the run fails instead of taking it for the user's Esc.
TEST(HostSafety, UnreadableAnswersEndTheRunAsAFailure) {
    Sandbox box;
    box.write('C', "A.TXT", "x");
    std::string command = "cd " + shell_quote(box.cwd().string()) + " && env -i";
    for (const std::string& setting : box.environment()) command += " " + shell_quote(setting);
    command += std::string(" ") + ZEFRA_BINARY + " 'C:\\A.TXT' 'D:\\' /PX /NN < " +
               shell_quote(box.root().string());
    int rc = 0;
    const std::string out = run_shell(command, &rc);
    EXPECT_TRUE(has(out, "Error reading the answers on standard input")) << out;
    EXPECT_EQ(rc, 1) << out;
    EXPECT_TRUE(box.exists('C', "A.TXT"));
}

// What would block or never end if read: a FIFO no one writes, and a
// device of endless zeros reached through a link.
void make_special(Sandbox& box, const std::string& kind, const std::string& name) {
    const std::filesystem::path where = box.drive('C') / name;
    std::filesystem::create_directories(where.parent_path());
    if (kind == "fifo")
        ASSERT_EQ(::mkfifo(where.c_str(), 0644), 0);
    else
        std::filesystem::create_symlink("/dev/zero", where);
}

TEST(HostSafety, ListAndExcludeFilesThatAreNoFilesEndTheRunPromptly) {
    struct Case {
        const char* kind;
        std::vector<std::string> args;
        const char* message;
        int exit_code;
    };
    const Case cases[] = {
        {"fifo", {"@LIST.TXT", "D:\\", "/BA"}, "Input file list name not valid (LIST.TXT)", 1},
        {"zero", {"@LIST.TXT", "D:\\", "/BA"}, "Input file list name not valid (LIST.TXT)", 1},
        {"fifo",
         {"*.TXT", "D:\\", "/EX:C:\\LIST.TXT", "/BA"},
         "Exclude file C:\\LIST.TXT not found on disk.  Processing terminated",
         8},
        {"zero",
         {"*.TXT", "D:\\", "/EX:C:\\LIST.TXT", "/BA"},
         "Exclude file C:\\LIST.TXT not found on disk.  Processing terminated",
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.args[0] + " " + c.args[2]);
        Sandbox box;
        box.write('C', "A.TXT", "a");
        make_special(box, c.kind, "LIST.TXT");
        const RunResult r = box.run(c.args, "", 20);
        ASSERT_FALSE(r.timed_out) << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        EXPECT_FALSE(box.exists('D', "A.TXT"));
    }
}

// A FIFO in a tree is covered with the links (host_tree_test); a device
// reached through a link is never opened either, onto a host drive or an
// image.
TEST(HostSafety, ADeviceLinkedInATreeIsNeverRead) {
    Sandbox box;
    box.write('C', "SRC/A.TXT", "a");
    make_special(box, "zero", "SRC/SUB/ZERO");
    const RunResult r = box.run({"C:\\SRC\\*.*", "D:\\", "/S", "/DS", "/BA"}, "", 20);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(box.read('D', "A.TXT"), "a") << r.out;
    EXPECT_FALSE(std::filesystem::exists(box.drive('D') / "SUB" / "ZERO")) << r.out;
    EXPECT_TRUE(std::filesystem::is_symlink(box.drive('C') / "SRC" / "SUB" / "ZERO"));
}

}  // namespace
}  // namespace zefra::test
