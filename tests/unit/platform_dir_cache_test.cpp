// The host drive's kept listings: the program's own changes update them in
// place with every other entry keeping its name, changes made from outside
// still show, and a search in progress keeps the listing it started with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/dos/short_names.h"
#include "platform/host/look_ahead.h"
#include "platform/setup.h"
#include "tests/support/search_names.h"
#include "tests/support/temp_dir.h"

namespace zefra::platform {
namespace {

class PlatformDirCache : public ::testing::Test {
  protected:
    void SetUp() override {
        top_ = test::make_temp_dir("cache");
        ASSERT_FALSE(top_.empty());
        std::filesystem::create_directories(top_ + "/root/a/b");
        for (const char* f : {"longname1.txt", "longname2.txt", "longname3.txt", "a/b/deep.txt"})
            outside_write(f);
        std::string error;
        // D: names the same files as C:.
        const std::string drives = "C=" + top_ + "/root;D=" + top_ + "/root";
        HostSetup setup = set_up_host(drives.c_str(), top_ + "/home", top_ + "/root", error);
        ASSERT_EQ(error, "");
        dos_ = std::move(setup.dos);
    }
    void TearDown() override {
        dos_.reset();
        std::filesystem::remove_all(top_);
    }

    std::string host(const std::string& rel) const { return top_ + "/root/" + rel; }
    void outside_write(const std::string& rel) const { std::ofstream(host(rel)) << "x"; }
    // A change from outside shows in the directory's time; a real one a
    // moment later would move it too, however coarse the clock.
    void outside_touched(const std::string& dir_rel) {
        const timespec times[2] = {{0, UTIME_OMIT}, {next_time_ += 10, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, host(dir_rel).c_str(), times, 0), 0);
    }
    std::string names(const std::string& spec) { return test::search_names(*dos_, spec, 0x16); }
    // "F<i>:<size>" of DIR\F<i> as a look at it finds it; "F<i>:-" when it
    // finds none.
    std::string sized_look(const std::string& dir, int i) {
        const std::string name = "F" + std::to_string(i);
        auto found = dos_->look("C:\\" + dir + "\\" + name, 0x16);
        return name + ":" + (found.ok() ? std::to_string(found->size) : "-");
    }
    // MANY\F0 to F<count - 1>, each as many bytes long as its number says.
    void many_files(int count) {
        std::filesystem::remove_all(host("many"));
        std::filesystem::create_directories(host("many"));
        for (int i = 0; i < count; ++i)
            std::ofstream(host("many/f" + std::to_string(i))) << std::string(i, 'x');
        outside_touched("");
    }

    std::string top_;
    std::unique_ptr<Dos> dos_;
    time_t next_time_ = std::time(nullptr) + 100;
};

// longname0..3.txt: LONG~G4X.TXT, LONG~MBX.TXT, LONG~RHO.TXT, LONG~6YG.TXT.
TEST_F(PlatformDirCache, OwnChangesUpdateTheListingAndKeepOtherNames) {
    EXPECT_EQ(names("C:\\LONG*.*"), "LONG~MBX.TXT LONG~RHO.TXT LONG~6YG.TXT");
    // Each step: a DOS change, then what a search of the root shows.
    struct Step {
        const char* what;
        std::function<Status(Dos&)> change;
        const char* expected;
    };
    const Step steps[] = {
        {"delete one: the others keep theirs", [](Dos& d) { return d.remove("LONG~MBX.TXT"); },
         "A LONG~RHO.TXT LONG~6YG.TXT"},
        {"create", [](Dos& d) { return d.create("NEW.DAT").ok() ? Status{} : kAccessDenied; },
         "NEW.DAT A LONG~RHO.TXT LONG~6YG.TXT"},
        {"create_new",
         [](Dos& d) { return d.create_new("TMP.$$$").ok() ? Status{} : kAccessDenied; },
         "NEW.DAT TMP.$$$ A LONG~RHO.TXT LONG~6YG.TXT"},
        {"replace", [](Dos& d) { return d.replace("TMP.$$$", "NEW.DAT"); },
         "NEW.DAT A LONG~RHO.TXT LONG~6YG.TXT"},
        {"rename", [](Dos& d) { return d.rename("LONG~6YG.TXT", "SHORT.TXT"); },
         "NEW.DAT SHORT.TXT A LONG~RHO.TXT"},
        {"mkdir", [](Dos& d) { return d.make_directory("SUB"); },
         "NEW.DAT SHORT.TXT SUB A LONG~RHO.TXT"},
        {"rmdir", [](Dos& d) { return d.remove_directory("SUB"); },
         "NEW.DAT SHORT.TXT A LONG~RHO.TXT"},
        {"a carried long name takes its own alias",
         [](Dos& d) {
             auto made = d.create("COPY.TXT", 0, "longname0.txt");
             return made.ok() ? Status{} : made.error();
         },
         "NEW.DAT SHORT.TXT A LONG~G4X.TXT LONG~RHO.TXT"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.change(*dos_).ok());
        std::string all = names("C:\\*.*");
        EXPECT_EQ(all, step.expected);
    }
    EXPECT_TRUE(dos_->open("LONG~RHO.TXT", OpenMode::kRead).ok());
    EXPECT_TRUE(std::filesystem::exists(host("longname2.txt")));
    EXPECT_TRUE(std::filesystem::exists(host("longname0.txt")));
    EXPECT_EQ(dos_->open("LONG~MBX.TXT", OpenMode::kRead).error(), kFileNotFound);
    // A renamed directory takes what is below it along.
    ASSERT_TRUE(dos_->rename("A", "Z").ok());
    EXPECT_TRUE(dos_->open("Z\\B\\DEEP.TXT", OpenMode::kRead).ok());
    EXPECT_EQ(dos_->open("A\\B\\DEEP.TXT", OpenMode::kRead).error(), kPathNotFound);
}

TEST_F(PlatformDirCache, OutsideChangesShow) {
    EXPECT_EQ(names("C:\\*.*"), "A LONG~MBX.TXT LONG~RHO.TXT LONG~6YG.TXT");
    EXPECT_TRUE(dos_->open("A\\B\\DEEP.TXT", OpenMode::kRead).ok());

    // New and removed entries; names of the others stay, the new long name
    // has its own alias.
    std::filesystem::remove(host("longname1.txt"));
    outside_write("longname0.txt");
    outside_write("OUT.TXT");
    outside_touched("");
    EXPECT_EQ(names("C:\\*.*"), "OUT.TXT A LONG~G4X.TXT LONG~RHO.TXT LONG~6YG.TXT");
    EXPECT_EQ(dos_->get_attributes("LONG~RHO.TXT").ok(), true);
    EXPECT_EQ(dos_->get_attributes("LONG~MBX.TXT").error(), kFileNotFound);
    EXPECT_TRUE(std::filesystem::exists(host("longname0.txt")));
    auto zero = dos_->true_name("C:\\longname0.txt");
    ASSERT_TRUE(zero.ok());
    EXPECT_EQ(*zero, "C:\\LONG~G4X.TXT");

    // A directory on the way replaced by another of the same name.
    std::filesystem::rename(host("a"), host("old"));
    std::filesystem::create_directories(host("a/b"));
    outside_write("a/b/other.txt");
    outside_touched("");
    EXPECT_EQ(dos_->open("A\\B\\DEEP.TXT", OpenMode::kRead).error(), kFileNotFound);
    EXPECT_TRUE(dos_->open("A\\B\\OTHER.TXT", OpenMode::kRead).ok());
    EXPECT_TRUE(dos_->open("OLD\\B\\DEEP.TXT", OpenMode::kRead).ok());

    // A file that became a directory.
    std::filesystem::remove(host("OUT.TXT"));
    std::filesystem::create_directory(host("OUT.TXT"));
    outside_touched("");
    EXPECT_EQ(dos_->open("OUT.TXT", OpenMode::kRead).error(), kAccessDenied);
    EXPECT_TRUE(dos_->change_directory("C:\\OUT.TXT").ok());
}

// A look at one name goes through the directory the drive holds open: it
// must be the one the path names now, and the look must say which file it
// found (what tells two names of one file apart) and select by attributes
// as any search does.
TEST_F(PlatformDirCache, ALookAtOneNameFindsTheFileThePathNamesNow) {
    const auto look = [&](const char* spec, std::uint8_t attr = 0x17) -> std::optional<FoundEntry> {
        auto found = dos_->look(spec, attr);
        if (!found.ok()) return std::nullopt;
        return *found;
    };
    const auto inode = [&](const std::string& rel) {
        struct stat st {};
        EXPECT_EQ(::stat(host(rel).c_str(), &st), 0);
        return static_cast<std::uint64_t>(st.st_ino);
    };
    auto deep = look("C:\\A\\B\\DEEP.TXT");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->id.inode, inode("a/b/deep.txt"));
    EXPECT_EQ(deep->attr & kAttrDirectory, 0);
    auto dir = look("C:\\A\\B");
    ASSERT_TRUE(dir);
    EXPECT_NE(dir->attr & kAttrDirectory, 0);

    // Another name of the file is the same file; a walk sees it the same.
    std::filesystem::create_hard_link(host("a/b/deep.txt"), host("a/b/link.txt"));
    outside_touched("a/b");
    auto link = look("C:\\A\\B\\LINK.TXT");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->id, deep->id);
    auto walk = dos_->find_first("C:\\A\\B\\DEEP.TXT", 0x17, SearchKind::kHandle);
    ASSERT_TRUE(walk.ok());
    EXPECT_EQ((*walk)->next()->id, deep->id);

    // The directory replaced by another of the same name.
    std::filesystem::rename(host("a/b"), host("a/gone"));
    std::filesystem::create_directories(host("a/b"));
    std::ofstream(host("a/b/deep.txt")) << "longer";
    outside_touched("a");
    outside_touched("a/b");
    auto again = look("C:\\A\\B\\DEEP.TXT");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size, 6u);
    EXPECT_EQ(again->id.inode, inode("a/b/deep.txt"));
    EXPECT_FALSE(look("C:\\A\\B\\LINK.TXT"));

    // Attributes that decide whether it is found are still read.
    ASSERT_TRUE(dos_->set_attributes("C:\\A\\B\\DEEP.TXT", kAttrHidden).ok());
    EXPECT_FALSE(look("C:\\A\\B\\DEEP.TXT", 0));
    EXPECT_TRUE(look("C:\\A\\B\\DEEP.TXT", kAttrHidden));
}

TEST_F(PlatformDirCache, RealNameFromOutsideMovesTheAliasOnAsAFreshStart) {
    EXPECT_EQ(names("C:\\LONG*.*"), "LONG~MBX.TXT LONG~RHO.TXT LONG~6YG.TXT");
    // A file really named as longname1.txt's alias: that one moves on to
    // its second alias, LONG~D4Z.TXT, the others stay.
    std::ofstream(host("LONG~MBX.TXT")) << "real";
    outside_touched("");
    const std::string expected = "LONG~MBX.TXT LONG~D4Z.TXT LONG~RHO.TXT LONG~6YG.TXT";
    EXPECT_EQ(names("C:\\LONG*.*"), expected);
    auto real = dos_->host_name("C:\\LONG~MBX.TXT");
    ASSERT_TRUE(real.ok());
    EXPECT_EQ(*real, "LONG~MBX.TXT");
    // The same names from a drive that reads the directory for the first time.
    std::string error;
    const std::string drives = "C=" + top_ + "/root";
    dos_ = set_up_host(drives.c_str(), top_ + "/home", top_ + "/root", error).dos;
    ASSERT_NE(dos_, nullptr);
    EXPECT_EQ(names("C:\\LONG*.*"), expected);
}

// What a path named is remembered between calls; an own new entry whose
// real name is a directory's alias takes that name at once, for the
// directory's files as well.
TEST_F(PlatformDirCache, AnAliasTakenByAnOwnNewEntryNamesItAtOnce) {
    std::filesystem::create_directories(host("a long directory"));
    outside_write("a long directory/in.txt");
    outside_touched("");
    const std::string alias = names("C:\\AL*.*");
    ASSERT_EQ(alias.size(), 8u) << alias;
    const std::string old_file = "C:\\" + alias + "\\IN.TXT";
    // Each remembers the directory: a look by its listing, an attribute
    // read by the walk to its parent, a true name by the host path.
    EXPECT_TRUE(dos_->look(old_file, 0x16).ok());
    EXPECT_TRUE(dos_->get_attributes(old_file).ok());
    const auto true_name = [&](const std::string& path) {
        auto name = dos_->true_name(path);
        return name.ok() ? *name : "error " + std::to_string(name.error());
    };
    EXPECT_EQ(true_name(old_file), old_file);

    ASSERT_TRUE(dos_->make_directory("C:\\NEW", alias).ok());
    EXPECT_EQ(dos_->look(old_file, 0x16).error(), kNoMoreFiles);
    EXPECT_EQ(dos_->get_attributes(old_file).error(), kFileNotFound);
    // The old directory under the alias it moved on to.
    std::string moved;
    auto search = dos_->find_first("C:\\AL*.*", 0x16, SearchKind::kHandle);
    ASSERT_TRUE(search.ok());
    for (auto e = (*search)->next(); e.ok(); e = (*search)->next())
        if (e->host_name == "a long directory") moved = e->name;
    ASSERT_NE(moved, "");
    ASSERT_NE(moved, alias);
    const std::string moved_file = "C:\\" + moved + "\\IN.TXT";
    EXPECT_EQ(true_name(moved_file), moved_file);
    ASSERT_TRUE(dos_->create("C:\\" + alias + "\\OUT.TXT").ok());
    EXPECT_TRUE(std::filesystem::exists(host(alias + "/OUT.TXT")));
    EXPECT_FALSE(std::filesystem::exists(host("a long directory/OUT.TXT")));
}

// A walk's later entries are looked at ahead of it; what the program
// changes meanwhile shows in them all the same.
TEST_F(PlatformDirCache, DuringAWalkOwnChangesShowInLaterEntries) {
    struct Case {
        const char* what;
        std::function<bool(Dos&)> change;  // of F6
        const char* expected;              // the walk's entries from F2 on, with sizes
    };
    const Case cases[] = {
        {"written",
         [](Dos& d) {
             auto f = d.open("C:\\MANY\\F6", OpenMode::kWrite);
             return f.ok() && (*f)->write("1234567890", 10).ok() && (*f)->close().ok();
         },
         "F2:2 F3:3 F4:4 F5:5 F6:10 F7:7"},
        {"written through another letter",
         [](Dos& d) {
             auto f = d.open("D:\\MANY\\F6", OpenMode::kWrite);
             return f.ok() && (*f)->write("12345678", 8).ok() && (*f)->close().ok();
         },
         "F2:2 F3:3 F4:4 F5:5 F6:8 F7:7"},
        {"hidden", [](Dos& d) { return d.set_attributes("C:\\MANY\\F6", kAttrHidden).ok(); },
         "F2:2 F3:3 F4:4 F5:5 F7:7"},
        {"removed", [](Dos& d) { return d.remove("C:\\MANY\\F6").ok(); },
         "F2:2 F3:3 F4:4 F5:5 F7:7"},
        {"replaced",
         [](Dos& d) {
             auto f = d.create("C:\\MANY\\NEW");
             return f.ok() && (*f)->write("abc", 3).ok() && (*f)->close().ok() &&
                    d.replace("C:\\MANY\\NEW", "C:\\MANY\\F6").ok();
         },
         "F2:2 F3:3 F4:4 F5:5 F6:3 F7:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        many_files(8);
        auto search = dos_->find_first("C:\\MANY\\F?", 0, SearchKind::kHandle);
        ASSERT_TRUE(search.ok());
        // The walk looks ahead while its steps change nothing.
        ASSERT_TRUE((*search)->next().ok());
        ASSERT_TRUE((*search)->next().ok());
        // Time for the looks ahead to be taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ASSERT_TRUE(c.change(*dos_));
        std::string seen;
        for (auto e = (*search)->next(); e.ok(); e = (*search)->next())
            seen += (seen.empty() ? "" : " ") + e->name + ":" + std::to_string(e->size);
        EXPECT_EQ(seen, c.expected);
    }
}

// Looks at one name after another (a rerun's targets) take looks taken
// ahead in the listing's order; what the program changes meanwhile shows.
TEST_F(PlatformDirCache, LooksAtNamesInTurnShowOwnChanges) {
    struct Case {
        const char* what;
        std::function<bool(Dos&)> change;  // of F6
        const char* expected;              // F3 to F9 as looked at, with sizes
    };
    const auto write = [](Dos& d, const char* path, const char* data) {
        auto f = d.open(path, OpenMode::kWrite);
        return f.ok() && (*f)->write(data, std::strlen(data)).ok() && (*f)->close().ok();
    };
    const Case cases[] = {
        {"written", [&](Dos& d) { return write(d, "C:\\MANY\\F6", "1234567890"); },
         "F3:3 F4:4 F5:5 F6:10 F7:7 F8:8 F9:9"},
        {"written through another letter",
         [&](Dos& d) { return write(d, "D:\\MANY\\F6", "12345678"); },
         "F3:3 F4:4 F5:5 F6:8 F7:7 F8:8 F9:9"},
        {"removed", [](Dos& d) { return d.remove("C:\\MANY\\F6").ok(); },
         "F3:3 F4:4 F5:5 F6:- F7:7 F8:8 F9:9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        many_files(10);
        const auto look = [&](int i) { return sized_look("MANY", i); };
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(look(i), "F" + std::to_string(i) + ":" + std::to_string(i));
        // Time for the looks ahead to be taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ASSERT_TRUE(c.change(*dos_));
        std::string seen;
        for (int i = 3; i < 10; ++i) seen += (seen.empty() ? "" : " ") + look(i);
        EXPECT_EQ(seen, c.expected);
    }
}

// A look at a name its entry bears as its own host name sees that entry as
// it now is, whatever changed around it since the directory was read (once
// any look taken ahead of the change is too old to stand); when the entry
// is gone, its name stays with it, not passed to a case twin.
TEST_F(PlatformDirCache, ALookAtAnEntrysOwnNameShowsOutsideChanges) {
    struct Case {
        const char* what;
        std::function<void()> change;  // of UP/F6, from outside
        const char* expected;          // F6 to F9 as looked at, with sizes
    };
    const auto write = [&](const char* rel, std::size_t size) {
        std::ofstream(host(rel)) << std::string(size, 'y');
    };
    const Case cases[] = {
        {"rewritten", [&] { write("UP/F6", 60); }, "F6:60 F7:7 F8:8 F9:9"},
        {"removed", [&] { std::filesystem::remove(host("UP/F6")); }, "F6:- F7:7 F8:8 F9:9"},
        {"a case twin beside it", [&] { write("UP/f6", 66); }, "F6:6 F7:7 F8:8 F9:9"},
        {"replaced by a case twin",
         [&] {
             std::filesystem::remove(host("UP/F6"));
             write("UP/f6", 66);
         },
         "F6:- F7:7 F8:8 F9:9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(host("UP"));
        std::filesystem::create_directories(host("UP"));
        for (int i = 0; i < 10; ++i) write(("UP/F" + std::to_string(i)).c_str(), i);
        outside_touched("");
        const auto look = [&](int i) { return sized_look("UP", i); };
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(look(i), "F" + std::to_string(i) + ":" + std::to_string(i));
        c.change();
        outside_touched("UP");
        std::this_thread::sleep_for(LookAhead::kFreshFor + std::chrono::milliseconds(5));
        std::string seen;
        for (int i = 6; i < 10; ++i) seen += (seen.empty() ? "" : " ") + look(i);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(PlatformDirCache, SearchInProgressKeepsItsListing) {
    auto search = dos_->find_first("C:\\*.*", 0x16, SearchKind::kHandle);
    ASSERT_TRUE(search.ok());
    EXPECT_EQ((*search)->next()->name, "A");
    ASSERT_TRUE(dos_->create("C:\\AAA.DAT").ok());
    ASSERT_TRUE(dos_->remove("C:\\LONG~6YG.TXT").ok());
    std::string rest;
    for (auto e = (*search)->next(); e.ok(); e = (*search)->next()) rest += e->name + " ";
    // Made after it started: not seen; removed since: left out when reached.
    EXPECT_EQ(rest, "LONG~MBX.TXT LONG~RHO.TXT ");
    EXPECT_EQ(names("C:\\*.*"), "AAA.DAT A LONG~MBX.TXT LONG~RHO.TXT");
}

// While a search walks a directory, a listing is checked once between two
// of its entries; a change from outside shows at the next entry, after a
// key read (disk reset), and on every call once the walk is over.
TEST_F(PlatformDirCache, DuringAWalkOutsideChangesShowAtTheNextEntry) {
    auto search = dos_->find_first("C:\\*.*", 0x16, SearchKind::kHandle);
    ASSERT_TRUE(search.ok());
    EXPECT_EQ((*search)->next()->name, "A");
    const auto opens = [&] { return dos_->open("A\\B\\NEW.TXT", OpenMode::kRead).ok(); };
    EXPECT_FALSE(opens());
    const auto outside = [&](bool add) {
        if (add)
            outside_write("a/b/new.txt");
        else
            std::filesystem::remove(host("a/b/new.txt"));
        outside_touched("a/b");
    };
    outside(true);
    EXPECT_TRUE((*search)->next().ok());
    EXPECT_TRUE(opens());
    outside(false);
    dos_->disk_reset();
    EXPECT_FALSE(opens());
    search->reset();
    outside(true);
    EXPECT_TRUE(opens());
}

// Within a walk a directory's path is looked up once; its later checks look
// at the directory held open. A directory put in its place shows once the
// user may have changed things (a key read) or the walk is over; one
// removed shows at once.
TEST_F(PlatformDirCache, DuringAWalkADirectoryReplacedAtItsPathShowsAtTheNextLookUp) {
    auto search = dos_->find_first("C:\\*.*", 0x16, SearchKind::kHandle);
    ASSERT_TRUE(search.ok());
    EXPECT_EQ((*search)->next()->name, "A");
    const auto opens = [&](const char* path) { return dos_->open(path, OpenMode::kRead).ok(); };
    EXPECT_TRUE(opens("A\\B\\DEEP.TXT"));

    std::filesystem::rename(host("a/b"), host("a/gone"));
    std::filesystem::create_directories(host("a/b"));
    outside_write("a/b/other.txt");
    outside_touched("a");
    ASSERT_TRUE((*search)->next().ok());
    dos_->disk_reset();
    EXPECT_FALSE(opens("A\\B\\DEEP.TXT"));
    EXPECT_TRUE(opens("A\\B\\OTHER.TXT"));

    std::filesystem::remove_all(host("a/b"));
    ASSERT_TRUE((*search)->next().ok());
    EXPECT_FALSE(opens("A\\B\\OTHER.TXT"));
    search->reset();
    std::filesystem::create_directories(host("a/b"));
    outside_write("a/b/other.txt");
    outside_touched("a");
    EXPECT_TRUE(opens("A\\B\\OTHER.TXT"));
}

// README.TXT, ReadMe.txt and readme.txt show as README.TXT, READ~WUT.TXT
// and READ~QRZ.TXT; README.txt would be READ~DR3.TXT, Readme.txt READ~PEE.TXT.
TEST(PlatformShortListing, InPlaceChangesKeepNames) {
    struct Case {
        const char* what;
        std::function<void(ShortListing&)> change;
        const char* host;
        const char* expected;  // its DOS name
    };
    const Case cases[] = {
        {"erase leaves the other alias", [](ShortListing& l) { l.erase("ReadMe.txt"); },
         "readme.txt", "READ~QRZ.TXT"},
        {"insert takes its own alias",
         [](ShortListing& l) {
             l.erase("ReadMe.txt");
             l.insert("README.txt", HostKind::kFile);
         },
         "README.txt", "READ~DR3.TXT"},
        {"insert of a free direct name",
         [](ShortListing& l) { l.insert("new.txt", HostKind::kFile); }, "new.txt", "NEW.TXT"},
        {"erase the direct name: nobody takes it", [](ShortListing& l) { l.erase("README.TXT"); },
         "ReadMe.txt", "READ~WUT.TXT"},
        {"back again under the name it left with",
         [](ShortListing& l) {
             l.erase("readme.txt");
             l.insert("readme.txt", HostKind::kDirectory);
         },
         "readme.txt", "READ~QRZ.TXT"},
        {"refreshed names as erase and insert do",
         [](ShortListing& l) {
             ShortListing fresh =
                 l.refreshed({{"readme.txt", HostKind::kFile}, {"Readme.txt", HostKind::kFile}});
             l.erase("README.TXT");
             l.erase("ReadMe.txt");
             l.erase("readme.txt");
             l.insert("readme.txt", HostKind::kFile);
             l.insert("Readme.txt", HostKind::kFile);
             EXPECT_EQ(fresh.size(), 2u);
             EXPECT_EQ(fresh.find_host("readme.txt")->dos_name, "READ~QRZ.TXT");
             EXPECT_EQ(fresh.find_host("Readme.txt")->dos_name, "READ~PEE.TXT");
             EXPECT_EQ(l.find_host("Readme.txt")->dos_name, "READ~PEE.TXT");
             // The names that left are no one's.
             EXPECT_FALSE(fresh.find_dos("README.TXT").has_value());
             EXPECT_FALSE(fresh.find_dos("READ~WUT.TXT").has_value());
         },
         "readme.txt", "READ~QRZ.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortListing listing({"readme.txt", "README.TXT", "ReadMe.txt"});
        c.change(listing);
        const std::optional<ShortEntry> e = listing.find_host(c.host);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->dos_name, c.expected);
        EXPECT_EQ(listing.find(c.expected), e);
        // Whatever was erased is no longer found under any name.
        for (const ShortEntry& other : listing.entries())
            EXPECT_EQ(listing.find(other.dos_name), other);
    }
    EXPECT_EQ(ShortListing({"README.txt"}).find_host("README.txt")->dos_name, "README.TXT");

    // A copy keeps the names, and the reserved ones, of the original.
    const ShortListing copy = [] {
        ShortListing l(std::vector<std::string>{"x+y", "a.b.c"});
        l.erase("a.b.c");
        const ShortListing snapshot(l);
        l.erase("x+y");
        return ShortListing(snapshot);
    }();
    EXPECT_EQ(copy.find("X_Y~P8B")->host_name, "x+y");
    EXPECT_FALSE(copy.find("AB~BSA.C").has_value());
    EXPECT_EQ(copy.name_for("a.b.c"), "AB~BSA.C");
}

}  // namespace
}  // namespace zefra::platform
