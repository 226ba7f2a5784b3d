/*
 * Tests drives that map host directories, through the Dos interface: searches, aliases for names
 * DOS cannot show, opening and sharing, attributes kept in user.DOSATTRIB, DOS-packed dates, work
 * files, directory operations, true names and disk space. Before each test the fixture builds a
 * fresh tree and maps it with set_up_host. The tree holds names that differ only in case, a long
 * name, a dot file, non-ASCII names, a read-only file and links of several kinds. Tests compare
 * what Dos reports with the host tree, as seen through std::filesystem, stat and the xattr calls.
 * TZ is forced to UTC, so packed DOS times can be checked against fixed epoch seconds.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/host/host_attrs.h"
#include "platform/host/work_files.h"
#include "platform/setup.h"
#include "tests/support/search_names.h"
#include "tests/support/temp_dir.h"

namespace zefra::platform {
namespace {

// A fresh tree mapped as C: (root) and D: (other), the program's home
// outside both, and the working directory in C:\SUB.
class PlatformHostDrive : public ::testing::Test {
  protected:
    void SetUp() override {
        // make_temp_dir gives an empty string on failure; the ASSERT ends SetUp, so no test runs
        // without a tree.
        top_ = test::make_temp_dir("host");
        ASSERT_FALSE(top_.empty());
        for (const char* d : {"/root", "/root/sub", "/other", "/other/deep"})
            std::filesystem::create_directory(top_ + d);
        // readme.txt, README.TXT and ReadMe.txt collide under DOS's case-blind names. Only one
        // keeps its own name; the others get aliases, and TrueNameFollowsLinks shows that
        // readme.txt is READ~QRZ.TXT.
        for (const char* f : {"readme.txt", "README.TXT", "ReadMe.txt", "verylongfilename.txt",
                              "a.b.c", ".hidden", "\xC3\xA9tat.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                              "ro.txt", "sub/inner.txt", "NOEXT"})
            write(std::string("root/") + f, "x");
        write("other/deep/far.txt", "far");
        ::chmod(path("root/ro.txt").c_str(), 0444);
        std::filesystem::create_symlink("readme.txt", path("root/linkfile"));
        std::filesystem::create_symlink("sub", path("root/linkdir"));
        // broken names a missing target. loop names itself, so it can never resolve;
        // EntryFieldsAndStability expects both as dangling links.
        std::filesystem::create_symlink("nowhere", path("root/broken"));
        std::filesystem::create_symlink("loop", path("root/loop"));
        // The absolute target lies inside D:'s tree, so paths through this link have true names on
        // D:.
        std::filesystem::create_symlink(top_ + "/other/deep", path("root/todeep"));
        // setenv alone does not reset the zone that the C library has cached; tzset makes UTC
        // apply to the date conversions checked later.
        setenv("TZ", "UTC0", 1);
        tzset();
        dos_ = make();
        ASSERT_NE(dos_, nullptr);
    }
    void TearDown() override {
        // The Dos is destroyed before the tree it maps is deleted.
        dos_.reset();
        std::filesystem::remove_all(top_);
    }

    std::string path(const std::string& rel) const { return top_ + "/" + rel; }
    void write(const std::string& rel, const std::string& text) const {
        // The temporary stream creates or truncates the file and closes it at the end of the
        // statement. Its parent directory must already exist.
        std::ofstream(path(rel)) << text;
    }
    // home/zefra is never created and lies outside both drive roots, so the program is placed on
    // Z:. root/sub becomes C:'s working directory.
    std::unique_ptr<Dos> make(std::string* program_path = nullptr) {
        std::string error;
        const std::string drives = "C=" + path("root") + ";D=" + path("other");
        HostSetup setup = set_up_host(drives.c_str(), path("home/zefra"), path("root/sub"), error);
        EXPECT_EQ(error, "");
        if (program_path != nullptr) *program_path = setup.program_path;
        return std::move(setup.dos);
    }
    std::string names(const std::string& spec, std::uint8_t attr,
                      SearchKind kind = SearchKind::kHandle) {
        // search_names joins the names found with spaces, or gives "error" and the error number
        // when the search fails.
        return test::search_names(*dos_, spec, attr, kind);
    }
    // The default 0x16 adds directories, hidden and system entries to plain files in the search.
    // When find_first fails, this gives a default FoundEntry after the EXPECT has already failed.
    FoundEntry entry(const std::string& spec, std::uint8_t attr = 0x16,
                     SearchKind kind = SearchKind::kHandle) {
        auto search = dos_->find_first(spec, attr, kind);
        EXPECT_TRUE(search.ok()) << spec;
        if (!search.ok()) return {};
        return *(*search)->next();
    }
    static bool xattrs_work(const std::string& file) {
        // This probes for user extended attributes by setting one. Where that fails, tests skip
        // their xattr steps. The probe attribute stays on the file.
        return ::setxattr(file.c_str(), "user.zefratest", "1", 1, 0) == 0;
    }

    std::string top_;
    std::unique_ptr<Dos> dos_;
};

TEST_F(PlatformHostDrive, StartUpPosition) {
    std::string program;
    // This builds a second Dos beside dos_, only so that program_path can be read back.
    auto dos = make(&program);
    // Drives count from A as 0, so 2 is C:, whose directory is SUB. D:'s current directory starts
    // at its root, given as an empty string.
    EXPECT_EQ(dos->current_drive(), 2);
    EXPECT_EQ(*dos->current_directory(2), "SUB");
    EXPECT_EQ(*dos->current_directory(3), "");
    EXPECT_EQ(program, "Z:\\ZEFRA.EXE");  // home lies outside both drives
    // 25 is Z:, the drive the program path uses when home lies outside every mapped drive.
    EXPECT_EQ(dos->drive_kind(25), DriveKind::kHostDirectory);
    EXPECT_EQ(dos->drive_kind(4), DriveKind::kNone);
    EXPECT_EQ(dos->version(), 622);

    std::string error;
    const std::string drives = "D=" + path("other");
    // With only D: mapped, the home lies outside every drive. Setup then fails with a message and
    // no Dos.
    EXPECT_EQ(set_up_host(drives.c_str(), path("home"), path("root"), error).dos, nullptr);
    EXPECT_NE(error.find("outside every drive"), std::string::npos) << error;
    // A home inside a drive is seen there, names of missing parts predicted.
    const std::string c = "C=" + path("root");
    // The home's parts do not exist yet. program_path predicts their aliases,
    // make_program_directory creates them, and change_directory succeeding shows that the
    // prediction matches the created names.
    HostSetup inside = set_up_host(c.c_str(), path("root/.config/zefra"), path("root"), error);
    EXPECT_EQ(inside.program_path, "C:\\CONF~7U0\\ZEFRA\\ZEFRA.EXE");
    ASSERT_TRUE(make_program_directory(inside).ok());
    EXPECT_TRUE(inside.dos->change_directory("C:\\CONF~7U0\\ZEFRA").ok());
}

TEST_F(PlatformHostDrive, SearchesByPatternAndAttributes) {
    struct Case {
        const char* spec;
        std::uint8_t attr;
        const char* expected;
    };
    // With attribute 0, only plain files and links are listed; 0x10 adds SUB. "C:\*" has no
    // extension part, so it matches only extensionless names: NOEXT, the links and the dot file
    // (allowed by 0x02 hidden), but no *.TXT. Asking for 0x08 finds nothing.
    const Case cases[] = {
        // Links of every kind show as files: a walk never enters one.
        {"C:\\*.*", 0x00,
         "NOEXT README.TXT READ~WUT.TXT AB~BSA.C BROKEN LINKDIR LINKFILE LOOP READ~QRZ.TXT RO.TXT "
         "TODEEP VERY~V4N.TXT \x90TAT.TXT __~W3A.TXT"},
        {"C:\\*.*", 0x10,
         "NOEXT README.TXT READ~WUT.TXT AB~BSA.C BROKEN LINKDIR LINKFILE LOOP READ~QRZ.TXT RO.TXT "
         "SUB TODEEP VERY~V4N.TXT \x90TAT.TXT __~W3A.TXT"},
        {"C:\\*", 0x02, "HIDD~ISU NOEXT BROKEN LINKDIR LINKFILE LOOP TODEEP"},
        {"C:\\R*.T?T", 0x00, "README.TXT READ~WUT.TXT READ~QRZ.TXT RO.TXT"},
        {"\\readme.txt", 0x00, "README.TXT"},
        {"C:\\VERYLONGFILENAME.TXT", 0x00, "VERY~V4N.TXT"},
        {"C:\\VERYLONGFILENAMX.TXT", 0x00, "error 18"},
        {"*.*", 0x10, ". .. INNER.TXT"},
        {"C:\\SUB\\*.*", 0x00, "INNER.TXT"},
        {"C:LINKDIR\\*.TXT", 0x00, "error 3"},  // relative to C:\SUB
        {"C:\\LINKDIR\\*.TXT", 0x00, "INNER.TXT"},
        {"C:\\NONE\\*.*", 0x00, "error 3"},
        {"C:\\*.XYZ", 0x00, "error 18"},
        {"C:\\*.*", 0x08, "error 18"},
        {"Q:\\*.*", 0x00, "error 15"},
        {"D:\\DEEP\\..\\DEEP\\*.*", 0x00, "FAR.TXT"},
    };
    // SCOPED_TRACE tags any failure with the spec that caused it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_EQ(names(c.spec, c.attr), c.expected);
    }
}

TEST_F(PlatformHostDrive, EntryFieldsAndStability) {
    // The kDirectoryEntry search kind gives the fields checked below: size, archive bit, access
    // date and a blank eight-character access program.
    const FoundEntry far = entry("D:\\DEEP\\FAR.TXT", 0, SearchKind::kDirectoryEntry);
    EXPECT_EQ(far.size, 3u);
    EXPECT_EQ(far.attr & kAttrArchive, kAttrArchive);
    EXPECT_NE(far.access_date, 0);
    EXPECT_EQ(std::string(far.access_program.begin(), far.access_program.end()), "        ");
    EXPECT_EQ(entry("C:\\SUB", 0x10).attr, kAttrDirectory);
    EXPECT_EQ(entry("C:\\LINKFILE", 0).size, 1u);  // a link to a file is that file
    // What each entry is behind its DOS name; a named linked directory is
    // followed, as a redirected one.
    const std::pair<const char*, EntryKind> kinds[] = {
        {"C:\\LINKFILE", EntryKind::kLinkToFile}, {"C:\\BROKEN", EntryKind::kDanglingLink},
        {"C:\\LOOP", EntryKind::kDanglingLink},   {"C:\\LINKDIR", EntryKind::kLinkToDirectory},
        {"C:\\README.TXT", EntryKind::kRegular},  {"C:\\SUB", EntryKind::kRegular},
    };
    // LOOP is classed as dangling like BROKEN, because a link to itself never reaches a target.
    for (const auto& [spec, kind] : kinds) EXPECT_EQ(entry(spec).kind, kind) << spec;
    // The linked directory still carries the directory bit, although it counts as a link.
    EXPECT_EQ(entry("C:\\LINKDIR").attr & kAttrDirectory, kAttrDirectory);
    // The alias leads back to the full host name.
    EXPECT_EQ(entry("C:\\VERY~V4N.TXT").host_name, "verylongfilename.txt");

    // Aliases are the same on a second search and from a second machine.
    const std::string first = names("C:\\*.*", 0x16);
    // Searching again gives the same aliases. After make() replaces dos_, a new Dos gives the same
    // aliases as well, so they do not depend on anything one Dos instance keeps.
    EXPECT_EQ(names("C:\\*.*", 0x16), first);
    dos_ = make();
    EXPECT_EQ(names("C:\\*.*", 0x16), first);
}

TEST_F(PlatformHostDrive, LookUpByAliasOrHostName) {
    // Opens succeed by alias, by host name in any case, and by paths relative to C:\SUB. The last
    // path goes up to the root and back down through "." as well.
    for (const char* name :
         {"C:\\READ~QRZ.TXT", "C:\\readme.txt", "C:\\README.TXT", "C:\\VERY~V4N.TXT",
          "C:\\VeryLongFileName.TXT", "C:\\.HIDDEN", "C:\\HIDD~ISU", "C:\\\x90TAT.TXT",
          "C:\\__~W3A.TXT", "\\SUB\\INNER.TXT", "INNER.TXT", "..\\SUB\\.\\INNER.TXT"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dos_->open(name, OpenMode::kRead).ok());
    }
    // Each failure has its own error: a going above the root, an opened directory, an unmapped
    // drive, and a file used as a directory.
    const std::pair<const char*, DosError> failures[] = {
        {"C:\\MISSING.TXT", kFileNotFound}, {"C:\\MISSING\\A.TXT", kPathNotFound},
        {"C:\\..\\A.TXT", kPathNotFound},   {"C:\\SUB", kAccessDenied},
        {"E:\\A.TXT", kInvalidDrive},       {"C:\\README.TXT\\X", kPathNotFound},
    };
    for (const auto& [name, error] : failures) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dos_->open(name, OpenMode::kRead).error(), error);
    }
}

TEST_F(PlatformHostDrive, FileInputOutputAndSharing) {
    auto file = dos_->create("C:\\NEW.DAT");
    ASSERT_TRUE(file.ok());
    dos_->set_verify(true);
    // The write happens with verify on. The read starts at offset 6 of 11 bytes, so it returns 5,
    // and seeking to the end reports 11.
    EXPECT_EQ(*(*file)->write("hello world", 11), 11u);
    EXPECT_EQ(*(*file)->seek(6, File::Whence::kStart), 6u);
    char buffer[16] = {};
    EXPECT_EQ(*(*file)->read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer), "world");
    EXPECT_EQ(*(*file)->seek(0, File::Whence::kEnd), 11u);
    EXPECT_TRUE((*file)->close().ok());
    dos_->set_verify(false);
    // The DOS name is used as the host file name.
    EXPECT_TRUE(std::filesystem::exists(path("root/NEW.DAT")));

    // The first handle denies write to others. Later write opens and create are refused, but read
    // opens still succeed.
    auto first = dos_->open("C:\\NEW.DAT", OpenMode::kRead, ShareMode::kDenyWrite);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(dos_->open("C:\\NEW.DAT", OpenMode::kWrite).error(), kSharingViolation);
    EXPECT_EQ(dos_->create("C:\\NEW.DAT").error(), kSharingViolation);
    EXPECT_EQ(std::filesystem::file_size(path("root/NEW.DAT")), 11u);  // not truncated
    EXPECT_TRUE(dos_->open("C:\\NEW.DAT", OpenMode::kRead).ok());
    // Writing through a handle opened for reading is refused.
    EXPECT_EQ((*first)->write("x", 1).error(), kAccessDenied);
    (*first)->close();
    EXPECT_TRUE(dos_->open("C:\\NEW.DAT", OpenMode::kWrite).ok());
    // After the deny-write handle is closed, a write open succeeds. A deny-all handle then blocks
    // even a plain read open.
    auto all = dos_->open("C:\\NEW.DAT", OpenMode::kRead, ShareMode::kDenyAll);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(dos_->open("C:\\NEW.DAT", OpenMode::kRead).error(), kSharingViolation);
}

// DOS sharing between two handles on one file: the second open is refused
// when one denies what the other does.
TEST_F(PlatformHostDrive, SharingBetweenHandles) {
    // Each case opens README.TXT twice and expects the second open's error. A read/deny-write pair
    // succeeds because neither handle writes. Read-write/deny-write followed by a write open is
    // refused, because the first handle denies writing.
    struct Open {
        OpenMode mode;
        ShareMode share;
    };
    const struct {
        Open first, second;
        DosError result;
    } cases[] = {
        {{OpenMode::kRead, ShareMode::kCompat},
         {OpenMode::kRead, ShareMode::kDenyAll},
         kSharingViolation},
        {{OpenMode::kRead, ShareMode::kDenyNone}, {OpenMode::kRead, ShareMode::kDenyNone}, kOk},
        {{OpenMode::kRead, ShareMode::kDenyWrite}, {OpenMode::kRead, ShareMode::kDenyWrite}, kOk},
        {{OpenMode::kRead, ShareMode::kDenyAll},
         {OpenMode::kWrite, ShareMode::kDenyNone},
         kSharingViolation},
        {{OpenMode::kRead, ShareMode::kDenyAll},
         {OpenMode::kRead, ShareMode::kDenyAll},
         kSharingViolation},
        {{OpenMode::kWrite, ShareMode::kDenyNone},
         {OpenMode::kRead, ShareMode::kDenyWrite},
         kSharingViolation},
        {{OpenMode::kWrite, ShareMode::kDenyAll},
         {OpenMode::kRead, ShareMode::kCompat},
         kSharingViolation},
        {{OpenMode::kReadWrite, ShareMode::kDenyWrite},
         {OpenMode::kRead, ShareMode::kDenyNone},
         kOk},
        {{OpenMode::kReadWrite, ShareMode::kDenyWrite},
         {OpenMode::kWrite, ShareMode::kDenyNone},
         kSharingViolation},
        {{OpenMode::kRead, ShareMode::kDenyNone},
         {OpenMode::kReadWrite, ShareMode::kDenyNone},
         kOk},
    };
    // Each case needs its first open to succeed. The handles of the previous case must therefore
    // stop blocking once they go out of scope.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.first.mode) << "/" << static_cast<int>(c.first.share)
                     << " then " << static_cast<int>(c.second.mode) << "/"
                     << static_cast<int>(c.second.share));
        auto first = dos_->open("C:\\README.TXT", c.first.mode, c.first.share);
        ASSERT_TRUE(first.ok());
        // The second handle, if it opens, is dropped at the end of this statement.
        EXPECT_EQ(dos_->open("C:\\README.TXT", c.second.mode, c.second.share).error(), c.result);
    }
}

TEST_F(PlatformHostDrive, AttributesAndDates) {
    // The read-only bit comes from the missing write permissions. The archive bit is set as well.
    EXPECT_EQ(*dos_->get_attributes("C:\\RO.TXT"), kAttrReadOnly | kAttrArchive);
    EXPECT_EQ(dos_->open("C:\\RO.TXT", OpenMode::kWrite).error(), kAccessDenied);
    EXPECT_EQ(dos_->create("C:\\RO.TXT").error(), kAccessDenied);
    EXPECT_EQ(dos_->remove("C:\\RO.TXT").error(), kAccessDenied);
    // Clearing the bits gives the owner write permission back; setting read-only at 869 removes
    // every write bit.
    EXPECT_TRUE(dos_->set_attributes("C:\\RO.TXT", 0).ok());
    struct stat st {};
    ::stat(path("root/ro.txt").c_str(), &st);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_TRUE(dos_->set_attributes("C:\\NOEXT", kAttrReadOnly).ok());
    ::stat(path("root/NOEXT").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // The directory bit cannot be set on a file.
    EXPECT_EQ(dos_->set_attributes("C:\\NOEXT", kAttrDirectory).error(), kAccessDenied);

    if (xattrs_work(path("root/README.TXT"))) {
        EXPECT_TRUE(dos_->set_attributes("C:\\README.TXT", kAttrHidden | kAttrSystem).ok());
        EXPECT_EQ(*dos_->get_attributes("C:\\README.TXT"), kAttrHidden | kAttrSystem);
        // With hidden and system stored, a search with attribute 0 finds nothing by exact name.
        EXPECT_EQ(names("C:\\README.TXT", 0), "error 18");
        // A walk through the directory reads the bits by name there.
        EXPECT_EQ(names("C:\\README.*", 0), "error 18");
        EXPECT_EQ(names("C:\\README.*", kAttrHidden | kAttrSystem), "README.TXT");
        char value[64] = {};
        ::getxattr(path("root/README.TXT").c_str(), "user.DOSATTRIB", value, sizeof value);
        // The bits are written as hex text: hidden and system give "0x6".
        EXPECT_STREQ(value, "0x6");
        // Samba's newer form: the text, a NUL, then binary data.
        ::setxattr(path("root/a.b.c").c_str(), "user.DOSATTRIB", "0x22\0\x01\x02", 7, 0);
        // The value in Samba's newer form counts only for its text part, read here as hidden plus
        // archive.
        EXPECT_EQ(*dos_->get_attributes("C:\\AB~BSA.C"), kAttrHidden | kAttrArchive);
        // A write through a handle adds the archive bit to the stored bits.
        auto file = dos_->open("C:\\README.TXT", OpenMode::kWrite);
        (*file)->write("y", 1);
        (*file)->close();
        EXPECT_EQ(*dos_->get_attributes("C:\\README.TXT"),
                  kAttrHidden | kAttrSystem | kAttrArchive);
    }
    // Without an xattr a leading dot means hidden.
    EXPECT_EQ(*dos_->get_attributes("C:\\HIDD~ISU"), kAttrHidden | kAttrArchive);
    EXPECT_EQ(*dos_->get_attributes("C:\\SUB"), kAttrDirectory);

    // 2026-07-04 12:34:56 UTC: date and time as DOS packs them.
    const std::uint16_t date = ((2026 - 1980) << 9) | (7 << 5) | 4;
    // Seconds are kept in two-second units, so 56 seconds is stored as 28.
    const std::uint16_t time = (12 << 11) | (34 << 5) | (56 / 2);
    auto file = dos_->open("C:\\SUB\\INNER.TXT", OpenMode::kReadWrite);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE((*file)->set_date_time(date, time).ok());
    (*file)->write("later", 5);
    EXPECT_TRUE((*file)->close().ok());
    ::stat(path("root/sub/inner.txt").c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1783168496);
    const FoundEntry inner = entry("C:\\SUB\\INNER.TXT");
    EXPECT_EQ(inner.date, date);
    EXPECT_EQ(inner.time, time);
    // An odd second rounds to DOS's two seconds; before 1980 holds at 1980.
    const timespec odd[2] = {{0, UTIME_OMIT}, {1783168497, 0}};
    ::utimensat(AT_FDCWD, path("root/sub/inner.txt").c_str(), odd, 0);
    // 57 seconds becomes 58 when rounded, so the two-second field goes from 28 to 29 and the
    // packed time grows by one.
    EXPECT_EQ(entry("C:\\SUB\\INNER.TXT").time, time + 1);
    const timespec old[2] = {{0, UTIME_OMIT}, {0, 0}};
    ::utimensat(AT_FDCWD, path("root/sub/inner.txt").c_str(), old, 0);
    // Epoch 0 is before 1980, so the date is held at the earliest one DOS can pack: year offset 0,
    // month 1, day 1.
    EXPECT_EQ(entry("C:\\SUB\\INNER.TXT").date, (1 << 5) | 1);
}

// Stored bits without the archive bit gain it when the file changes on the
// host afterwards; the program's own writes of data, time and bits do not
// count as such a change.
TEST_F(PlatformHostDrive, ArchiveFollowsHostChanges) {
    // Without xattrs, bits cannot be stored together with a stamp, so the test cannot run.
    if (!xattrs_work(path("root/README.TXT"))) GTEST_SKIP() << "no extended attributes here";
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
        bool archive;
    } cases[] = {
        {"untouched", [](const std::string&) {}, false},
        {"appended", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }, true},
        {"chmod", [](const std::string& p) { ::chmod(p.c_str(), 0600); }, true},
        {"modification time set",
         [](const std::string& p) {
             const timespec t[2] = {{0, UTIME_OMIT}, {1783168497, 0}};
             ::utimensat(AT_FDCWD, p.c_str(), t, 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(path("root/README.TXT").c_str(), 0644);
        // Setting bits without the archive bit records a stamp of the file as it is now. Reading
        // right after must not show archive.
        ASSERT_TRUE(dos_->set_attributes("C:\\README.TXT", kAttrHidden).ok());
        EXPECT_EQ(*dos_->get_attributes("C:\\README.TXT"), kAttrHidden);
        c.change(path("root/README.TXT"));
        const std::uint8_t expected = kAttrHidden | (c.archive ? kAttrArchive : 0);
        EXPECT_EQ(*dos_->get_attributes("C:\\README.TXT"), expected);
        EXPECT_EQ(entry("C:\\README.*").attr, expected);  // a walk reads the same
    }

    // The program's own file: data, its time to the nanosecond, then the
    // bits, then into place.
    auto file = dos_->create_new("C:\\OWN.TXT");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE((*file)->write("data", 4).ok());
    ASSERT_TRUE((*file)->set_exact_time({1783168497, 123456789}).ok());
    ASSERT_TRUE((*file)->close().ok());
    ASSERT_TRUE(dos_->set_attributes("C:\\OWN.TXT", kAttrReadOnly | kAttrHidden).ok());
    ASSERT_TRUE(dos_->replace("C:\\OWN.TXT", "C:\\FINAL.TXT").ok());
    EXPECT_EQ(*dos_->get_attributes("C:\\FINAL.TXT"), kAttrReadOnly | kAttrHidden);
    struct stat st {};
    ::stat(path("root/FINAL.TXT").c_str(), &st);
    // The time set to the nanosecond survives close and replace.
    EXPECT_EQ(st.st_mtim.tv_sec, 1783168497);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    // Writing through a handle sets the bit, as DOS does.
    ASSERT_TRUE(dos_->set_attributes("C:\\FINAL.TXT", 0).ok());
    EXPECT_EQ(*dos_->get_attributes("C:\\FINAL.TXT"), 0);
    file = dos_->open("C:\\FINAL.TXT", OpenMode::kWrite);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE((*file)->write("D", 1).ok());
    ASSERT_TRUE((*file)->close().ok());
    EXPECT_EQ(*dos_->get_attributes("C:\\FINAL.TXT"), kAttrArchive);

    // A creation time Samba stored stays when the bits are written again.
    const std::string samba(
        "\0\0\x04\0\x04\0\0\0\x11\0\0\0\x20\0\0\0\0\0\0\0\0\0\0\0\xF6\xE5\xD4\xC3\xB2\xA1\xD9\x01",
        32);
    ::setxattr(path("root/NOEXT").c_str(), "user.DOSATTRIB", samba.data(), samba.size(), 0);
    // Only the archive bit is read from this stored value.
    EXPECT_EQ(*dos_->get_attributes("C:\\NOEXT"), kAttrArchive);
    ASSERT_TRUE(dos_->set_attributes("C:\\NOEXT", kAttrSystem).ok());
    char value[256];
    const ssize_t n = ::getxattr(path("root/NOEXT").c_str(), "user.DOSATTRIB", value, sizeof value);
    ASSERT_GT(n, 0);
    // Writing new bits keeps the creation time that was already stored, together with the new
    // system bit.
    const auto stored = parse_dosattrib(std::string_view(value, static_cast<std::size_t>(n)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bits, kAttrSystem);
    EXPECT_EQ(stored->created, 0x01D9A1B2C3D4E5F6u);
}

// A work file is held from its creation until its handle is destroyed, past
// close; removal at a signal takes the file itself, never a later file
// that took its name.
TEST_F(PlatformHostDrive, WorkFilesAreHeldAndRemovedAsThemselves) {
    auto work = dos_->create_new("C:\\ZFR00000.$$$");
    ASSERT_TRUE(work.ok());
    // The file counts as held by someone else while its handle is open, after close, and until the
    // handle itself is destroyed.
    ASSERT_TRUE((*work)->hold_as_work_file());
    const auto free_of_others = [&](const char* name) {
        auto look = dos_->open(name, OpenMode::kRead);
        return look.ok() && (*look)->held_by_no_one_else();
    };
    EXPECT_FALSE(free_of_others("C:\\ZFR00000.$$$"));
    ASSERT_TRUE((*work)->close().ok());
    EXPECT_FALSE(free_of_others("C:\\ZFR00000.$$$"));
    // The value is reset to destroy the File handle itself; only after that is the file free.
    work.value().reset();
    EXPECT_TRUE(free_of_others("C:\\ZFR00000.$$$"));

    // Renamed into place, and another file now bears the work file's name.
    auto moved = dos_->create_new("C:\\ZFR00001.$$$");
    ASSERT_TRUE(moved.ok());
    ASSERT_TRUE((*moved)->hold_as_work_file());
    ASSERT_TRUE(dos_->replace("C:\\ZFR00001.$$$", "C:\\DONE.TXT").ok());
    // A new host file now bears the moved work file's old name.
    write("root/ZFR00001.$$$", "someone else's");
    auto left = dos_->create_new("C:\\ZFR00002.$$$");
    ASSERT_TRUE(left.ok());
    ASSERT_TRUE((*left)->hold_as_work_file());
    // Only ZFR00002 goes: DONE.TXT, the renamed work file, stays, and so does the new file under
    // the old work name.
    remove_work_files();
    EXPECT_TRUE(std::filesystem::exists(path("root/DONE.TXT")));
    EXPECT_TRUE(std::filesystem::exists(path("root/ZFR00001.$$$")));
    EXPECT_FALSE(std::filesystem::exists(path("root/ZFR00002.$$$")));
}

TEST_F(PlatformHostDrive, DirectoriesRenameDelete) {
    EXPECT_TRUE(dos_->make_directory("C:\\NEWDIR").ok());
    EXPECT_TRUE(std::filesystem::is_directory(path("root/NEWDIR")));
    EXPECT_EQ(dos_->make_directory("C:\\NEWDIR").error(), kAccessDenied);
    EXPECT_EQ(dos_->make_directory("C:\\NOPE\\X").error(), kPathNotFound);
    // An eleven-character name without a dot is not a valid 8.3 name, so the directory is refused.
    EXPECT_EQ(dos_->make_directory("C:\\LONGDIRNAME").error(), kAccessDenied);
    EXPECT_TRUE(dos_->change_directory("D:\\DEEP").ok());
    EXPECT_EQ(*dos_->current_directory(3), "DEEP");
    EXPECT_EQ(dos_->current_drive(), 2);  // changing D:'s directory keeps C: current
    // "D:" with a relative name resolves against D:'s own current directory, DEEP.
    EXPECT_TRUE(dos_->open("D:FAR.TXT", OpenMode::kRead).ok());
    // A directory that is current on any drive cannot be removed.
    EXPECT_EQ(dos_->remove_directory("D:\\DEEP").error(), kCurrentDirectory);
    EXPECT_EQ(dos_->remove_directory("C:\\SUB").error(), kCurrentDirectory);
    EXPECT_EQ(dos_->change_directory("C:\\README.TXT").error(), kPathNotFound);
    // The lowercase name finds the linked directory, and it becomes current under the name
    // LINKDIR.
    EXPECT_TRUE(dos_->change_directory("C:\\linkdir").ok());
    EXPECT_EQ(*dos_->current_directory(2), "LINKDIR");
    EXPECT_TRUE(dos_->set_current_drive(3).ok());
    // 5 is F:, which is not mapped.
    EXPECT_EQ(dos_->set_current_drive(5).error(), kInvalidDrive);

    EXPECT_TRUE(dos_->rename("C:\\NEWDIR", "C:\\OLDDIR").ok());
    EXPECT_TRUE(dos_->rename("C:\\VERY~V4N.TXT", "C:\\SHORT.TXT").ok());
    EXPECT_TRUE(std::filesystem::exists(path("root/SHORT.TXT")));
    // rename refuses an existing target and a target on another drive. replace overwrites the
    // target instead.
    EXPECT_EQ(dos_->rename("C:\\SHORT.TXT", "C:\\NOEXT").error(), kAccessDenied);
    EXPECT_EQ(dos_->rename("C:\\SHORT.TXT", "D:\\SHORT.TXT").error(), kNotSameDevice);
    EXPECT_EQ(dos_->rename("C:\\GONE.TXT", "C:\\X.TXT").error(), kFileNotFound);
    // SHORT.TXT takes readme.txt's place, so the search still lists three READ names.
    EXPECT_TRUE(dos_->replace("C:\\SHORT.TXT", "C:\\readme.txt").ok());
    EXPECT_EQ(names("C:\\READ*.*", 0), "README.TXT READ~WUT.TXT READ~QRZ.TXT");
    // A read-only target cannot be replaced.
    EXPECT_EQ(dos_->replace("C:\\NOEXT", "C:\\RO.TXT").error(), kAccessDenied);
    EXPECT_TRUE(dos_->rename("C:\\READ~QRZ.TXT", "C:\\SHORT.TXT").ok());
    EXPECT_TRUE(dos_->remove("C:\\SHORT.TXT").ok());
    EXPECT_EQ(dos_->remove("C:\\SHORT.TXT").error(), kFileNotFound);
    EXPECT_EQ(dos_->remove("C:\\OLDDIR").error(), kAccessDenied);
    EXPECT_TRUE(dos_->remove_directory("C:\\OLDDIR").ok());
    // This spelling reaches LINKDIR too, C:'s current directory since 1034, so removal is refused
    // here as well.
    EXPECT_EQ(dos_->remove_directory("C:\\SUB\\..\\LINKDIR").error(), kCurrentDirectory);
    EXPECT_EQ(names("C:\\SHORT.TXT", 0), "error 18");
}

TEST_F(PlatformHostDrive, TrueNameFollowsLinks) {
    // Links resolve to the names of their targets, across drives as well. A missing last part
    // under an existing directory still gets a true name. "D:" alone gives D:'s current directory,
    // which is its root here.
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\linkdir\\inner.txt", "C:\\SUB\\INNER.TXT"},
        {"C:\\LINKFILE", "C:\\READ~QRZ.TXT"},
        {"C:\\TODEEP\\FAR.TXT", "D:\\DEEP\\FAR.TXT"},
        {"C:\\TODEEP\\NEW.TXT", "D:\\DEEP\\NEW.TXT"},
        {"INNER.TXT", "C:\\SUB\\INNER.TXT"},
        {"C:\\verylongfilename.txt", "C:\\VERY~V4N.TXT"},
        {"D:", "D:\\"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        auto got = dos_->true_name(name);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(*got, expected);
    }
    EXPECT_EQ(dos_->true_name("C:\\NONE\\X").error(), kPathNotFound);
}

TEST_F(PlatformHostDrive, DiskSpace) {
    // The figures come from the host filesystem, so only their relations are checked. 7 is H:,
    // which is not mapped.
    auto space = dos_->disk_space(2);
    ASSERT_TRUE(space.ok());
    EXPECT_GT(space->total_bytes, 0u);
    EXPECT_GE(space->total_bytes, space->free_bytes);
    EXPECT_GT(space->cluster_size, 0u);
    EXPECT_EQ(dos_->disk_space(7).error(), kInvalidDrive);
}

}  // namespace
}  // namespace zefra::platform
