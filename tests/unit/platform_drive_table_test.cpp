/*
 * Checks parse_drive_table against drive-table text in which each '@' becomes a fresh temporary
 * root. The fixture gives that root a directory and an empty image file, so paths that must exist
 * do exist. Accepted texts are checked through their entry count and their first entry. Refused
 * texts are checked through the error, which must name the failing rule and ZEFRA_DRIVES.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/drive_table.h"
#include "tests/support/temp_dir.h"

namespace zefra::platform {
namespace {

class PlatformDriveTable : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = test::make_temp_dir("drives");
        ASSERT_FALSE(root_.empty());
        ::mkdir((root_ + "/dir").c_str(), 0755);
        // The empty disk.img lets "A=@/disk.img" pass the existence check, while fresh.img and
        // new.img are accepted without existing.
        std::ofstream(root_ + "/disk.img") << "";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string expand(std::string text) const {
        // Replaces every '@', searching from the start each time; with root "/tmp/x", "d=@/dir"
        // becomes "d=/tmp/x/dir".
        for (std::size_t p; (p = text.find('@')) != std::string::npos;) text.replace(p, 1, root_);
        return text;
    }
    std::string root_;
};

TEST_F(PlatformDriveTable, GoodEntries) {
    struct Case {
        const char* text;
        int drive;
        bool image;
        int kb;
        bool numbered;
        std::size_t count;
    };
    // Drive numbers count from A as 0, so C gives 2 and lowercase d gives 3; kb is 1440 wherever
    // no size is given, and empty entries between semicolons add nothing to count.
    const Case cases[] = {
        {"C=/", 2, false, 1440, false, 1},
        {"d=@/dir", 3, false, 1440, false, 1},
        {"A=@/disk.img,720", 0, true, 720, false, 1},
        {"A=@/disk%02d.img", 0, true, 1440, true, 1},
        {"B=@/new.img,2880", 1, true, 2880, false, 1},
        {";C=/;;D=@/dir;", 2, false, 1440, false, 2},
        {"E=@/100%%.img,1440", 4, true, 1440, false, 1},
        // Blanks around the separators are layout.
        {" C = / ; D = @/dir ", 2, false, 1440, false, 2},
        {"A = @/disk.img , 720", 0, true, 720, false, 1},
        // An image file not made yet is an empty drive.
        {"A=@/fresh.img", 0, true, 1440, false, 1},
    };
    for (const Case& c : cases) {
        const std::string text = expand(c.text);
        SCOPED_TRACE(text);
        std::string error;
        auto table = parse_drive_table(text, error);
        ASSERT_TRUE(table.has_value()) << error;
        ASSERT_EQ(table->size(), c.count);
        // Only entry 0 is compared, so in two-entry texts the second entry is checked just by the
        // count.
        EXPECT_EQ((*table)[0].drive, c.drive);
        EXPECT_EQ((*table)[0].image, c.image);
        EXPECT_EQ((*table)[0].image_kb, c.kb);
        EXPECT_EQ((*table)[0].numbered, c.numbered);
    }
}

TEST_F(PlatformDriveTable, MalformedEntries) {
    const std::pair<const char*, const char*> cases[] = {
        {"C/", "no '='"},
        {"1=/", "one letter"},
        {"CD=/", "one letter"},
        {"C=/;c=@/dir", "given twice"},
        {"C=", "empty"},
        {"C=@/missing", "does not exist"},
        {"C=@/dir,1440", "image drives only"},
        {"A=@/disk.img,999", "unknown option \"999\" (diskette kinds: 360, 720, 1200, 1440, 2880)"},
        {"A=@/nodir/fresh.img", "directory of the image"},
        {"A=@/disk%s.img", "disk-number field"},
        {"A=@/disk%d%d.img", "disk-number field"},
        {"A=@/nodir/disk%d.img", "directory of the image"},
    };
    for (const auto& [raw, message] : cases) {
        const std::string text = expand(raw);
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(parse_drive_table(text, error).has_value());
        // Messages are matched as substrings, so each case names only the distinctive part of its
        // error.
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_NE(error.find("ZEFRA_DRIVES"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace zefra::platform
