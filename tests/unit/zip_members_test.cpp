/*
 * Checks the ZIP local-header walk, the member-name checks and command-line building against
 * inputs built by hand. local() assembles stored-method local headers byte by byte with put16 and
 * put32. walk() hands those bytes to walk_local_headers through a reader callback that returns
 * short counts at the end, and names() flattens the listing into stored=host pairs for comparison.
 * The other tests are tables run through zip_member_name_is_safe, extracted_member_name,
 * command_argument and build_command_line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/command_step.h"
#include "archive/run_command.h"
#include "platform/command/zip_directory.h"

namespace zefra {
namespace {

using platform::walk_local_headers;
using platform::ZipListing;

// Writes the low 16 bits of v, least significant byte first, as ZIP header fields are laid out.
void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first, so 0x04034B50 becomes the bytes 50 4B 03 04 ("PK\3\4").
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

struct Local {
    std::string name;
    std::string data;
    std::string extra = {};
    // Written to the general-purpose flag field; the streamed case sets 0x0008.
    unsigned flags = 0;
    // A nonzero value is written in place of the real size, so a test can put the ZIP64 marker
    // 0xFFFFFFFF before data that is not that long.
    std::uint32_t size_field = 0;  // 0: the data's own size
};

// One local header with its name, extra field and stored data.
std::string local(const Local& m) {
    std::string out;
    // Fixed 30-byte part: signature, version, flags, method, time, date, CRC, two sizes and two
    // lengths.
    put32(out, 0x04034B50);
    put16(out, 10);
    put16(out, m.flags);
    put16(out, 0);       // stored
    put16(out, 0x6000);  // 12:00:00
    put16(out, 0x5A21);  // 2025-01-01
    // CRC-32 slot, written as zero.
    put32(out, 0);
    // Compressed and uncompressed sizes are equal because the method is stored.
    const std::uint32_t size =
        m.size_field != 0 ? m.size_field : static_cast<std::uint32_t>(m.data.size());
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<unsigned>(m.name.size()));
    put16(out, static_cast<unsigned>(m.extra.size()));
    return out + m.name + m.extra + m.data;
}

ZipListing walk(const std::string& bytes) {
    // The reader copies at most size bytes from offset at and returns how many it copied, so a
    // cut-off string looks to the walk like a file that ends early.
    return walk_local_headers([&bytes](std::uint64_t at, void* data, std::size_t size) {
        // Returning 0 here also keeps bytes.size() - at below from wrapping when at is past the
        // end.
        if (at >= bytes.size()) return std::size_t{0};
        const std::size_t n = std::min<std::size_t>(size, bytes.size() - at);
        std::memcpy(data, bytes.data() + at, n);
        return n;
    });
}

std::vector<std::string> names(const ZipListing& listing) {
    std::vector<std::string> out;
    // Joining each pair as stored=host lets a single vector comparison check both names.
    for (const auto& m : listing.members) out.push_back(m.stored_name + "=" + m.host_name);
    return out;
}

TEST(ZipWalk, ListsMembersPastExtraFieldsAndFolders) {
    // The first member carries a 9-byte extra field that the walk must skip, and the trailing
    // central-directory signature ends the walk.
    const std::string bytes = local({"A.TXT", "aaa", "\x55\x54\x05\x00\x01\x00\x00\x00\x00"}) +
                              local({"DOCS/", ""}) + local({"DOCS/README.TXT", "readme"}) +
                              local({"OLD\\B.TXT", "b"}) + "PK\x01\x02 central";
    const ZipListing listing = walk(bytes);
    EXPECT_FALSE(listing.damaged);
    // The folder entry DOCS/ is left out, and host names drop the directory part whether it is
    // split by / or by \.
    EXPECT_EQ(names(listing), (std::vector<std::string>{"A.TXT=A.TXT", "DOCS/README.TXT=README.TXT",
                                                        "OLD\\B.TXT=B.TXT"}));
    ASSERT_EQ(listing.members.size(), 3u);
    // members[1] is DOCS/README.TXT, whose stored data "readme" is 6 bytes.
    EXPECT_EQ(listing.members[1].size, 6u);
    EXPECT_EQ(listing.members[1].date, 0x5A21);
    EXPECT_EQ(listing.members[1].time, 0x6000);
}

// Where the next header's place is not known, or the bytes end, the walk
// ends with what it has; only a name cut short is damage.
TEST(ZipWalk, EndsWhereTheNextHeaderCannotBeFound) {
    const std::string first = local({"A.TXT", "aaa"});
    const std::string long_name(1000, 'N');
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t members;
        bool damaged;
    };
    const Case cases[] = {
        {"streamed member", first + local({"S.TXT", "", "", 0x0008}) + local({"B.TXT", "b"}), 1,
         false},
        {"ZIP64 sizes", first + local({"Z.TXT", "", "", 0, 0xFFFFFFFF}), 1, false},
        {"header cut short", first + local({"B.TXT", "b"}).substr(0, 20), 1, false},
        {"name cut short", first + local({"BBBBBBBB.TXT", "b"}).substr(0, 35), 1, true},
        {"long name read whole", first + local({long_name, "x"}), 2, false},
        {"self-extracting program", "MZ\x90" + first, 0, false},
        {"empty archive", std::string("PK\x05\x06") + std::string(18, '\0'), 0, false},
        {"nothing", "", 0, false},
    };
    for (const Case& c : cases) {
        const ZipListing listing = walk(c.bytes);
        EXPECT_EQ(listing.members.size(), c.members) << c.what;
        EXPECT_EQ(listing.damaged, c.damaged) << c.what;
    }
    EXPECT_EQ(walk(first + local({long_name, "x"})).members[1].host_name, long_name);
}

// Names that are empty, rooted, drive-prefixed, hold control characters, or have a whole . or ..
// component are refused; a..b.txt passes because its dots are not a whole component.
TEST(ZipMemberName, OnlyNamesThatStayInsideAreSafe) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"A.TXT", true},    {"DOCS/README.TXT", true}, {"DOCS\\README.TXT", true},
        {"a..b.txt", true}, {"../x", false},           {"DOCS/../../x", false},
        {"..\\x", false},   {"/etc/passwd", false},    {"\\x", false},
        {"C:x", false},     {"DOCS/..", false},        {"A\x01.TXT", false},
        {"", false},        {"DOCS/.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::zip_member_name_is_safe(c.name), c.safe) << c.name;
}

TEST(ZipMemberName, ExtractedCopyIsNamedAsTheArchiverNamesIt) {
    EXPECT_EQ(platform::extracted_member_name("docs/readme.txt"), "README.TXT");
    EXPECT_EQ(platform::extracted_member_name("DOCS\\A.TXT"), "A.TXT");
    // The cases show an 8.3 name being upper-cased while a longer name is kept as written.
    EXPECT_EQ(platform::extracted_member_name("docs/Long name.text"), "Long name.text");
}

TEST(CommandArgument, NamesStayOneArgument) {
    const struct {
        const char* text;
        const char* argument;  // nullptr: refused
    } cases[] = {
        {"C:\\TMP\\A.BAK", "C:\\TMP\\A.BAK"},
        {"A&B%C^D.TXT", "A&B%C^D.TXT"},
        {"C:\\MY DIR\\A B.TXT", "\"C:\\MY DIR\\A B.TXT\""},
        {"A>B", "\"A>B\""},
        {"A|B<C", "\"A|B<C\""},
        {"", "\"\""},
        {"A\"B", nullptr},
        {"A\tB", nullptr},
        {"A\nDEL X", nullptr},
    };
    for (const auto& c : cases) {
        const auto argument = command_argument(c.text);
        if (c.argument == nullptr) {
            EXPECT_FALSE(argument.has_value()) << c.text;
        } else {
            ASSERT_TRUE(argument.has_value()) << c.text;
            EXPECT_EQ(*argument, c.argument) << c.text;
        }
    }
}

TEST(CommandTemplate, SpecialCharactersAndSubstitutions) {
    const struct {
        const char* templ;
        const char* path;
        const char* name;
        const char* expected;
    } cases[] = {
        {"DEL[#", "C:\\TMP\\A.BAK", "A.BAK", "DEL C:\\TMP\\A.BAK"},
        {"COPY[#[@", "C:\\TMP\\A.BAK", "A.BAK", "COPY C:\\TMP\\A.BAK D:\\OUT\\A.BAK"},
        {"ECHO[$]}!", "C:\\A.TXT", "A.TXT", "ECHO A.TXT\\/!"},
        {"REN[#[$.OLD", "C:\\A B\\X.TXT", "X.TXT", "REN \"C:\\A B\\X.TXT\" X.TXT.OLD"},
        {"DEL[#", "C:\\X>NUL", "X", "DEL \"C:\\X>NUL\""},
    };
    for (const auto& c : cases) {
        std::string refused;
        const auto line = build_command_line(c.templ, c.path, c.name, "D:\\OUT\\A.BAK", refused);
        ASSERT_TRUE(line.has_value()) << c.templ;
        EXPECT_EQ(*line, c.expected) << c.templ;
    }
    std::string refused;
    // A path that cannot be made one argument fails the whole line, and refused receives that
    // path.
    EXPECT_FALSE(build_command_line("DEL[#", "C:\\A\"B", "A", "", refused).has_value());
    EXPECT_EQ(refused, "C:\\A\"B");
    // Only the template's first 80 characters are read.
    const std::string long_template(100, 'X');
    EXPECT_EQ(build_command_line(long_template, "", "", "", refused)->size(), 80u);
}

}  // namespace
}  // namespace zefra
