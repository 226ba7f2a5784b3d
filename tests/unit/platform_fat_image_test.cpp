// Image drives through the DOS services, judged by fsck.fat and mtools:
// files and directories written here must check clean and read back with
// mtools, and files mtools wrote (long names included) must read here.
#include <sys/stat.h>

#include <functional>

#include "platform/fat/fat_layout.h"
#include "platform_fat_fixture.h"

namespace zefra::platform {
namespace {

// One parameter set for the round trip: a label that also becomes the test name, the image size in
// KB, extra options handed to make_image, and the cluster size the DOS services must report for
// that image.
struct Format {
    const char* name;
    int kb;
    const char* options;
    std::uint32_t cluster_size;
};
// gtest prints a parameter in failure messages through this overload, so only the label appears
// instead of the struct's raw bytes.
void PrintTo(const Format& f, std::ostream* os) {
    *os << f.name;
}

class FatRoundTrip : public FatImageTest, public ::testing::WithParamInterface<Format> {};

// Writes files and a directory through the DOS services, checks them with the outside tools and
// reads them back, then deletes everything and expects the free space to return to its starting
// value.
TEST_P(FatRoundTrip, WrittenFilesCheckCleanAndReadBackWithMtools) {
    const Format& f = GetParam();
    const std::string img = make_image("disk.img", f.kb, f.options);
    Dos& dos = mount(img);
    auto space = dos.disk_space(0);
    ASSERT_TRUE(space.ok());
    EXPECT_EQ(space->cluster_size, f.cluster_size);
    // Taken before SUB exists, so the final comparison also proves the directory's own cluster is
    // returned.
    const std::uint64_t free_before = space->free_bytes;

    ASSERT_EQ(dos.make_directory("A:\\SUB").error(), kOk);
    const std::size_t c = f.cluster_size;
    // The sizes straddle the edges: 0 needs no cluster, 511/512/513 straddle one sector, c and c+1
    // straddle one cluster, and 70000 spans many. With KB1440 the cluster is 512, so c and c+1
    // repeat 512 and 513.
    const std::vector<std::size_t> sizes = {0, 1, 511, 512, 513, c, c + 1, 70000};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "F" + std::to_string(i) + ".BIN";
        ASSERT_EQ(put_file(dos, "A:\\" + name, pattern(sizes[i], i)), kOk) << name;
        // Root files use seed i and SUB files seed i+50, so a file read from the wrong directory
        // compares unequal.
        ASSERT_EQ(put_file(dos, "A:\\SUB\\" + name, pattern(sizes[i], i + 50)), kOk) << name;
    }
    // Growing a file by several writes, a hole by seeking past the end, and
    // a date set on the handle.
    {
        auto file = dos.create("A:\\GROWN.DAT");
        ASSERT_TRUE(file.ok());
        const std::string part = pattern(3000, 7);
        // Five writes of 3000 bytes end the file at 15000; the seek to 20000 then leaves bytes
        // 15000..19999 never written, and "END" makes the size 20003.
        for (int i = 0; i < 5; ++i) ASSERT_TRUE((*file)->write(part.data(), part.size()).ok());
        ASSERT_TRUE((*file)->seek(20000, File::Whence::kStart).ok());
        ASSERT_TRUE((*file)->write("END", 3).ok());
        // Packed DOS date and time: the date is (year-1980)<<9 | month<<5 | day, so 44, 8, 5 gives
        // 2024-08-05; the time is hour<<11 | minute<<5 | seconds/2, giving 13:04:00, which the
        // mdir check below looks for.
        ASSERT_TRUE((*file)->set_date_time((44 << 9) | (8 << 5) | 5, (13 << 11) | (4 << 5)).ok());
        ASSERT_EQ((*file)->close().error(), kOk);
    }
    std::string grown;
    for (int i = 0; i < 5; ++i) grown += pattern(3000, 7);
    // resize pads with NUL bytes, so the expected hole 15000..19999 reads as zeros.
    grown.resize(20000, '\0');
    grown += "END";

    expect_clean(img);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "F" + std::to_string(i) + ".BIN";
        EXPECT_EQ(mread(img, name), pattern(sizes[i], i)) << name;
        EXPECT_EQ(mread(img, "SUB/" + name), pattern(sizes[i], i + 50)) << name;
        EXPECT_EQ(get_file(dos, "A:\\SUB\\" + name), pattern(sizes[i], i + 50)) << name;
    }
    EXPECT_EQ(mread(img, "GROWN.DAT"), grown);
    // The listing is also printed on failure, so the stamp that was actually stored can be seen.
    EXPECT_NE(mdir(img).find("2024-08-05  13:04"), std::string::npos) << mdir(img);

    // Overwrite in the middle, then cut the file short.
    {
        auto file = dos.open("A:\\GROWN.DAT", OpenMode::kReadWrite);
        ASSERT_TRUE(file.ok());
        // Overwrites bytes 100..109 in place, and the truncate to 700 then drops both the hole and
        // "END".
        ASSERT_TRUE((*file)->seek(100, File::Whence::kStart).ok());
        ASSERT_TRUE((*file)->write("0123456789", 10).ok());
        ASSERT_EQ((*file)->truncate(700).error(), kOk);
        ASSERT_EQ((*file)->close().error(), kOk);
    }
    // The expected string gets the same two edits, in the same order, as the file.
    grown.replace(100, 10, "0123456789");
    grown.resize(700);
    expect_clean(img);
    EXPECT_EQ(mread(img, "GROWN.DAT"), grown);
    EXPECT_EQ(get_file(dos, "A:\\GROWN.DAT"), grown);

    // Every file deleted gives every cluster back.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "F" + std::to_string(i) + ".BIN";
        ASSERT_EQ(dos.remove("A:\\" + name).error(), kOk);
        ASSERT_EQ(dos.remove("A:\\SUB\\" + name).error(), kOk);
    }
    ASSERT_EQ(dos.remove("A:\\GROWN.DAT").error(), kOk);
    ASSERT_EQ(dos.remove_directory("A:\\SUB").error(), kOk);
    // The free space now equals free_before only if every file cluster and the SUB cluster were
    // freed.
    EXPECT_EQ(dos.disk_space(0)->free_bytes, free_before);
    expect_clean(img);
}

// Four formats: three diskette sizes with default options, and a 16 MB image forced to FAT16 by
// "-F 16" with 2048-byte clusters. The lambda turns each label into the instance name, such as
// KB720.
INSTANTIATE_TEST_SUITE_P(Formats, FatRoundTrip,
                         ::testing::Values(Format{"KB1440", 1440, "", 512},
                                           Format{"KB720", 720, "", 1024},
                                           Format{"KB360", 360, "", 1024},
                                           Format{"FAT16", 16384, "-F 16", 2048}),
                         [](const auto& p) { return std::string(p.param.name); });

using FatImage = FatImageTest;

TEST_F(FatImage, ReadsMtoolsFilesAndKeepsLongNamesWhole) {
    // "-n MYDISK" gives the image a volume label, which the kAttrVolume search below must return
    // alone.
    const std::string img = make_image("disk.img", 1440, "-n MYDISK");
    mput(img, "A long file name.txt", "long one");
    mput(img, "short.txt", "short one");
    ASSERT_EQ(run("mmd -i " + q(img) + " ::Dir"), "");
    mput(img, "Another long one.dat", "moved later", "::Dir");
    Dos& dos = mount(img);

    // Mask 0x16 adds hidden, system and directory entries. Long names appear only as their short
    // aliases, in directory order.
    EXPECT_EQ(names(dos, "A:\\*.*", 0x16), "ALONGF~1.TXT SHORT.TXT DIR");
    EXPECT_EQ(names(dos, "A:\\*.*", kAttrVolume), "MYDISK");
    // Even a subdirectory created by mtools lists . and .. first.
    EXPECT_EQ(names(dos, "A:\\DIR\\*.*", 0x16), ". .. ANOTHE~1.DAT");
    EXPECT_EQ(get_file(dos, "A:\\ALONGF~1.TXT"), "long one");
    EXPECT_EQ(get_file(dos, "A:\\SHORT.TXT"), "short one");
    // A long name finds its own entry, never a truncated neighbour.
    EXPECT_EQ(get_file(dos, "A:\\A long file name.txt"), "long one");
    DosError err = kOk;
    // This name shares its opening words with an existing long name, yet it must not match it.
    get_file(dos, "A:\\A long file.txt", &err);
    EXPECT_EQ(err, kFileNotFound);

    // Writing over the short entry keeps its long name.
    ASSERT_EQ(put_file(dos, "A:\\ALONGF~1.TXT", "rewritten"), kOk);
    // Reading through the long name shows the rewritten data, so the long-name slots still lead to
    // the same short entry.
    EXPECT_EQ(mread(img, "A long file name.txt"), "rewritten");
    // Moving and deleting take their long-name slots with them.
    ASSERT_EQ(dos.rename("A:\\DIR\\ANOTHE~1.DAT", "A:\\MOVED.DAT").error(), kOk);
    ASSERT_EQ(dos.remove("A:\\ALONGF~1.TXT").error(), kOk);
    expect_clean(img);
    // Both listings are combined: the moved file's long name had "long" in it too, so any leftover
    // slot in either directory fails the check.
    const std::string listing = mdir(img) + mdir(img, "::Dir");
    EXPECT_EQ(listing.find("long"), std::string::npos) << listing;
    EXPECT_EQ(mread(img, "MOVED.DAT"), "moved later");
}

TEST_F(FatImage, RenameDeleteDirectoriesAndAttributes) {
    const std::string img = make_image("disk.img", 720);
    Dos& dos = mount(img);
    struct Step {
        const char* what;
        std::function<DosError()> call;
        DosError expected;
    };
    // Each step runs against the state the earlier ones left. Moving a directory to another parent
    // is refused, while renaming it in place works. A base name longer than 8 characters is
    // refused rather than cut short. 0x21 is archive plus read-only and 0x20 is archive alone.
    const std::vector<Step> steps = {
        {"md D1", [&] { return dos.make_directory("A:\\D1").error(); }, kOk},
        {"md D1 again", [&] { return dos.make_directory("A:\\D1").error(); }, kAccessDenied},
        {"md D1\\D2", [&] { return dos.make_directory("A:\\D1\\D2").error(); }, kOk},
        {"create X", [&] { return put_file(dos, "A:\\D1\\X.TXT", "x"); }, kOk},
        {"create in missing dir", [&] { return put_file(dos, "A:\\NO\\X.TXT", "x"); },
         kPathNotFound},
        {"create long name", [&] { return put_file(dos, "A:\\TOOLONGNAME.TXT", "x"); },
         kAccessDenied},
        {"ren in place", [&] { return dos.rename("A:\\D1\\X.TXT", "A:\\D1\\Y.TXT").error(); }, kOk},
        {"ren across", [&] { return dos.rename("A:\\D1\\Y.TXT", "A:\\Z.TXT").error(); }, kOk},
        {"ren onto existing", [&] { return dos.rename("A:\\D1", "A:\\Z.TXT").error(); },
         kAccessDenied},
        {"ren dir in place", [&] { return dos.rename("A:\\D1\\D2", "A:\\D1\\D3").error(); }, kOk},
        {"move dir", [&] { return dos.rename("A:\\D1\\D3", "A:\\D3").error(); }, kAccessDenied},
        {"rd not empty", [&] { return dos.remove_directory("A:\\D1").error(); }, kAccessDenied},
        {"del dir", [&] { return dos.remove("A:\\D1").error(); }, kAccessDenied},
        {"del missing", [&] { return dos.remove("A:\\NOPE").error(); }, kFileNotFound},
        {"attr +R", [&] { return dos.set_attributes("A:\\Z.TXT", 0x21).error(); }, kOk},
        {"del read-only", [&] { return dos.remove("A:\\Z.TXT").error(); }, kAccessDenied},
        {"open read-only for write",
         [&] { return dos.open("A:\\Z.TXT", OpenMode::kWrite).error(); }, kAccessDenied},
        {"attr dir bit on file", [&] { return dos.set_attributes("A:\\Z.TXT", 0x10).error(); },
         kAccessDenied},
        {"attr -R", [&] { return dos.set_attributes("A:\\Z.TXT", 0x20).error(); }, kOk},
        {"del", [&] { return dos.remove("A:\\Z.TXT").error(); }, kOk},
        {"rd D3", [&] { return dos.remove_directory("A:\\D1\\D3").error(); }, kOk},
        {"rd D1", [&] { return dos.remove_directory("A:\\D1").error(); }, kOk},
    };
    // EXPECT rather than ASSERT, so every step still runs and reports after one fails, although
    // later steps depend on earlier results.
    for (const Step& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
    expect_clean(img);
    // The root is empty again, so the search fails with DOS error 18, no more files, rather than
    // giving an empty list.
    EXPECT_EQ(names(dos, "A:\\*.*", 0x16), "error 18");
}

TEST_F(FatImage, AttributesDatesAndTrueName) {
    const std::string img = make_image("disk.img", 1440);
    Dos& dos = mount(img);
    ASSERT_EQ(dos.make_directory("A:\\DOCS").error(), kOk);
    ASSERT_EQ(put_file(dos, "A:\\DOCS\\A.TXT", "abc"), kOk);
    ASSERT_EQ(dos.set_attributes("A:\\DOCS\\A.TXT", kAttrHidden | kAttrSystem).error(), kOk);
    EXPECT_EQ(*dos.get_attributes("A:\\DOCS\\A.TXT"), kAttrHidden | kAttrSystem);
    EXPECT_EQ(*dos.get_attributes("A:\\DOCS"), kAttrDirectory);
    // The root itself reports the directory attribute, even though it has no entry of its own.
    EXPECT_EQ(*dos.get_attributes("A:\\"), kAttrDirectory);
    // Hidden and system entries only when asked for.
    EXPECT_EQ(names(dos, "A:\\DOCS\\*.*", 0), "error 18");
    EXPECT_EQ(names(dos, "A:\\DOCS\\*.*", 0x06), "A.TXT");
    EXPECT_EQ(names(dos, "A:\\DOCS\\?.T*", 0x16), "A.TXT");
    // "*." matches only names without an extension, so A.TXT is left out and only . and .. remain.
    EXPECT_EQ(names(dos, "A:\\DOCS\\*.", 0x16), ". ..");
    // true_name upper-cases the path and drops the "." component.
    EXPECT_EQ(*dos.true_name("A:\\docs\\.\\a.txt"), "A:\\DOCS\\A.TXT");
    EXPECT_EQ(dos.change_directory("A:\\DOCS").error(), kOk);
    // A drive-relative path resolves against the current directory set just above; the file does
    // not need to exist.
    EXPECT_EQ(*dos.true_name("A:NEW.TXT"), "A:\\DOCS\\NEW.TXT");

    auto f = dos.open("A:\\DOCS\\A.TXT", OpenMode::kRead);
    ASSERT_TRUE(f.ok());
    auto stamp = (*f)->get_date_time();
    ASSERT_TRUE(stamp.ok());
    auto search = dos.find_first("A:\\DOCS\\A.TXT", 0x06, SearchKind::kHandle);
    ASSERT_TRUE(search.ok());
    auto entry = (*search)->next();
    // The handle-style search must report the same stamp and size as the open handle.
    EXPECT_EQ(entry->date, stamp->first);
    EXPECT_EQ(entry->time, stamp->second);
    EXPECT_EQ(entry->size, 3u);
    // Two readers share; a deny-write open conflicts with a writer.
    EXPECT_TRUE(dos.open("A:\\DOCS\\A.TXT", OpenMode::kRead).ok());
    // Opened while reader f is still open; it succeeds because the writer denies nothing.
    auto w = dos.open("A:\\DOCS\\A.TXT", OpenMode::kWrite, ShareMode::kDenyNone);
    ASSERT_TRUE(w.ok());
    // A deny-write open is refused because handle w is already writing.
    EXPECT_EQ(dos.open("A:\\DOCS\\A.TXT", OpenMode::kRead, ShareMode::kDenyWrite).error(),
              kSharingViolation);
    // An open file is never deleted under its handles.
    EXPECT_EQ(dos.remove("A:\\DOCS\\A.TXT").error(), kSharingViolation);
}

// Bytes 12-21 of an entry come back as stored from the directory-entry
// search, and writing the file leaves them alone.
TEST_F(FatImage, AccessTrackerBytesAsStored) {
    const std::string img = make_image("disk.img", 1440);
    mput(img, "short.txt", "short one");
    std::string bytes = slurp(img);
    // The 1440 KB root begins after 1 reserved sector and two FATs of 9 sectors each: 19 sectors
    // of 512 bytes, which is byte 9728.
    const std::size_t root = (1 + 2 * 9) * 512;
    // Matches the 11-byte padded name field that mtools stored.
    const std::size_t at = bytes.find("SHORT   TXT", root);
    ASSERT_NE(at, std::string::npos);
    // Bytes 12..21 get eight ASCII bytes and then 0x21, 0x5A, which a little-endian read gives as
    // 0x5A21.
    bytes.replace(at + 12, 10, std::string("COPYPROG") + "\x21\x5A");
    spit(img, bytes);
    Dos& dos = mount(img);
    for (SearchKind kind : {SearchKind::kDirectoryEntry, SearchKind::kHandle}) {
        auto search = dos.find_first("A:\\SHORT.TXT", 0, kind);
        ASSERT_TRUE(search.ok());
        auto e = (*search)->next();
        ASSERT_TRUE(e.ok());
        // Only the directory-entry search returns the stored bytes; the handle search gives eight
        // blanks and a zero date.
        const bool raw = kind == SearchKind::kDirectoryEntry;
        EXPECT_EQ(std::string(e->access_program.begin(), e->access_program.end()),
                  raw ? "COPYPROG" : "        ");
        EXPECT_EQ(e->access_date, raw ? 0x5A21 : 0);
    }
    auto f = dos.open("A:\\SHORT.TXT", OpenMode::kReadWrite);
    ASSERT_TRUE(f.ok());
    // Writes over the first five bytes in place, so the size is unchanged and the file reads
    // "SHORT one".
    ASSERT_TRUE((*f)->write("SHORT", 5).ok());
    ASSERT_EQ((*f)->close().error(), kOk);
    EXPECT_EQ(slurp(img).substr(at + 12, 10), std::string("COPYPROG") + "\x21\x5A");
    EXPECT_EQ(mread(img, "SHORT.TXT"), "SHORT one");
}

TEST_F(FatImage, FullRootIsAccessDeniedAndFullDiskIsDiskFull) {
    const std::string img = make_image("disk.img", 1440);
    Dos& dos = mount(img);
    // The loop fills exactly 224 root entries, and the next create must be refused with access
    // denied, not disk full.
    for (int i = 0; i < 224; ++i)
        ASSERT_EQ(put_file(dos, "A:\\F" + std::to_string(i), ""), kOk) << i;
    EXPECT_EQ(put_file(dos, "A:\\ONEMORE", ""), kAccessDenied);
    expect_clean(img);

    const std::string small = make_image("small.img", 360);
    Dos& dos2 = mount(small);
    ASSERT_EQ(dos2.make_directory("A:\\SUB").error(), kOk);
    auto file = dos2.create("A:\\SUB\\BIG.BIN");
    ASSERT_TRUE(file.ok());
    const std::string chunk = pattern(65000, 3);
    std::size_t written = 0;
    DosError last = kOk;
    // Ten chunks of 65000 bytes exceed a 360 KB disk, so the loop always ends on a failed write
    // and never runs out of iterations.
    for (int i = 0; i < 10 && last == kOk; ++i) {
        auto w = (*file)->write(chunk.data(), chunk.size());
        last = w.ok() ? kOk : w.error();
        if (w.ok()) written += *w;
    }
    EXPECT_EQ(last, kDiskFull);
    // What is left still fits exactly.
    const std::string rest = pattern(dos2.disk_space(0)->free_bytes, 4);
    ASSERT_TRUE((*file)->write(rest.data(), rest.size()).ok());
    EXPECT_EQ(dos2.disk_space(0)->free_bytes, 0u);
    EXPECT_EQ((*file)->close().error(), kOk);
    expect_clean(small);
    std::string expected;
    while (expected.size() < written) expected += chunk;
    EXPECT_EQ(mread(small, "SUB/BIG.BIN"), expected + rest);
    // A full disk still takes a new entry in a directory with room, and a
    // subdirectory that cannot grow refuses one.
    EXPECT_EQ(put_file(dos2, "A:\\EMPTY.TXT", ""), kOk);
    // SUB is a single 1024-byte cluster of 32 entries, with . and .. taking two. About 30 of these
    // creates fit, the rest fail, and their results are ignored.
    for (int i = 0; i < 40; ++i) put_file(dos2, "A:\\SUB\\E" + std::to_string(i), "");
    EXPECT_EQ(put_file(dos2, "A:\\SUB\\LAST", ""), kAccessDenied);
    expect_clean(small);
}

TEST_F(FatImage, DiskStates) {
    // Missing image: an empty drive.
    {
        // The image file does not exist, so the drive acts as empty: searches give DOS error 21
        // and operations return not ready.
        Dos& dos = mount(path("none.img") + ",720");
        EXPECT_EQ(names(dos, "A:\\*.*", 0), "error 21");
        EXPECT_EQ(dos.disk_space(0).error(), kNotReady);
        EXPECT_EQ(dos.create("A:\\X").error(), kNotReady);
        // true_name needs no disk; it only normalises the path.
        EXPECT_EQ(*dos.true_name("A:\\x.txt"), "A:\\X.TXT");
        EXPECT_EQ((*dos.block_device(0))->media_state(), MediaState::kNoDisk);
    }
    // Empty and all-zero images: unformatted diskettes.
    spit(path("empty.img"), "");
    // 1474560 is 1440 × 1024, a full-size image of zeros.
    spit(path("zero.img"), std::string(1474560, '\0'));
    for (const char* name : {"empty.img", "zero.img"}) {
        Dos& dos = mount(path(name) + ",1440");
        EXPECT_EQ(names(dos, "A:\\*.*", 0), "error 31") << name;
        EXPECT_EQ(put_file(dos, "A:\\X", "x"), kGeneralFailure) << name;
        BlockDevice* bd = *dos.block_device(0);
        EXPECT_EQ(bd->media_state(), MediaState::kBlank);
        char sector[512];
        // Even sector 0 is absent on blank media, rather than reading back as zeros.
        EXPECT_EQ(bd->read_sectors(0, 1, sector).error(), kSectorNotFound) << name;
    }
    // The failed create must not have written anything to the blank image.
    EXPECT_EQ(slurp(path("zero.img")), std::string(1474560, '\0'));
    // No write permission bits: write-protected, also for root.
    const std::string img = make_image("wp.img", 1440);
    mput(img, "keep.txt", "kept");
    ::chmod(img.c_str(), 0444);
    Dos& dos = mount(img);
    EXPECT_EQ(get_file(dos, "A:\\KEEP.TXT"), "kept");
    EXPECT_EQ(put_file(dos, "A:\\NEW.TXT", "x"), kWriteProtected);
    EXPECT_EQ(dos.remove("A:\\KEEP.TXT").error(), kWriteProtected);
    EXPECT_EQ(dos.make_directory("A:\\D").error(), kWriteProtected);
    // Opening for write still succeeds on a protected image; the refusal comes on the first write.
    auto f = dos.open("A:\\KEEP.TXT", OpenMode::kWrite);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ((*f)->write("x", 1).error(), kWriteProtected);
    BlockDevice* bd = *dos.block_device(0);
    EXPECT_TRUE(bd->write_protected());
    char sector[512] = {};
    EXPECT_EQ(bd->write_sectors(0, 1, sector).error(), kWriteProtected);
    EXPECT_EQ(bd->format_track(0, 0).error(), kWriteProtected);
}

TEST_F(FatImage, SwappedImageIsSeen) {
    const std::string img = make_image("disk.img", 720);
    const std::string other = make_image("other.img", 720);
    mput(img, "first.txt", "1");
    mput(other, "second.txt", "2");
    Dos& dos = mount(img);
    EXPECT_EQ(names(dos, "A:\\*.*", 0), "FIRST.TXT");
    // The user swaps the image while the program waits for a key.
    std::filesystem::rename(other, img);
    // The swapped file is seen only after disk_reset, not before.
    dos.disk_reset();
    EXPECT_EQ(names(dos, "A:\\*.*", 0), "SECOND.TXT");
    std::filesystem::remove(img);
    // Once the image is deleted, a reset leaves the drive empty, and searches give error 21.
    dos.disk_reset();
    EXPECT_EQ(names(dos, "A:\\*.*", 0), "error 21");
}

TEST_F(FatImage, NumberedSeriesMakesBlankDisks) {
    const std::string third = make_image("disk03.img", 720);
    mput(third, "on3.txt", "three");
    // Disk 1 of the series does not exist yet, so it is made as a blank 720 KB file, 737280 bytes.
    Dos& dos = mount(path("disk%02d.img") + ",720");
    EXPECT_EQ(names(dos, "A:\\*.*", 0), "error 31");  // a fresh, unformatted disk 1
    EXPECT_EQ(std::filesystem::file_size(path("disk01.img")), 737280u);
    BlockDevice* bd = *dos.block_device(0);
    EXPECT_EQ(bd->disk_number(), 1);
    ASSERT_EQ(bd->next_disk().error(), kOk);
    EXPECT_EQ(bd->disk_number(), 2);
    EXPECT_EQ(std::filesystem::file_size(path("disk02.img")), 737280u);
    // Moving on to disk 3 opens the existing image as it is, so its file can be read.
    ASSERT_EQ(bd->next_disk().error(), kOk);
    EXPECT_EQ(get_file(dos, "A:\\ON3.TXT"), "three");
}

// A disk that is only read is never made up: past the last image of the
// series the drive is empty.
TEST_F(FatImage, NumberedSeriesReadPastItsEnd) {
    mput(make_image("disk01.img", 720), "on1.txt", "one");
    mput(make_image("disk02.img", 720), "on2.txt", "two");
    Dos& dos = mount(path("disk%02d.img") + ",720");
    EXPECT_EQ(get_file(dos, "A:\\ON1.TXT"), "one");
    BlockDevice* bd = *dos.block_device(0);
    // next_input_disk never creates an image: after disk 2 it moves to number 3 anyway, the drive
    // is empty, and no disk03.img appears.
    ASSERT_EQ(bd->next_input_disk().error(), kOk);
    EXPECT_EQ(get_file(dos, "A:\\ON2.TXT"), "two");
    ASSERT_EQ(bd->next_input_disk().error(), kOk);
    EXPECT_EQ(bd->disk_number(), 3);
    EXPECT_EQ(names(dos, "A:\\*.*", 0), "error 21");
    EXPECT_FALSE(std::filesystem::exists(path("disk03.img")));
}

}  // namespace
}  // namespace zefra::platform
