// Damaged images and interrupted writes: every operation answers with a DOS
// error or success (never a crash, hang or write outside the image), and a
// write cut off at any point leaves nothing worse than unused clusters.
#include <utility>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/fat/fat_volume.h"
#include "platform_fat_fixture.h"

namespace zefra::platform {
namespace {

class FatDamage : public FatImageTest {
  protected:
    // Checks the image `workload` leaves when cut off after each write.
    void expect_cut_offs_harmless(const std::string& base, int (*workload)(std::string&, int, bool),
                                  bool holds, int total);
};

// Patches a little-endian 16-bit value into the image.
void poke16(std::string& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}
// Sets FAT12 entry `cluster` in both copies of a 1.44 MB image.
void poke_fat12(std::string& bytes, unsigned cluster, unsigned value) {
    for (std::size_t fat : {512u, 512u + 9 * 512u}) {
        const std::size_t at = fat + cluster * 3 / 2;
        unsigned pair =
            static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        pair = (cluster & 1) != 0 ? (pair & 0x000F) | value << 4 : (pair & 0xF000) | value;
        poke16(bytes, at, pair);
    }
}
constexpr std::size_t kRoot = 19 * 512;

std::size_t entry_of(const std::string& bytes, const std::string& name11) {
    return bytes.find(name11, kRoot);
}
unsigned first_cluster(const std::string& bytes, std::size_t entry) {
    return static_cast<unsigned char>(bytes[entry + 26]) |
           static_cast<unsigned char>(bytes[entry + 27]) << 8;
}

TEST_F(FatDamage, SizeBeyondChainIsAReadError) {
    const std::string img = make_image("disk.img", 1440);
    mput(img, "a.txt", pattern(600, 1));
    std::string bytes = slurp(img);
    const std::size_t e = entry_of(bytes, "A       TXT");
    poke16(bytes, e + 28, 5000);
    spit(img, bytes);
    Dos& dos = mount(img);
    DosError err = kOk;
    const std::string got = get_file(dos, "A:\\A.TXT", &err);
    EXPECT_EQ(err, kReadFault);
    auto f = dos.open("A:\\A.TXT", OpenMode::kReadWrite);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ((*f)->write("x", 1).error(), kGeneralFailure);
    EXPECT_EQ(slurp(img), bytes);
}

// An image cut short: what lies past its end is a sector not found, and
// nothing is ever written there.
TEST_F(FatDamage, TruncatedImage) {
    const std::string img = make_image("disk.img", 1440);
    mput(img, "a.txt", pattern(20000, 1));
    std::string bytes = slurp(img);
    bytes.resize(40 * 512);
    spit(img, bytes);
    Dos& dos = mount(img);
    EXPECT_EQ(names(dos, "A:\\*.*", 0), "A.TXT");
    DosError err = kOk;
    get_file(dos, "A:\\A.TXT", &err);
    EXPECT_EQ(err, kSectorNotFound);
    EXPECT_EQ(put_file(dos, "A:\\B.TXT", pattern(30000, 2)), kSectorNotFound);
    EXPECT_EQ(std::filesystem::file_size(img), 40 * 512u);
}

struct ChainCase {
    const char* name;
    // Links to patch: {cluster, value} given the two files' first clusters.
    std::function<std::vector<std::pair<unsigned, unsigned>>(unsigned a, unsigned b)> links;
};
void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

class FatBrokenChain : public FatImageTest, public ::testing::WithParamInterface<ChainCase> {};

// A.TXT and B.TXT have three clusters each; the patch breaks B's chain.
TEST_P(FatBrokenChain, WritesAreRefusedAndReadsStopWithAnError) {
    const std::string img = make_image("disk.img", 1440);
    mput(img, "a.txt", pattern(1500, 1));
    mput(img, "b.txt", pattern(1500, 2));
    std::string bytes = slurp(img);
    const unsigned a = first_cluster(bytes, entry_of(bytes, "A       TXT"));
    const unsigned b = first_cluster(bytes, entry_of(bytes, "B       TXT"));
    for (auto [cluster, value] : GetParam().links(a, b)) poke_fat12(bytes, cluster, value);
    spit(img, bytes);
    Dos& dos = mount(img);
    DosError err = kOk;
    get_file(dos, "A:\\B.TXT", &err);
    EXPECT_EQ(err, kReadFault);
    auto f = dos.open("A:\\B.TXT", OpenMode::kReadWrite);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ((*f)->write("x", 1).error(), kGeneralFailure);
    EXPECT_EQ((*f)->truncate(0).error(), kGeneralFailure);
    f->reset();
    // Deleting it frees only clusters nothing else uses.
    EXPECT_EQ(dos.remove("A:\\B.TXT").error(), kOk);
    EXPECT_EQ(put_file(dos, "A:\\C.TXT", pattern(20000, 3)), kOk);
    const std::string a_now = get_file(dos, "A:\\A.TXT", &err);
    if (err == kOk) {
        EXPECT_EQ(a_now, pattern(1500, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chains, FatBrokenChain,
    ::testing::Values(ChainCase{"CrossLinked",
                                [](unsigned a, unsigned b) {
                                    return std::vector<std::pair<unsigned, unsigned>>{{b, a + 1}};
                                }},
                      ChainCase{"Loop",
                                [](unsigned, unsigned b) {
                                    return std::vector<std::pair<unsigned, unsigned>>{{b + 1, b}};
                                }},
                      ChainCase{"OutOfRange",
                                [](unsigned, unsigned b) {
                                    return std::vector<std::pair<unsigned, unsigned>>{{b, 0xF00}};
                                }},
                      ChainCase{"FreeInTheMiddle",
                                [](unsigned, unsigned b) {
                                    return std::vector<std::pair<unsigned, unsigned>>{{b + 1, 0}};
                                }}),
    [](const auto& p) { return std::string(p.param.name); });

// Two entries starting at the same cluster: neither may be written, and
// deleting one leaves the other's data in place.
TEST_F(FatDamage, TwoEntriesOnOneChain) {
    const std::string img = make_image("disk.img", 1440);
    ASSERT_EQ(run("mmd -i " + q(img) + " ::SUB"), "");
    mput(img, "a.txt", pattern(1500, 1));
    mput(img, "b.txt", "b", "::SUB");
    std::string bytes = slurp(img);
    const unsigned a = first_cluster(bytes, entry_of(bytes, "A       TXT"));
    const std::size_t b = bytes.find("B       TXT", 33 * 512);
    ASSERT_NE(b, std::string::npos);
    poke16(bytes, b + 26, a);
    poke16(bytes, b + 28, 1500);
    spit(img, bytes);
    Dos& dos = mount(img);
    EXPECT_EQ(get_file(dos, "A:\\SUB\\B.TXT"), pattern(1500, 1));
    auto f = dos.open("A:\\A.TXT", OpenMode::kReadWrite);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ((*f)->write("x", 1).error(), kGeneralFailure);
    f->reset();
    EXPECT_EQ(dos.remove("A:\\SUB\\B.TXT").error(), kOk);
    EXPECT_EQ(put_file(dos, "A:\\C.TXT", pattern(20000, 3)), kOk);
    EXPECT_EQ(get_file(dos, "A:\\A.TXT"), pattern(1500, 1));
    // Only B's own first cluster, orphaned by the damage, is left over.
    int rc = 0;
    const std::string out = fsck(img, &rc);
    EXPECT_EQ(out.find("share"), std::string::npos) << out;
    EXPECT_NE(out.find("Reclaimed 1 unused cluster"), std::string::npos) << out;
}

// Bad BPBs are refused as a general failure, before anything is read
// through them.
TEST_F(FatDamage, UnusableBootSectors) {
    struct Case {
        const char* what;
        std::size_t at;
        unsigned value;
    };
    const Case cases[] = {
        {"sector size 1024", 11, 1024},
        {"no sectors per cluster", 13, 0},
        {"3 sectors per cluster", 13, 3},
        {"no reserved sectors", 14, 0},
        {"no FATs", 16, 0},
        {"no root entries", 17, 0},
        {"no sectors", 19, 0},
        {"FAT too small", 22, 1},
        {"areas past the end", 22, 3000},
    };
    const std::string base = slurp(make_image("disk.img", 1440));
    for (const Case& c : cases) {
        std::string bytes = base;
        if (c.at == 13 || c.at == 16)
            bytes[c.at] = static_cast<char>(c.value);
        else
            poke16(bytes, c.at, c.value);
        spit(path("bad.img"), bytes);
        Dos& dos = mount(path("bad.img"));
        EXPECT_EQ(names(dos, "A:\\*.*", 0x16), "error 31") << c.what;
        EXPECT_EQ(put_file(dos, "A:\\X.TXT", "x"), kGeneralFailure) << c.what;
        EXPECT_EQ(slurp(path("bad.img")), bytes) << c.what;
    }
}

TEST_F(FatDamage, BadSectorsFromTheSidecar) {
    const std::string img = make_image("disk.img", 1440);
    mput(img, "a.txt", pattern(5000, 1));
    const std::string bytes = slurp(img);
    const unsigned a = first_cluster(bytes, entry_of(bytes, "A       TXT"));
    const unsigned sector = 33 + (a - 2) + 3;  // the file's fourth sector
    spit(img + ".bad", "junk\n" + std::to_string(sector) + "\n\n");
    Dos& dos = mount(img);
    DosError err = kOk;
    get_file(dos, "A:\\A.TXT", &err);
    EXPECT_EQ(err, kCrcError);
    BlockDevice* bd = *dos.block_device(0);
    char buf[512];
    EXPECT_EQ(bd->read_sectors(sector, 1, buf).error(), kCrcError);
    EXPECT_EQ(bd->read_sectors(sector - 1, 1, buf).error(), kOk);
    EXPECT_EQ(bd->format_track(sector / 18 % 2, sector / 36).error(), kCrcError);
    EXPECT_EQ(bd->read_sectors(2880, 1, buf).error(), kSectorNotFound);
}

// A device that loses every write after the first `budget`, as a machine
// switched off mid-operation. With `holds` the volume keeps its FAT and
// directory writes for its commits.
class CutOffDevice final : public SectorDevice {
  public:
    CutOffDevice(std::string& image, int budget, bool holds)
        : image_(image), budget_(budget), holds_(holds) {}
    Status read(std::uint32_t first, std::uint32_t count, std::uint8_t* out) override {
        if ((first + count) * 512ull > image_.size()) return kSectorNotFound;
        std::copy_n(image_.data() + first * 512ull, count * 512ull, out);
        return {};
    }
    Status write(std::uint32_t first, std::uint32_t count,
                 std::span<const WritePiece> pieces) override {
        if ((first + count) * 512ull > image_.size()) return kSectorNotFound;
        if (budget_-- > 0) {
            char* to = image_.data() + first * 512ull;
            char* const end = to + count * 512ull;
            for (const WritePiece& piece : pieces)
                to = std::copy_n(piece.data, std::min<std::size_t>(piece.size, end - to), to);
            std::fill(to, end, '\0');
        }
        ++writes_;
        return {};
    }
    bool write_protected() const override { return false; }
    bool holds_writes() const override { return holds_; }
    int writes() const { return writes_; }

  private:
    std::string& image_;
    int budget_;
    bool holds_;
    int writes_ = 0;
};

// The work a copy does to a disk: a directory, new files, a file grown by
// several writes and cut short, a rename across directories, deletes, and
// a new file in the clusters they freed.
int run_workload(std::string& image, int budget, bool holds) {
    auto device = std::make_shared<CutOffDevice>(image, budget, holds);
    auto volume = FatVolume::mount(device);
    if (!volume.ok()) return 0;
    FatVolume& v = **volume;
    v.make_directory({"SUB"});
    for (const char* name : {"ONE.BIN", "TWO.BIN"}) {
        auto f = v.create({"SUB", name}, 0);
        if (!f.ok()) continue;
        const std::string data = test_bytes(5000, 9);
        for (int i = 0; i < 3; ++i) (*f)->write(data.data(), data.size());
        (*f)->truncate(9000);
        (*f)->close();
    }
    v.rename({"SUB", "ONE.BIN"}, {"ONE.BIN"});
    v.remove({"SUB", "TWO.BIN"});
    v.remove({"OLD.TXT"});
    if (auto f = v.create({"THREE.BIN"}, 0); f.ok()) {
        const std::string data = test_bytes(12000, 7);
        (*f)->write(data.data(), data.size());
        (*f)->close();
    }
    v.commit();
    return device->writes();
}

// The same with long names: slots written with their entries, a
// subdirectory grown by them, renames in place, out and to a plain name,
// and deletes.
int run_long_name_workload(std::string& image, int budget, bool holds) {
    auto device = std::make_shared<CutOffDevice>(image, budget, holds);
    auto volume = FatVolume::mount(device);
    if (!volume.ok()) return 0;
    FatVolume& v = **volume;
    v.make_directory({"SUB"}, "Sub directory");
    for (int i = 0; i < 6; ++i) {
        const std::string name = "FILE" + std::to_string(i) + ".TXT";
        auto f = v.create({"SUB", name}, 0, "File number " + std::to_string(i) + " of six.txt");
        if (!f.ok()) continue;
        const std::string data = test_bytes(700, i);
        (*f)->write(data.data(), data.size());
        (*f)->close();
    }
    v.rename({"SUB", "FILE1.TXT"}, {"SUB", "RENAMED.TXT"}, "Renamed where it was.txt");
    v.rename({"SUB", "FILE2.TXT"}, {"MOVED.TXT"}, "Moved out under a longer name than before.txt");
    v.rename({"SUB", "FILE3.TXT"}, {"SUB", "PLAIN.TXT"});
    v.remove({"SUB", "FILE4.TXT"});
    v.remove({"OLD.TXT"});
    v.commit();
    return device->writes();
}

// Every complaint fsck.fat makes about an image cut off after `budget`
// writes of `workload` must be about clusters nothing uses, a chain longer
// than its file or a second FAT copy behind the first; never a file larger
// than its chain, a cross-link, a stray long-name slot or a broken
// directory.
void FatDamage::expect_cut_offs_harmless(const std::string& base,
                                         int (*workload)(std::string&, int, bool), bool holds,
                                         int total) {
    for (int budget = 0; budget < total; ++budget) {
        std::string cut = base;
        workload(cut, budget, holds);
        spit(path("cut.img"), cut);
        int rc = 0;
        const std::string out = fsck(path("cut.img"), &rc);
        std::istringstream lines(out);
        std::string line;
        std::vector<std::string> bad;
        while (std::getline(lines, line)) {
            const bool harmless =
                line.empty() || line.rfind("fsck.fat", 0) == 0 ||
                line.find("FATs differ but appear to be intact") != std::string::npos ||
                line.find("Using first FAT") != std::string::npos ||
                line.find("Reclaimed") != std::string::npos ||
                line.find("unused clusters") != std::string::npos ||
                line.find("Leaving filesystem unchanged") != std::string::npos ||
                line.find("cluster chain length is") != std::string::npos ||
                line.find("Truncating file to") != std::string::npos || line.rfind("/", 0) == 0;
            // "File size is N bytes, cluster chain length is M bytes."
            unsigned long size = 0, chain = 0;
            const std::size_t at = line.find("File size is");
            if (at != std::string::npos &&
                std::sscanf(line.c_str() + at,
                            "File size is %lu bytes, cluster chain length is %lu", &size,
                            &chain) == 2 &&
                size > chain)
                bad.push_back(line);
            if (!harmless) bad.push_back(line);
        }
        EXPECT_TRUE(bad.empty()) << "cut after " << budget << " writes:\n" << out;
    }
}

TEST_F(FatDamage, CutOffWritesLeaveAtWorstUnusedClusters) {
    struct Workload {
        const char* name;
        int (*run)(std::string&, int, bool);
        std::vector<std::pair<const char*, std::string>> files;  // on the full run's disk
    };
    const Workload workloads[] = {
        {"8.3 names", run_workload, {{"THREE.BIN", test_bytes(12000, 7)}}},
        {"long names",
         run_long_name_workload,
         {{"Sub directory/Renamed where it was.txt", test_bytes(700, 1)},
          {"Moved out under a longer name than before.txt", test_bytes(700, 2)},
          {"Sub directory/PLAIN.TXT", test_bytes(700, 3)}}},
    };
    const std::string img = make_image("disk.img", 1440);
    mput(img, "old.txt", pattern(3000, 4));
    const std::string base = slurp(img);
    for (const Workload& w : workloads) {
        for (const bool holds : {false, true}) {
            SCOPED_TRACE(std::string(w.name) +
                         (holds ? ", writes held for commits" : ", every write at once"));
            std::string full = base;
            const int total = w.run(full, 1 << 30, holds);
            ASSERT_GT(total, 10);
            spit(path("full.img"), full);
            expect_clean(path("full.img"));
            for (const auto& [name, bytes] : w.files)
                EXPECT_EQ(mread(path("full.img"), name), bytes) << name;
            expect_cut_offs_harmless(base, w.run, holds, total);
        }
    }
}

// FAT copies that differ on the disk are never made alike behind the
// user's back: only the FAT sectors a write changes are written.
TEST_F(FatDamage, DifferingFatCopiesKeepTheirOtherSectors) {
    const std::string img = make_image("disk.img", 1440);
    mput(img, "big.bin", pattern(400 * 1024, 3));  // its chain reaches FAT sector 2
    std::string bytes = slurp(img);
    constexpr std::size_t kFat2 = 512 + 9 * 512;
    bytes[kFat2 + 100] = static_cast<char>(bytes[kFat2 + 100] ^ 0x5A);
    spit(img, bytes);
    Dos& dos = mount(img);
    ASSERT_EQ(put_file(dos, "A:\\NEW.TXT", pattern(2000, 5)), kOk);
    const std::string after = slurp(img);
    EXPECT_EQ(after.substr(kFat2, 512), bytes.substr(kFat2, 512));
    EXPECT_NE(after.substr(512, 9 * 512), bytes.substr(512, 9 * 512));  // the write did land
    EXPECT_EQ(mread(img, "NEW.TXT"), pattern(2000, 5));
}

// The sector a file ends in is written whole, the file's bytes then zeros,
// whatever the free cluster held before.
TEST_F(FatDamage, LastSectorEndsInZeros) {
    const std::string img = make_image("disk.img", 1440);
    std::string bytes = slurp(img);
    constexpr std::size_t kData = 33 * 512;
    std::fill(bytes.begin() + kData, bytes.end(), '\xAA');
    spit(img, bytes);
    Dos& dos = mount(img);
    // Sizes ending inside a sector, alone or after whole ones, with the
    // verify flag off and on.
    for (const bool verify : {false, true}) {
        dos.set_verify(verify);
        for (const std::size_t size : {std::size_t{300}, std::size_t{700}, std::size_t{5000}}) {
            SCOPED_TRACE(std::to_string(size) + (verify ? " verified" : ""));
            const std::string name = "T" + std::to_string(size) + (verify ? "V" : "");
            const std::string data = pattern(size, static_cast<unsigned>(size));
            ASSERT_EQ(put_file(dos, "A:\\" + name, data), kOk);
            const std::string after = slurp(img);
            const std::size_t entry = entry_of(after, (name + "        ").substr(0, 11));
            ASSERT_NE(entry, std::string::npos);
            // The chain is contiguous on a fresh disk.
            const std::size_t first = kData + (first_cluster(after, entry) - 2) * 512;
            const std::size_t end = (size + 511) / 512 * 512;
            EXPECT_EQ(after.substr(first, size), data);
            EXPECT_EQ(after.substr(first + size, end - size), std::string(end - size, '\0'));
            EXPECT_EQ(mread(img, name), data);
        }
    }
    expect_clean(img);
}

// Random bytes flipped in the boot sector, the FAT, the root directory and
// a subdirectory: whatever the damage, each call returns. The work is
// bounded by rounds, not by the clock: a hang shows as the suite's time-out,
// and speed is the bench's business.
TEST_F(FatDamage, FlippedBytesNeverCrashOrHang) {
    const std::string img = make_image("disk.img", 1440);
    mput(img, "A long file name.txt", pattern(3000, 1));
    mput(img, "b.dat", pattern(700, 2));
    ASSERT_EQ(run("mmd -i " + q(img) + " ::SUB"), "");
    for (int i = 0; i < 12; ++i)
        mput(img, "f" + std::to_string(i) + ".txt", pattern(900, i), "::SUB");
    const std::string base = slurp(img);
    struct Region {
        std::size_t from, size;
    };
    const Region regions[] = {{0, 62}, {512, 512}, {kRoot, 1024}, {33 * 512, 2048}};
    auto flags = std::make_shared<MachineFlags>();
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // A short run in the suite; ZEFRA_FUZZ_ROUNDS asks for a longer one.
    const char* asked = std::getenv("ZEFRA_FUZZ_ROUNDS");
    const int rounds = asked != nullptr ? std::max(1, std::atoi(asked)) : 240;
    for (int round = 0; round < rounds; ++round) {
        std::string bytes = base;
        const Region& r = regions[round % 4];
        const int flips = 1 + static_cast<int>(next() % 8);
        for (int k = 0; k < flips; ++k) bytes[r.from + next() % r.size] = static_cast<char>(next());
        spit(img, bytes);
        DriveConfig config;
        config.host_path = img;
        config.image = true;
        auto drive = make_image_drive(config, flags);
        std::vector<DosPath> dirs = {{}};
        std::vector<DosPath> files;
        for (std::size_t d = 0; d < dirs.size() && d < 8; ++d) {
            auto search = drive->find_first(dirs[d], "*.*", 0x16, SearchKind::kDirectoryEntry);
            if (!search.ok()) continue;
            for (int n = 0; n < 600; ++n) {
                auto e = (*search)->next();
                if (!e.ok()) break;
                if (e->name == "." || e->name == "..") continue;
                DosPath p = dirs[d];
                p.push_back(e->name);
                ((e->attr & kAttrDirectory) != 0 ? dirs : files).push_back(p);
            }
        }
        char buf[4096];
        for (const DosPath& p : files) {
            auto f = drive->open(p, OpenMode::kRead, ShareMode::kCompat);
            if (!f.ok()) continue;
            for (int n = 0; n < 400; ++n) {
                auto got = (*f)->read(buf, sizeof buf);
                if (!got.ok() || *got == 0) break;
            }
        }
        const std::string data = pattern(5000, round);
        for (const DosPath& d : dirs) {
            DosPath p = d;
            p.push_back("NEW.TXT");
            auto f = drive->create(p, 0);
            if (f.ok()) {
                (*f)->write(data.data(), data.size());
                (*f)->truncate(100);
                (*f)->close();
            }
            DosPath m = d;
            m.push_back("MD");
            drive->make_directory(m);
            // Long names: looked for, written with a file and a directory.
            auto carried = drive->carried_name(d, "A long file name.txt", "ALONGF~1.TXT");
            DosPath l = d;
            l.push_back(carried.ok() ? *carried : "LONG.TXT");
            if (auto lf = drive->create(l, 0, "A long file name.txt"); lf.ok()) (*lf)->close();
            DosPath ld = d;
            ld.push_back("Long directory name");
            drive->make_directory(ld, "Long directory name");
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i % 2 == 0) {
                drive->remove(files[i]);
            } else if (i % 4 == 1) {
                drive->rename(files[i], {"RENAMED" + std::to_string(i)});
            } else {
                drive->rename(files[i], {"RENAMED" + std::to_string(i)},
                              "Renamed under a long name " + std::to_string(i));
            }
        }
        drive->disk_space();
        EXPECT_EQ(std::filesystem::file_size(img), base.size()) << "round " << round;
    }
}

}  // namespace
}  // namespace zefra::platform
