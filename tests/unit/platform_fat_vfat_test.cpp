// Long names on image drives through the DOS services: entries made under a
// host name carry it as VFAT long-name slots that mtools lists and
// fsck.fat accepts, searches and look-ups see long names (ours and mtools'),
// and renames, deletes and full directories never leave stray slots.
#include <algorithm>

#include "platform/fat/fat_layout.h"
#include "platform_fat_fixture.h"

namespace zefra::platform {
namespace {

using FatVfat = FatImageTest;

// Host names found by a search, joined by '|'.
std::string host_names(Dos& dos, const std::string& spec,
                       std::uint8_t attr = kAttrDirectory | kAttrHidden | kAttrSystem) {
    auto search = dos.find_first(spec, attr, SearchKind::kHandle);
    if (!search.ok()) return "error " + std::to_string(search.error());
    std::string out;
    for (auto e = (*search)->next(); e.ok(); e = (*search)->next()) {
        if (!out.empty()) out += '|';
        out += e->host_name;
    }
    return out;
}

// Makes a file as a copy does: under the name carried_name gives, carrying
// the host name.
std::string copy_in(Dos& dos, const std::string& dir, const std::string& host,
                    const std::string& dos_name, const std::string& content) {
    auto name = dos.carried_name(dir, host, dos_name);
    EXPECT_TRUE(name.ok()) << host;
    if (!name.ok()) return "";
    const std::string path = dir + (dir.back() == '\\' ? "" : "\\") + *name;
    auto f = dos.create(path, 0, host);
    EXPECT_TRUE(f.ok()) << host;
    if (!f.ok()) return *name;
    EXPECT_TRUE((*f)->write(content.data(), content.size()).ok()) << host;
    EXPECT_EQ((*f)->close().error(), kOk) << host;
    return *name;
}

// Long-name slots in the root of a 1.44 MB image, live or not.
int long_slots_in_root(const std::string& image, bool live) {
    int count = 0;
    for (std::size_t at = 19 * 512; at < 33 * 512; at += 32) {
        const auto lead = static_cast<unsigned char>(image[at]);
        if ((image[at + 11] & 0x3F) == 0x0F && lead != 0 && (lead != 0xE5) == live) ++count;
    }
    return count;
}

TEST_F(FatVfat, CopiedNamesAreWrittenAsLongNamesMtoolsLists) {
    const std::string img = make_image("disk.img", 1440);
    Dos& dos = mount(img);
    struct Case {
        std::string host, dos_name, expected;
    };
    const std::vector<Case> cases = {
        {"Long File Name.txt", "LONGFI~1.TXT", "LONGFI~1.TXT"},
        {"readme.md", "README.MD", "README.MD"},
        {"PLAIN.TXT", "PLAIN.TXT", "PLAIN.TXT"},
        {"Mixed.Txt", "MIXED.TXT", "MIXED.TXT"},
        {"Another long name.text", "", "ANOTHE~1.TEX"},
        {"Another long number two.text", "", "ANOTHE~2.TEX"},
        {"caf\xC3\xA9.txt", "", "CAF\x90.TXT"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "", "__~1.TXT"},
        {std::string(200, 'x') + ".bin", "", "XXXXXX~1.BIN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(copy_in(dos, "A:\\", c.host, c.dos_name, "data of " + c.host), c.expected)
            << c.host;
    ASSERT_EQ(dos.make_directory("A:\\MYDOCU~1", "My Documents").error(), kOk);
    copy_in(dos, "A:\\MYDOCU~1", "Inner file name.txt", "INNERF~1.TXT", "inner");

    expect_clean(img);
    const std::string listing = mdir(img);
    for (const char* name :
         {"Long File Name.txt", "readme.md", "Mixed.Txt", "Another long name.text", "My Documents"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
    EXPECT_EQ(mread(img, "Long File Name.txt"), "data of Long File Name.txt");
    EXPECT_EQ(mread(img, "My Documents/Inner file name.txt"), "inner");
    EXPECT_EQ(mread(img, std::string(200, 'x') + ".bin"),
              "data of " + std::string(200, 'x') + ".bin");
    // A name DOS shows as it is needs no long name.
    EXPECT_EQ(long_slots_in_root(slurp(img), true), 2 + 1 + 1 + 2 + 3 + 1 + 1 + 16 + 1);

    std::string all;
    for (const Case& c : cases) all += c.host + "|";
    EXPECT_EQ(host_names(dos, "A:\\*.*"), all + "My Documents");
    EXPECT_EQ(host_names(dos, "A:\\MYDOCU~1\\*.*"), ".|..|Inner file name.txt");
    EXPECT_EQ(*dos.host_name("A:\\ANOTHE~2.TEX"), "Another long number two.text");
    EXPECT_EQ(*dos.host_name("A:\\PLAIN.TXT"), "PLAIN.TXT");
    EXPECT_EQ(*dos.host_name("A:\\MYDOCU~1\\INNERF~1.TXT"), "Inner file name.txt");

    // Look-ups take the long name too, case-blind; 8.3 names still work.
    EXPECT_EQ(get_file(dos, "A:\\my documents\\INNER FILE NAME.TXT"), "inner");
    EXPECT_EQ(get_file(dos, "A:\\Long File Name.txt"), "data of Long File Name.txt");
    EXPECT_EQ(names(dos, "A:\\long file name.txt", 0), "LONGFI~1.TXT");
    EXPECT_EQ(names(dos, "A:\\My Documents\\*.TXT", 0), "INNERF~1.TXT");
    EXPECT_EQ(*dos.true_name("A:\\my documents\\inner file name.txt"),
              "A:\\MYDOCU~1\\INNERF~1.TXT");
}

TEST_F(FatVfat, MtoolsLongNamesAreHostNames) {
    const std::string img = make_image("disk.img", 1440);
    mput(img, "A long file name.txt", "long one");
    mput(img, "UPPER.TXT", "upper");
    ASSERT_EQ(run("mmd -i " + q(img) + " ::'Some Dir'"), "");
    mput(img, "Deep inside.dat", "deep", "::Some Dir");
    Dos& dos = mount(img);
    EXPECT_EQ(host_names(dos, "A:\\*.*"), "A long file name.txt|UPPER.TXT|Some Dir");
    EXPECT_EQ(host_names(dos, "A:\\SOMEDI~1\\*.*"), ".|..|Deep inside.dat");
    EXPECT_EQ(get_file(dos, "A:\\Some Dir\\deep inside.dat"), "deep");
    EXPECT_EQ(*dos.carried_name("A:\\Some Dir", "DEEP INSIDE.DAT", "X.DAT"), "DEEPIN~1.DAT");

    // A long name whose slots no longer match its entry is not one.
    std::string bytes = slurp(img);
    const std::size_t entry = bytes.find("ALONGF~1TXT", 19 * 512);
    ASSERT_NE(entry, std::string::npos);
    bytes[entry - 32 + 13] ^= 0x55;  // the checksum of the slot before it
    spit(img, bytes);
    Dos& again = mount(img);
    EXPECT_EQ(host_names(again, "A:\\*.*"), "ALONGF~1.TXT|UPPER.TXT|Some Dir");
}

TEST_F(FatVfat, CarriedNames) {
    const std::string img = make_image("disk.img", 1440);
    Dos& dos = mount(img);
    copy_in(dos, "A:\\", "Long File Name.txt", "LONGFI~1.TXT", "1");
    copy_in(dos, "A:\\", "README.TXT", "README.TXT", "2");
    copy_in(dos, "A:\\", "notes.md", "NOTES.MD", "3");
    ASSERT_EQ(dos.make_directory("A:\\SUB").error(), kOk);
    struct Case {
        std::string dir, host, dos_name, expected;
    };
    const std::vector<Case> cases = {
        // The entry a copy lands on: by long name, else 8.3 name, case-blind.
        {"A:\\", "Long File Name.txt", "ZZ.TXT", "LONGFI~1.TXT"},
        {"A:\\", "LONG FILE NAME.TXT", "ZZ.TXT", "LONGFI~1.TXT"},
        {"A:\\", "readme.txt", "ZZ.TXT", "README.TXT"},
        {"A:\\", "Notes.MD", "ZZ.MD", "NOTES.MD"},
        {"A:\\", "sub", "ZZ", "SUB"},
        // A free name otherwise: the name itself, the DOS name, a number.
        {"A:\\", "new.txt", "ZZ.TXT", "NEW.TXT"},
        {"A:\\", "Long File Name 2.txt", "LONGFI~9.TXT", "LONGFI~9.TXT"},
        {"A:\\", "Long File Name 2.txt", "README.TXT", "LONGFI~2.TXT"},
        {"A:\\", "Long File Name 2.txt", "", "LONGFI~2.TXT"},
        {"A:\\", "Long File Name 2.txt", "NOT VALID", "LONGFI~2.TXT"},
        {"A:\\", "con.txt", "", "CON~1.TXT"},
        {"A:\\SUB", "Long File Name.txt", "LONGFI~1.TXT", "LONGFI~1.TXT"},
        // No long name: the DOS name as given.
        {"A:\\", "", "README.TXT", "README.TXT"},
        {"A:\\", "a:b", "A_B", "A_B"},
        {"A:\\", "ends in dot.", "ENDSIN~1", "ENDSIN~1"},
    };
    for (const Case& c : cases) {
        auto got = dos.carried_name(c.dir, c.host, c.dos_name);
        ASSERT_TRUE(got.ok()) << c.host;
        EXPECT_EQ(*got, c.expected) << c.dir << " " << c.host;
    }
    EXPECT_EQ(dos.carried_name("A:\\NONE", "x.txt", "X.TXT").error(), kPathNotFound);
    EXPECT_EQ(dos.carried_name("A:\\README.TXT", "x.txt", "X.TXT").error(), kPathNotFound);
}

TEST_F(FatVfat, NamesNoLongNameCanHoldAreWrittenAsTheyAre) {
    const std::string img = make_image("disk.img", 1440);
    Dos& dos = mount(img);
    const std::vector<std::string> hosts = {"a:b",       "ends in dot.", "ends in blank ",
                                            "tab\there", "bad \xFF.txt", std::string(256, 'n'),
                                            "what?"};
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const std::string name = "F" + std::to_string(i) + ".TXT";
        EXPECT_EQ(copy_in(dos, "A:\\", hosts[i], name, "x"), name) << hosts[i];
        EXPECT_EQ(*dos.host_name("A:\\" + name), name) << hosts[i];
    }
    // Without a valid 8.3 name as well there is nothing to make it under.
    EXPECT_EQ(dos.create("A:\\a b.txt", 0, "a:b").error(), kAccessDenied);
    EXPECT_EQ(dos.make_directory("A:\\a b", "ends.").error(), kAccessDenied);
    expect_clean(img);
    EXPECT_EQ(long_slots_in_root(slurp(img), true), 0);
}

// Each step is checked by fsck.fat: a stray slot is an orphan it reports.
TEST_F(FatVfat, RenamesAndDeletesLeaveNoStraySlots) {
    const std::string img = make_image("disk.img", 1440);
    Dos& dos = mount(img);
    ASSERT_EQ(copy_in(dos, "A:\\", "First name.txt", "", "FIRSTN~1.TXT"), "FIRSTN~1.TXT");
    ASSERT_EQ(copy_in(dos, "A:\\", "Neighbour after it.txt", "", "x"), "NEIGHB~1.TXT");
    ASSERT_EQ(dos.make_directory("A:\\SUB").error(), kOk);
    ASSERT_EQ(dos.make_directory("A:\\OLDDIR~1", "Old directory").error(), kOk);
    struct Step {
        const char* what;
        std::function<DosError()> call;
        const char* name_after;  // where the file is now, and its host name
        const char* host_after;
    };
    const std::string longer(100, 'L');
    const std::vector<Step> steps = {
        {"longer name, more slots than the old ones",
         [&] { return dos.rename("A:\\FIRSTN~1.TXT", "A:\\SECOND~1.TXT", longer).error(); },
         "A:\\SECOND~1.TXT", longer.c_str()},
        {"shorter name in the same directory",
         [&] { return dos.rename("A:\\SECOND~1.TXT", "A:\\THIRD.TXT", "third.txt").error(); },
         "A:\\THIRD.TXT", "third.txt"},
        {"into a subdirectory with a long name",
         [&] {
             return dos.rename("A:\\THIRD.TXT", "A:\\SUB\\FOURTH~1.TXT", "Fourth one.txt").error();
         },
         "A:\\SUB\\FOURTH~1.TXT", "Fourth one.txt"},
        {"back out without one: DOS keeps none",
         [&] { return dos.rename("A:\\SUB\\FOURTH~1.TXT", "A:\\PLAIN.TXT").error(); },
         "A:\\PLAIN.TXT", "PLAIN.TXT"},
        {"named by a long name the path gives",
         [&] {
             return dos.rename("A:\\PLAIN.TXT", "A:\\Fifth name.txt", "Fifth name.txt").error();
         },
         "A:\\FIFTHN~1.TXT", "Fifth name.txt"},
        {"a directory renamed in place",
         [&] { return dos.rename("A:\\Old directory", "A:\\NEWDIR~1", "New directory").error(); },
         "A:\\NEWDIR~1", "New directory"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(s.call(), kOk);
        EXPECT_EQ(*dos.host_name(s.name_after), s.host_after);
        expect_clean(img);
    }
    EXPECT_EQ(get_file(dos, "A:\\FIFTHN~1.TXT"), "FIRSTN~1.TXT");
    EXPECT_EQ(host_names(dos, "A:\\*.*"),
              "Fifth name.txt|Neighbour after it.txt|SUB|New directory");

    ASSERT_EQ(dos.remove("A:\\Fifth name.txt").error(), kOk);
    ASSERT_EQ(dos.remove("A:\\NEIGHB~1.TXT").error(), kOk);
    ASSERT_EQ(dos.remove_directory("A:\\New directory").error(), kOk);
    expect_clean(img);
    EXPECT_EQ(long_slots_in_root(slurp(img), true), 0);
    EXPECT_EQ(host_names(dos, "A:\\*.*"), "SUB");
}

TEST_F(FatVfat, FullRootCountsTheSlots) {
    const std::string img = make_image("disk.img", 1440);  // 224 root slots
    Dos& dos = mount(img);
    // Two long-name slots and the entry each: 74 fit, with two slots over.
    int made = 0;
    for (; made < 80; ++made) {
        const std::string host = "Long name number " + std::to_string(1000 + made);
        const std::string name = "LONG" + std::to_string(1000 + made);
        auto f = dos.create("A:\\" + name, 0, host);
        if (!f.ok()) {
            EXPECT_EQ(f.error(), kAccessDenied);
            break;
        }
        ASSERT_EQ((*f)->close().error(), kOk);
    }
    EXPECT_EQ(made, 74);
    EXPECT_EQ(dos.make_directory("A:\\DIR", "A directory with a long name").error(), kAccessDenied);
    // The two left still take names that need no long name.
    EXPECT_EQ(put_file(dos, "A:\\ONE.TXT", "1"), kOk);
    EXPECT_EQ(dos.make_directory("A:\\TWO", "TWO").error(), kOk);
    EXPECT_EQ(put_file(dos, "A:\\THREE.TXT", "3"), kAccessDenied);
    // A file deleted gives its slots back for one more.
    ASSERT_EQ(dos.remove("A:\\Long name number 1040").error(), kOk);
    auto f = dos.create("A:\\AGAIN", 0, "Long name again!");
    ASSERT_TRUE(f.ok());
    ASSERT_EQ((*f)->close().error(), kOk);
    expect_clean(img);
    EXPECT_EQ(*dos.host_name("A:\\AGAIN"), "Long name again!");
    const std::string listing = mdir(img);
    EXPECT_NE(listing.find("Long name again!"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Long name number 1073"), std::string::npos) << listing;
}

// On a 1.44 MB disk a cluster holds 16 slots: long names make a
// subdirectory grow, and a 255-character name spans two clusters.
TEST_F(FatVfat, SubdirectoriesGrowForLongNames) {
    const std::string img = make_image("disk.img", 1440);
    Dos& dos = mount(img);
    ASSERT_EQ(dos.make_directory("A:\\SUB").error(), kOk);
    std::vector<std::string> made;
    for (std::size_t length : {20u, 255u, 40u, 130u, 14u, 200u, 27u, 255u, 66u, 13u}) {
        std::string host = std::to_string(made.size()) + " ";
        host += std::string(length - host.size(), 'a' + static_cast<char>(made.size()));
        copy_in(dos, "A:\\SUB", host, "", "content " + std::to_string(made.size()));
        made.push_back(host);
    }
    expect_clean(img);
    // Later names fill the slots left before the clusters added, so the
    // order is the disk's.
    std::vector<std::string> found;
    std::istringstream listed(host_names(dos, "A:\\SUB\\*.*"));
    for (std::string name; std::getline(listed, name, '|');) found.push_back(name);
    std::vector<std::string> expected = made;
    expected.insert(expected.end(), {".", ".."});
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(mread(img, "SUB/" + made[i]), "content " + std::to_string(i)) << made[i];
}

// With no two free clusters side by side, the slots of a long name span
// clusters apart on disk, and still read back whole.
TEST_F(FatVfat, LongNameAcrossClustersApart) {
    const std::string img = make_image("disk.img", 1440);
    Dos& dos = mount(img);
    ASSERT_EQ(dos.make_directory("A:\\SUB").error(), kOk);
    {
        // Two files growing in turn take every other cluster.
        auto keep = dos.create("A:\\KEEP.BIN");
        auto gap = dos.create("A:\\GAP.BIN");
        ASSERT_TRUE(keep.ok() && gap.ok());
        const std::string sector(512, 'k');
        for (;;) {
            if (!(*keep)->write(sector.data(), sector.size()).ok()) break;
            auto w = (*gap)->write(sector.data(), sector.size());
            if (!w.ok() || *w < sector.size()) break;
        }
        ASSERT_EQ((*keep)->close().error(), kOk);
        ASSERT_EQ((*gap)->close().error(), kOk);
    }
    ASSERT_EQ(dos.remove("A:\\GAP.BIN").error(), kOk);
    const std::string host(255, 'w');
    copy_in(dos, "A:\\SUB", host, "", "wide");
    expect_clean(img);
    EXPECT_EQ(host_names(dos, "A:\\SUB\\*.*"), ".|..|" + host);
    EXPECT_EQ(mread(img, "SUB/" + host), "wide");
}

}  // namespace
}  // namespace zefra::platform
