// Split files end to end: a file written as numbered parts across diskette
// images and host drives, the parts' names and time words, joining them back
// byte for byte, and what must never happen to other files on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>

#include "sandbox.h"
#include "tests/support/random_bytes.h"
#include "tests/support/shell.h"

namespace zefra::test {
namespace {

std::uint16_t dos_time(int hour, int minute, int second) {
    return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// The DOS date and time words of a host file (the sandbox's TZ is UTC).
std::pair<std::uint16_t, std::uint16_t> host_stamp(const std::filesystem::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    std::tm tm{};
    ::gmtime_r(&st.st_mtime, &tm);
    const auto date =
        static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    return {date, dos_time(tm.tm_hour, tm.tm_min, tm.tm_sec)};
}

struct RawEntry {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
};

// A root-directory entry of a FAT image as stored ("NAME    E1E").
std::optional<RawEntry> root_entry(const std::filesystem::path& image, const std::string& name11) {
    std::ifstream in(image, std::ios::binary);
    std::string boot(512, '\0');
    in.read(boot.data(), 512);
    auto u16 = [](const std::string& b, std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[at]) |
                                     (static_cast<unsigned char>(b[at + 1]) << 8));
    };
    const unsigned bps = u16(boot, 11);
    const unsigned root_start =
        (u16(boot, 14) + static_cast<unsigned char>(boot[16]) * u16(boot, 22)) * bps;
    const unsigned entries = u16(boot, 17);
    std::string dir(entries * 32, '\0');
    in.seekg(root_start);
    in.read(dir.data(), static_cast<std::streamsize>(dir.size()));
    for (unsigned i = 0; i < entries; ++i) {
        const std::string e = dir.substr(i * 32, 32);
        if (e[0] == 0) break;
        if (e.compare(0, 11, name11) != 0 || (e[11] & 0x0F) == 0x0F) continue;
        RawEntry raw;
        raw.time = static_cast<std::uint16_t>(u16(e, 22));
        raw.date = static_cast<std::uint16_t>(u16(e, 24));
        raw.size = u16(e, 28) | (u16(e, 30) << 16);
        return raw;
    }
    return std::nullopt;
}

class Split : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fat_tools_present()) {
            GTEST_SKIP() << "fsck.fat and mtools are needed";
        }
        floppies_ = box_.root() / "floppies";
        std::filesystem::create_directories(floppies_);
        use_diskettes("1440");
        box_.set_env("MTOOLS_SKIP_CHECK", "1");
    }
    void use_diskettes(const std::string& kind) {
        box_.set_env("ZEFRA_DRIVES",
                     "C=" + box_.drive('C').string() + ";D=" + box_.drive('D').string() +
                         ";A=" + (floppies_ / "DISK%02d.IMG").string() + "," + kind);
    }
    std::filesystem::path disk(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "DISK%02d.IMG", n);
        return floppies_ / name;
    }
    bool fsck_clean(const std::filesystem::path& image) const {
        return ::system(
                   ("fsck.fat -n " + shell_quote(image.string()) + " >/dev/null 2>&1").c_str()) ==
               0;
    }
    std::string mtype(const std::filesystem::path& image, const std::string& name) const {
        return run_shell("mtype -i " + shell_quote(image.string()) + " ::" + name);
    }
    // A formatted diskette image holding the given host files, copied in
    // this order with their times.
    void make_disk(int n, const std::vector<std::filesystem::path>& files) {
        run_shell("mkfs.fat -C " + shell_quote(disk(n).string()) + " 1440");
        for (const auto& f : files)
            run_shell("TZ=UTC mcopy -m -i " + shell_quote(disk(n).string()) + " " +
                      shell_quote(f.string()) + " ::");
    }
    Sandbox box_;
    std::filesystem::path floppies_;
};

TEST_F(Split, AcrossDiskettesAndJoinedBackByteForByte) {
    const struct {
        std::size_t size;
        int disks;
    } cases[] = {{2000000, 2}, {3000000, 3}};
    for (const auto& c : cases) {
        for (int n = 1; n <= 4; ++n) std::filesystem::remove(disk(n));
        std::filesystem::remove(box_.drive('D') / "NAME.EXE");
        const std::string data = random_bytes(c.size, static_cast<unsigned>(c.size));
        box_.write('C', "NAME.EXE", data);
        box_.set_mtime('C', "NAME.EXE", 2024, 3, 5, 12, 34, 56);
        const RunResult r = box_.run({"C:\\NAME.EXE", "A:", "/SP", "/NN"}, std::string(10, ' '));
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(has(r.out, " splitting file...\n    split to: A:\\NAME.E1E\n")) << r.out;
        EXPECT_TRUE(has(r.out, "Disk full, provide new disk to complete copy\n")) << r.out;

        const std::uint16_t date = ((2024 - 1980) << 9) | (3 << 5) | 5;
        std::string joined;
        for (int n = 1; n <= c.disks; ++n) {
            ASSERT_TRUE(fsck_clean(disk(n))) << n;
            const std::string name11 = "NAME    E" + std::to_string(n) + "E";
            const auto raw = root_entry(disk(n), name11);
            ASSERT_TRUE(raw) << name11;
            EXPECT_EQ(raw->date, date) << n;
            // 58h (the X) reads as 00:02:48; the last part keeps the source's time.
            EXPECT_EQ(raw->time, n < c.disks ? 0x58 : dos_time(12, 34, 56)) << n;
            joined += mtype(disk(n), "NAME.E" + std::to_string(n) + "E");
        }
        EXPECT_FALSE(std::filesystem::exists(disk(c.disks + 1)));
        EXPECT_TRUE(joined == data) << c.size;
        EXPECT_TRUE(has(run_shell("mdir -i " + shell_quote(disk(1).string()) + " ::"), "0:02"));

        // Read back from disk 1, the drive moves on at each part it asks for.
        const RunResult back = box_.run({"A:\\NAME.E1E", "D:\\", "/NN"}, std::string(10, ' '));
        EXPECT_EQ(back.exit_code, 0) << back.out;
        EXPECT_TRUE(has(back.out,
                        "Need remaining part of split file.  Name = A:\\NAME.E2E\n"
                        "Press any key after placing disk in drive A:.\n"))
            << back.out;
        EXPECT_TRUE(has(back.out, "Split input...\n")) << back.out;
        EXPECT_TRUE(has(back.out, "containing " + std::to_string(c.size) + " characters"))
            << back.out;
        EXPECT_TRUE(box_.read('D', "NAME.EXE") == data) << back.out;
        EXPECT_EQ(host_stamp(box_.drive('D') / "NAME.EXE"),
                  std::make_pair(date, dos_time(12, 34, 56)));
    }
}

TEST_F(Split, TenthPartEndsTheRunAsAFailure) {
    use_diskettes("360");
    box_.write('C', "BIG.DAT", random_bytes(3700000, 1));
    const RunResult r = box_.run({"C:\\BIG.DAT", "A:", "/SP", "/NN"}, std::string(12, ' '));
    EXPECT_TRUE(has(r.out, " Critical error.  File cannot be be split into more than 9 parts.\n"))
        << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(r.timed_out);
}

// Parts have names of their own: an old file under a part's name is judged
// like any existing target and is never overwritten unasked.
TEST_F(Split, UnrelatedFileUnderAPartsNameIsKept) {
    box_.write('C', "NAME.E1E", "unrelated");
    make_disk(1, {box_.drive('C') / "NAME.E1E"});
    std::filesystem::remove(box_.drive('C') / "NAME.E1E");
    box_.write('C', "NAME.EXE", random_bytes(2000000, 3));
    const RunResult r = box_.run({"C:\\NAME.EXE", "A:", "/SP", "/BA", "/NN"});
    EXPECT_EQ(mtype(disk(1), "NAME.E1E"), "unrelated") << r.out;
    EXPECT_TRUE(has(r.out, "copy error!")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(fsck_clean(disk(1)));
}

// Parts made on a host drive at /SP:nnnn, checked and joined back.
struct HostCase {
    const char* name;     // source name
    const char* part1;    // first part's name
    const char* part2;    // second part's name
    std::uint16_t time1;  // first part's time word
    const char* joined;   // the name the parts join into
};

TEST_F(Split, EveryNameFormOnHostDrivesAndBack) {
    const HostCase cases[] = {
        {"NAME.EXE", "NAME.E1E", "NAME.E2E", 'X', "NAME.EXE"},
        {"NAME.AB", "NAME.A1", "NAME.A2", 'B', "NAME.AB"},
        {"NAME.C", "NAME.1", "NAME.2", 'C', "NAME"},
        {"NAME", "NAME.1", "NAME.2", ' ', "NAME"},
    };
    for (const HostCase& c : cases) {
        std::filesystem::remove_all(box_.drive('C') / "SRC");
        std::filesystem::remove_all(box_.drive('D'));
        std::filesystem::create_directories(box_.drive('D') / "BACK");
        const std::string data = random_bytes(5000, 7);
        box_.write('C', std::string("SRC/") + c.name, data);
        box_.set_mtime('C', std::string("SRC/") + c.name, 2023, 7, 1, 8, 0, 0);
        const RunResult r =
            box_.run({std::string("C:\\SRC\\") + c.name, "D:\\", "/SP:1000", "/NN"});
        EXPECT_EQ(r.exit_code, 0) << c.name << r.out;
        const std::uint16_t date = ((2023 - 1980) << 9) | (7 << 5) | 1;
        EXPECT_EQ(box_.read('D', c.part1), data.substr(0, 1000)) << c.name;
        EXPECT_EQ(box_.read('D', c.part2), data.substr(1000)) << c.name;
        EXPECT_EQ(host_stamp(box_.drive('D') / c.part1), std::make_pair(date, c.time1)) << c.name;
        EXPECT_EQ(host_stamp(box_.drive('D') / c.part2), std::make_pair(date, dos_time(8, 0, 0)))
            << c.name;

        const RunResult back = box_.run({std::string("D:\\") + c.part1, "D:\\BACK\\", "/NN"});
        EXPECT_EQ(back.exit_code, 0) << c.name << back.out;
        EXPECT_EQ(box_.read('D', std::string("BACK/") + c.joined), data) << c.name << back.out;
        EXPECT_EQ(box_.tree('D').size(), 4u) << c.name;  // the parts, BACK\ and the joined file
    }
}

TEST_F(Split, AtALineOfATextFile) {
    std::string text;
    for (int i = 1; i <= 10; ++i) text += "line " + std::to_string(i) + "\r\n";
    box_.write('C', "NOTES.TXT", text);
    const RunResult r = box_.run({"C:\\NOTES.TXT", "D:\\", "/SPL:4", "/NN"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::size_t line4 = text.find("line 4");
    EXPECT_EQ(box_.read('D', "NOTES.T1T"), text.substr(0, line4));
    EXPECT_EQ(box_.read('D', "NOTES.T2T"), text.substr(line4));

    const RunResult beyond = box_.run({"C:\\NOTES.TXT", "D:\\", "/SPL:40", "/WH", "/NN"});
    EXPECT_TRUE(has(beyond.out, "skipped-Split error\n")) << beyond.out;
}

TEST_F(Split, ZeroOrNegativeSplitPointsAreRefused) {
    box_.write('C', "A.TXT", "abc");
    for (const char* sw : {"/SP:0", "/SP:-1", "/SPL:0", "/SPL:1"}) {
        const RunResult r = box_.run({"C:\\A.TXT", "D:\\", sw, "/NN"}, "", 20);
        EXPECT_FALSE(r.timed_out) << sw;
        EXPECT_TRUE(has(r.out, "must be at least")) << sw << r.out;
        EXPECT_NE(r.exit_code, 0) << sw;
        EXPECT_FALSE(box_.exists('D', "A.TXT")) << sw;
    }
}

class Joins : public Split {
  protected:
    // NAME.E1E and NAME.E2E of a 3000-byte NAME.EXE in C:\PARTS.
    std::string make_parts() {
        const std::string data = random_bytes(3000, 11);
        box_.write('C', "SRC/NAME.EXE", data);
        box_.set_mtime('C', "SRC/NAME.EXE", 2022, 1, 2, 10, 0, 0);
        std::filesystem::create_directories(box_.drive('C') / "PARTS");
        const RunResult r = box_.run({"C:\\SRC\\NAME.EXE", "C:\\PARTS\\", "/SP:1000", "/NN"});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return data;
    }
};

TEST_F(Joins, MissingOrForeignPartLeavesNoJoinedFile) {
    const struct {
        const char* what;
        bool remove;  // else the second part gets another date
    } cases[] = {{"missing part", true}, {"part of another date", false}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(box_.drive('C') / "PARTS");
        make_parts();
        if (c.remove) {
            std::filesystem::remove(box_.drive('C') / "PARTS/NAME.E2E");
        } else {
            box_.set_mtime('C', "PARTS/NAME.E2E", 2021, 5, 5, 10, 0, 0);
        }
        const RunResult r = box_.run({"C:\\PARTS\\NAME.E1E", "D:\\", "/NN"});
        EXPECT_TRUE(has(r.out, "Need remaining part of split file.  Name = C:\\PARTS\\NAME.E2E\n"))
            << c.what << r.out;
        EXPECT_TRUE(has(r.out,
                        "Unable to locate remaining part of split file C:\\PARTS\\NAME.E2E\n"
                        "Terminating copy of this file\n"))
            << c.what << r.out;
        EXPECT_EQ(r.exit_code, 1) << c.what;
        EXPECT_TRUE(box_.tree('D').empty()) << c.what;  // no partial file, no work file
    }
}

TEST_F(Joins, ExistingJoinedNameIsJudgedByTheSwitches) {
    make_parts();
    box_.write('D', "NAME.EXE", "keep me");
    const RunResult r = box_.run({"C:\\PARTS\\NAME.E1E", "D:\\", "/N", "/WH", "/NN"});
    EXPECT_TRUE(has(r.out, "NAME.EXE")) << r.out;
    EXPECT_TRUE(has(r.out, "skipped-Not new\n")) << r.out;
    EXPECT_EQ(box_.read('D', "NAME.EXE"), "keep me");
    EXPECT_FALSE(box_.exists('D', "NAME.E1E"));
}

TEST_F(Joins, NoSplitInputCopiesAPartAsItIs) {
    make_parts();
    const RunResult r = box_.run({"C:\\PARTS\\NAME.E1E", "D:\\", "/SPN", "/NN"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(box_.tree('D'), std::vector<std::string>{"NAME.E1E"});
}

TEST_F(Joins, PartsWithoutDatesAreNotRejoined) {
    box_.write('C', "SRC/NAME.EXE", random_bytes(3000, 2));
    std::filesystem::create_directories(box_.drive('C') / "PARTS");
    box_.run({"C:\\SRC\\NAME.EXE", "C:\\PARTS\\", "/SP:1000", "/RD", "/NN"});
    ASSERT_TRUE(box_.exists('C', "PARTS/NAME.E2E"));
    const RunResult r = box_.run({"C:\\PARTS\\NAME.E1E", "D:\\", "/NN"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(box_.tree('D'), std::vector<std::string>{"NAME.E1E"});
}

// The parts on a diskette, in directory order: the later part met by the
// same scan is not copied again; a same-named file of another directory is.
TEST_F(Joins, LaterPartsProcessedAsSplitUnderWh) {
    const std::string data = make_parts();
    box_.write('C', "PARTS/OTHER.TXT", "other");
    const auto parts = box_.drive('C') / "PARTS";
    make_disk(1, {parts / "NAME.E1E", parts / "NAME.E2E", parts / "OTHER.TXT"});
    run_shell("mmd -i " + shell_quote(disk(1).string()) + " ::SUB");
    run_shell("TZ=UTC mcopy -m -i " + shell_quote(disk(1).string()) + " " +
              shell_quote((parts / "NAME.E2E").string()) + " ::SUB/NAME.E2E");
    const RunResult r = box_.run({"A:\\*.*,A:\\SUB\\*.*", "D:\\", "/WH", "/NN"});
    EXPECT_TRUE(has(r.out, "NAME.E2E")) << r.out;
    EXPECT_TRUE(has(r.out, "skipped-Processed as split\n")) << r.out;
    EXPECT_EQ(box_.read('D', "NAME.EXE"), data);
    EXPECT_EQ(box_.read('D', "OTHER.TXT"), "other");
    EXPECT_TRUE(box_.exists('D', "NAME.E2E")) << r.out;  // the one from A:\SUB
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// A split file read back onto a diskette where all of it fits is one file
// under its own name again.
TEST_F(Joins, JoinedOntoADisketteKeepsItsName) {
    const std::string data = make_parts();
    const RunResult r = box_.run({"C:\\PARTS\\NAME.E1E", "A:", "/NN"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(mtype(disk(1), "NAME.EXE"), data);
    EXPECT_FALSE(root_entry(disk(1), "NAME    E1E"));
    EXPECT_TRUE(fsck_clean(disk(1)));
}

TEST_F(Split, MultipleInputDisksReadInTurn) {
    box_.write('C', "ONE.TXT", "one");
    box_.write('C', "TWO.TXT", "two");
    make_disk(1, {box_.drive('C') / "ONE.TXT"});
    make_disk(2, {box_.drive('C') / "TWO.TXT"});
    const RunResult r = box_.run({"A:\\*.*", "D:\\", "/MU", "/NN"}, "Y N");
    EXPECT_TRUE(has(r.out, "Process another input disk?\n")) << r.out;
    EXPECT_EQ(box_.read('D', "ONE.TXT"), "one");
    EXPECT_EQ(box_.read('D', "TWO.TXT"), "two") << r.out;
    EXPECT_TRUE(has(r.out, "Selected 2 files")) << r.out;
    EXPECT_EQ(r.exit_code, 0);
    // Reading never makes up a disk that is not there.
    EXPECT_FALSE(std::filesystem::exists(disk(3)));
}

// /WT's key means another disk is in the source drive: the series moves on.
TEST_F(Split, WaitForDisksMovesTheSourceSeriesOn) {
    box_.write('C', "ONE.TXT", "one");
    box_.write('C', "TWO.TXT", "two");
    make_disk(1, {box_.drive('C') / "ONE.TXT"});
    make_disk(2, {box_.drive('C') / "TWO.TXT"});
    const RunResult r = box_.run({"A:\\*.*", "D:\\", "/WT", "/NN"}, " ");
    EXPECT_TRUE(has(r.out, " Place correct disks in drive and press any key to continue.\n"))
        << r.out;
    EXPECT_EQ(box_.tree('D'), std::vector<std::string>{"TWO.TXT"}) << r.out;
    EXPECT_EQ(r.exit_code, 0);
}

// The fill list: 100, 300 and 200 KB files over 360 KB diskettes. Best fit
// puts the 300 KB file alone on the first disk (nothing else fits beside
// it), then the largest of the rest goes next and asks for a new disk.
TEST_F(Split, BestFitFillsEachDiskette) {
    use_diskettes("360");
    box_.write('C', "DATA/A.BIN", random_bytes(100000, 1));
    box_.write('C', "DATA/C.BIN", random_bytes(300000, 3));
    box_.write('C', "DATA/B.BIN", random_bytes(200000, 2));
    const RunResult r = box_.run({"C:\\DATA\\*.*", "A:", "/FI", "/MO", "/NN"}, std::string(6, ' '));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::size_t c = r.out.find("C.BIN"), b = r.out.find("B.BIN"), a = r.out.find("A.BIN");
    EXPECT_TRUE(c < b && b < a) << r.out;
    EXPECT_TRUE(root_entry(disk(1), "C       BIN"));
    EXPECT_FALSE(root_entry(disk(1), "B       BIN"));
    EXPECT_TRUE(root_entry(disk(2), "B       BIN"));
    EXPECT_TRUE(root_entry(disk(2), "A       BIN"));
    EXPECT_FALSE(std::filesystem::exists(disk(3)));
    for (int n = 1; n <= 2; ++n) EXPECT_TRUE(fsck_clean(disk(n))) << n;
    EXPECT_TRUE(has(r.out, "Selected 3 files containing 600000 characters")) << r.out;
}

// A file larger than any diskette is still taken, and the room check then
// skips it rather than the drain asking for ever.
TEST_F(Split, FileLargerThanEveryDiskReachesTheRoomCheck) {
    use_diskettes("360");
    box_.write('C', "DATA/HUGE.BIN", random_bytes(500000, 4));
    box_.write('C', "DATA/SMALL.BIN", "small");
    const RunResult r = box_.run({"C:\\DATA\\*.*", "A:", "/FI", "/NN"}, "N", 30);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(has(r.out, "HUGE.BIN skipped-insufficient space\n")) << r.out;
    EXPECT_EQ(mtype(disk(1), "SMALL.BIN"), "small");
    EXPECT_EQ(r.exit_code, 1);
}

// Date order: newest or oldest first, the time of day ignored; files of one
// date in the order the scan met them.
TEST_F(Split, DateOrdersOfTheFillList) {
    const struct {
        const char* name;
        int year;
        int hour;
    } files[] = {
        {"F1.TXT", 2020, 9}, {"F2.TXT", 2022, 9}, {"F3.TXT", 2021, 18}, {"F4.TXT", 2021, 6}};
    const auto image = floppies_ / "SRC.IMG";
    run_shell("mkfs.fat -C " + shell_quote(image.string()) + " 1440");
    for (const auto& f : files) {
        box_.write('C', f.name, f.name);
        box_.set_mtime('C', f.name, f.year, 1, 1, f.hour);
        run_shell("TZ=UTC mcopy -m -i " + shell_quote(image.string()) + " " +
                  shell_quote((box_.drive('C') / f.name).string()) + " ::");
    }
    box_.set_env("ZEFRA_DRIVES", "C=" + box_.drive('C').string() +
                                     ";D=" + box_.drive('D').string() + ";S=" + image.string());
    const struct {
        const char* sw;
        std::vector<std::string> order;
    } cases[] = {{"/SN", {"F2.TXT", "F3.TXT", "F4.TXT", "F1.TXT"}},
                 {"/SO", {"F1.TXT", "F3.TXT", "F4.TXT", "F2.TXT"}}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(box_.drive('D'));
        std::filesystem::create_directories(box_.drive('D'));
        const RunResult r = box_.run({"S:\\*.*", "D:\\", c.sw, "/NN"});
        EXPECT_EQ(r.exit_code, 0) << c.sw << r.out;
        std::size_t at = 0;
        for (const std::string& name : c.order) {
            const std::size_t found = r.out.find(name + " ", at);
            ASSERT_NE(found, std::string::npos) << c.sw << " " << name << r.out;
            at = found;
        }
    }
}

}  // namespace
}  // namespace zefra::test
