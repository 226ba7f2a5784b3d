// Host files keep what the host keeps: exact times, holes, and an archive
// bit that follows changes made on the host; and no run leaves a work file
// behind, whether a signal ends it or it finds one a killed run left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

#include "sandbox.h"

namespace zefra::test {
namespace {

namespace fs = std::filesystem;

// Returns the modification time in seconds and nanoseconds. The value-initialised stat gives 0 and
// 0 if stat fails.
timespec mtime_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mtim;
}

TEST(HostFiles, CopiesKeepTheExactModificationTime) {
    Sandbox box;
    box.write('C', "A.TXT", "a");
    // UTIME_OMIT leaves the access time alone. The modification time gets 123456789 ns, so any
    // rounding to whole or even seconds would show.
    const timespec odd[2] = {{0, UTIME_OMIT}, {1783168497, 123456789}};
    ::utimensat(AT_FDCWD, (box.drive('C') / "A.TXT").c_str(), odd, 0);

    const RunResult r = box.run({"A.TXT", "D:", "/BA", "/NN"});
    EXPECT_TRUE(has(r.out, "Copied-New\n")) << r.out;
    const timespec kept = mtime_of(box.drive('D') / "A.TXT");
    EXPECT_EQ(kept.tv_sec, 1783168497);
    EXPECT_EQ(kept.tv_nsec, 123456789);

    // Asked for today's date instead: the source's time is not used.
    const std::time_t before = std::time(nullptr);
    const RunResult today = box.run({"A.TXT", "D:\\TODAY", "/RD", "/AD", "/BA", "/NN"}, "Y");
    EXPECT_TRUE(has(today.out, "Copied-New\n")) << today.out;
    // The copy's time comes from the clock during the run, not from the source, so it is no
    // earlier than a second before the run started.
    EXPECT_GE(mtime_of(box.drive('D') / "TODAY" / "A.TXT").tv_sec, before - 1);
}

// A 64 MiB file with one byte at each end keeps its small allocation, with
// the verify flag too, which reads every byte back.
TEST(HostFiles, SparseFilesKeepTheirHoles) {
    Sandbox box;
    // 64 << 20 is 67,108,864 bytes.
    constexpr off_t kSize = 64 << 20;
    const fs::path source = box.drive('C') / "SPARSE.BIN";
    {
        const int fd = ::open(source.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kSize), 0);
        ASSERT_EQ(::pwrite(fd, "A", 1, 0), 1);
        ASSERT_EQ(::pwrite(fd, "Z", 1, kSize - 1), 1);
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        // st_blocks counts 512-byte units. If the source's allocation already covers its whole
        // length, this file system made no hole and the test cannot tell.
        if (st.st_blocks * 512 >= kSize) GTEST_SKIP() << "no holes on this file system";
    }
    const std::string expected = box.read('C', "SPARSE.BIN");
    for (const char* dir : {"PLAIN", "VERIFIED"}) {
        SCOPED_TRACE(dir);
        std::vector<std::string> args{"SPARSE.BIN", std::string("D:\\") + dir, "/AD", "/BA", "/NN"};
        if (std::string(dir) == "VERIFIED") args.push_back("/V");
        const RunResult r = box.run(args, "Y");
        EXPECT_TRUE(has(r.out, "Copied-New\n")) << r.out;
        const fs::path copy = box.drive('D') / dir / "SPARSE.BIN";
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, kSize);
        // The copy may take at most 1 MiB of storage for its 64 MiB length, with or without /V.
        EXPECT_LE(st.st_blocks * 512, 1 << 20);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two 64 MiB strings.
        EXPECT_TRUE(box.read('D', std::string(dir) + "/SPARSE.BIN") == expected);
    }
}

TEST(HostFiles, ArchiveBitComesBackWhenTheHostChangesAFile) {
    Sandbox box;
    box.write('C', "A.TXT", "a");
    box.drive('E');
    const RunResult reset = box.run({"A.TXT", "D:", "/B", "/BA", "/NN"});
    EXPECT_TRUE(has(reset.out, "Copied-New\n")) << reset.out;
    // The run with /B must have left a user.DOSATTRIB attribute on the source; without one,
    // extended attributes are taken as unavailable and the test is skipped.
    char value[256];
    if (::getxattr((box.drive('C') / "A.TXT").c_str(), "user.DOSATTRIB", value, sizeof value) < 0)
        GTEST_SKIP() << "no extended attributes here";

    // Unchanged, the file is skipped under /A /WH. After the host appends "more", the same command
    // copies it, and E: gets "amore".
    const RunResult unchanged = box.run({"A.TXT", "E:", "/A", "/WH", "/BA", "/NN"});
    EXPECT_TRUE(has(unchanged.out, "skipped-Not updated\n")) << unchanged.out;
    std::ofstream(box.drive('C') / "A.TXT", std::ios::app) << "more";
    const RunResult changed = box.run({"A.TXT", "E:", "/A", "/WH", "/BA", "/NN"});
    EXPECT_TRUE(has(changed.out, "Copied-New\n")) << changed.out;
    EXPECT_EQ(box.read('E', "A.TXT"), "amore");
}

// The program, started without waiting for it; standard input and output
// go nowhere, and the ending signals are as a shell would leave them.
pid_t start(Sandbox& box, const std::vector<std::string>& args) {
    // The strings are built before fork, so the child only takes pointers into its own copies.
    // Those stay alive until execve replaces the process.
    std::vector<std::string> env_strings = box.environment();
    std::vector<std::string> argv_strings{ZEFRA_BINARY};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv, envp;
        for (auto& s : argv_strings) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Restoring default handling undoes any ignore the test process inherited, so the signals
        // sent later can end the child.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
        // 126 and 127 follow the shell's codes for a command that could not be started.
        if (::chdir(box.cwd().c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Work files in a host directory, with their sizes.
std::vector<std::pair<std::string, std::uintmax_t>> work_files(const fs::path& dir) {
    std::vector<std::pair<std::string, std::uintmax_t>> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("ZFR", 0) == 0 && name.size() == 12 && name.substr(8) == ".$$$")
            out.emplace_back(name, e.file_size(ec));
    }
    return out;
}

TEST(HostFiles, EndingSignalsLeaveNoWorkFile) {
    Sandbox box;
    {
        // Real data, so the copy takes a while.
        std::ofstream out(box.drive('C') / "BIG.BIN", std::ios::binary);
        // 320 blocks of 1 MiB, 320 MiB in all.
        const std::string block(1 << 20, 'b');
        for (int i = 0; i < 320; ++i) out << block;
    }
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const pid_t pid = start(box, {"BIG.BIN", "D:", "/BA", "/NN"});
        ASSERT_GT(pid, 0);
        // Once data goes into the work file, the copy is well under way.
        bool seen = false;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The loop polls every 200 µs for up to 30 s until a work file has data. It stops early if
        // the child has already exited.
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            for (const auto& [name, size] : work_files(box.drive('D')))
                if (size > 0) seen = true;
            if (!seen && ::waitpid(pid, &status, WNOHANG) == pid) break;
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A run that ended or never started writing cannot be interrupted. The child is reaped,
        // any finished copy is removed, and the test is skipped.
        if (!seen) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            fs::remove(box.drive('D') / "BIG.BIN");
            GTEST_SKIP() << "the copy ended before it could be interrupted";
        }
        ::kill(pid, sig);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The process must die by the very signal sent, not exit on its own. Neither a work file
        // nor a partial BIG.BIN may remain on D:.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(work_files(box.drive('D')).empty());
        EXPECT_FALSE(box.exists('D', "BIG.BIN"));
    }
}

// A helper process holding a lock on a file, as a running copy holds its
// work file, until destroyed.
class LockHolder {
  public:
    // Two pipes connect the child and the parent. On ready, the child reports 'y' or 'n' after
    // flock. On release, the child blocks in read until the parent's end closes. If a pipe cannot
    // be made, no child starts and held() stays false.
    explicit LockHolder(const fs::path& file) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(file.c_str(), O_RDONLY);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release[0], &c, 1);  // until the test lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 'n';
        // The read blocks until the child has answered, so held() is settled when the constructor
        // returns.
        held_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    // Closing the release end makes the child's read return, so it exits. Waiting first would
    // hang, because the child would still be blocked.
    ~LockHolder() {
        if (release_ >= 0) ::close(release_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// Work files left on the target directory go, even read-only ones. A work file locked by a live
// process stays, and so do a file whose name only looks similar and work files in a directory the
// run does not copy to.
TEST(HostFiles, LeftWorkFilesGoUnlessARunHoldsThem) {
    Sandbox box;
    box.write('C', "A.TXT", "a");
    box.write('D', "ZFR00000.$$$", "held by a live run");
    box.write('D', "ZFR00003.$$$", "left by a killed run");
    box.write('D', "ZFR00004.$$$", "left, and read-only");
    ::chmod((box.drive('D') / "ZFR00004.$$$").c_str(), 0444);
    box.write('D', "ZFR12.$$$", "not a work file's name");
    box.write('C', "OTHER/ZFR00005.$$$", "in a directory nothing is copied to");
    // The lock must be held before the run starts, so the run meets a live holder.
    LockHolder live(box.drive('D') / "ZFR00000.$$$");
    ASSERT_TRUE(live.held());

    const RunResult r = box.run({"A.TXT", "D:", "/BA", "/NN"});
    EXPECT_TRUE(has(r.out, "Copied-New\n")) << r.out;
    EXPECT_EQ(box.tree('D'), (std::vector<std::string>{"A.TXT", "ZFR00000.$$$", "ZFR12.$$$"}));
    EXPECT_EQ(box.read('D', "ZFR00000.$$$"), "held by a live run");
    EXPECT_TRUE(box.exists('C', "OTHER/ZFR00005.$$$"));
}

}  // namespace
}  // namespace zefra::test
