// user.DOSATTRIB as Samba lays it out (text, then a versioned structure),
// and the stamp that makes a later host change read as the archive bit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/dos/dos.h"
#include "platform/host/host_attrs.h"

namespace zefra::platform {
namespace {

// Builds values the way Samba's marshalling does: little-endian fields,
// padding to each field's alignment.
struct Blob {
    std::string bytes;
    Blob& text(const std::string& t) {
        bytes += t;
        bytes += '\0';
        return *this;
    }
    Blob& pad(std::size_t to) {
        bytes.resize((bytes.size() + to - 1) / to * to, '\0');
        return *this;
    }
    Blob& num(std::uint64_t v, std::size_t width) {
        // Fields wider than eight bytes are zero above the value.
        for (std::size_t i = 0; i < width; ++i)
            bytes += i < 8 ? static_cast<char>((v >> (8 * i)) & 0xFF) : '\0';
        return *this;
    }
    // The text, the version twice (field and union level), aligned.
    Blob& header(const std::string& t, int version) {
        return text(t).pad(2).num(version, 2).num(version, 2).pad(4);
    }
};

constexpr std::uint64_t kCreated = 0x01D9A1B2C3D4E5F6;

struct ParseCase {
    const char* name;
    std::string value;
    std::optional<std::uint8_t> bits;  // nothing: not a DOSATTRIB value
    std::optional<std::uint64_t> created;
};

TEST(HostDosAttrib, ReadsEverySambaForm) {
    const ParseCase cases[] = {
        {"text alone", "0x22", 0x22, {}},
        {"text and NUL", std::string("0x22\0", 5), 0x22, {}},
        {"structure cut short: the text", std::string("0x22\0\x01\x02", 7), 0x22, {}},
        {"unknown version: the text", Blob().header("0x2", 9).num(0, 16).bytes, 0x02, {}},
        {"version 3 from Samba",
         Blob()
             .header("0x20", 3)
             .num(0x11, 4)
             .num(0x20, 4)
             .num(0, 4)
             .num(0, 16)
             .num(kCreated, 8)
             .num(0, 8)
             .bytes,
         0x20, kCreated},
        {"version 4: empty text",
         Blob().header("", 4).num(0x11, 4).num(0x22, 4).num(0, 8).num(kCreated, 8).bytes, 0x22,
         kCreated},
        {"version 5",
         Blob().header("", 5).num(0x01, 4).num(0x06, 4).num(kCreated, 8).bytes,
         0x06,
         {}},
        {"version 1",
         Blob().header("0x1", 1).num(0x01, 4).num(0, 4).num(0, 16).num(kCreated, 8).num(0, 8).bytes,
         0x01, kCreated},
        {"structure without text cut short", Blob().header("", 4).num(0x11, 4).bytes, {}, {}},
        {"not hex", "junk", {}, {}},
        {"empty", "", {}, {}},
    };
    for (const ParseCase& c : cases) {
        const auto parsed = parse_dosattrib(c.value);
        ASSERT_EQ(parsed.has_value(), c.bits.has_value()) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->bits, *c.bits) << c.name;
        EXPECT_EQ(parsed->created, c.created) << c.name;
        EXPECT_FALSE(parsed->stamp) << c.name;
    }
}

TEST(HostDosAttrib, WritesVersionThreeWithItsStamp) {
    DosAttrib attrib;
    attrib.bits = kAttrHidden | kAttrArchive;
    attrib.stamp = DosAttrib::Stamp{1234, 0x01DA000000000001, 0644};
    attrib.created = kCreated;
    const std::string value = dosattrib_value(attrib);

    // What Samba reads: the text, version 3, the bits, the creation time.
    const std::string expected = Blob()
                                     .header("0x22", 3)
                                     .num(0x35, 4)  // bits, size, creation and change time
                                     .num(0x22, 4)
                                     .num(0, 4)
                                     .num(1234, 8)
                                     .num(0x5A46523100000000 | 0644, 8)  // our mark, the mode
                                     .num(kCreated, 8)
                                     .num(0x01DA000000000001, 8)
                                     .bytes;
    EXPECT_EQ(value, expected);
    // Fits beside an ext4 inode (56 bytes at most), so no file needs a
    // block of its own for it.
    EXPECT_LE(value.size(), 56u);

    const auto back = parse_dosattrib(value);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bits, attrib.bits);
    EXPECT_EQ(back->created, kCreated);
    ASSERT_TRUE(back->stamp);
    EXPECT_EQ(back->stamp->size, 1234u);
    EXPECT_EQ(back->stamp->modified, 0x01DA000000000001u);
    EXPECT_EQ(back->stamp->mode, 0644u);

    // Bits alone: no stamp, no creation time.
    const auto plain = parse_dosattrib(dosattrib_value(DosAttrib{kAttrSystem, {}, {}}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bits, kAttrSystem);
    EXPECT_FALSE(plain->stamp);
    EXPECT_FALSE(plain->created);
}

TEST(HostDosAttrib, ChangesSinceTheStamp) {
    struct stat base {};
    base.st_mode = S_IFREG | 0644;
    base.st_size = 100;
    base.st_mtim = {1783168497, 123456789};
    const DosAttrib::Stamp stamp = stamp_of(base);
    DosAttrib::Stamp without_mode = stamp;
    without_mode.mode.reset();

    struct Case {
        const char* name;
        void (*change)(struct stat&);
        bool changed;
        bool changed_without_mode;
    };
    const Case cases[] = {
        {"nothing", [](struct stat&) {}, false, false},
        {"appended", [](struct stat& st) { st.st_size += 1; }, true, true},
        {"rewritten in place", [](struct stat& st) { st.st_mtim.tv_nsec += 1000; }, true, true},
        {"a second later", [](struct stat& st) { st.st_mtim.tv_sec += 1; }, true, true},
        {"chmod", [](struct stat& st) { st.st_mode = S_IFREG | 0600; }, true, false},
        {"change time only", [](struct stat& st) { st.st_ctim.tv_sec += 5; }, false, false},
    };
    for (const Case& c : cases) {
        struct stat now = base;
        c.change(now);
        EXPECT_EQ(changed_since(stamp, now), c.changed) << c.name;
        EXPECT_EQ(changed_since(without_mode, now), c.changed_without_mode) << c.name;
    }
}

// The memo answers as dos_stamp does, for times that share its slots and
// times asked again after others took their slot.
TEST(HostStampMemo, AnswersAsWorkedOutAfresh) {
    StampMemo memo;
    const std::time_t base = 1'700'000'000;
    const std::time_t asked[] = {base,
                                 base + 16,
                                 base,
                                 base + 1,
                                 base + 32,
                                 base + 1,
                                 base + 16,
                                 0,
                                 315'532'800,
                                 base,
                                 base + 3'600 * 24 * 200};
    for (const std::time_t t : asked) {
        const DosStamp got = memo(t);
        const DosStamp fresh = dos_stamp(t);
        EXPECT_EQ(got.date, fresh.date) << t;
        EXPECT_EQ(got.time, fresh.time) << t;
    }
}

}  // namespace
}  // namespace zefra::platform
