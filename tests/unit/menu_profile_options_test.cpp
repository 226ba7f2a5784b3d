// The working profile turned into options at F10: each toggle sets what its
// switch sets, value fields go through the switch parser's readers, and the
// parser's final checks refuse what the command line would refuse.
#include <gtest/gtest.h>

#include <functional>

#include "menu/profile_options.h"
#include "options/calendar.h"

namespace zefra {
namespace {

namespace bits = profile_bits;

// Outcome of one apply_profile call: its return code (-1 until set), the options and
// specifications it filled in, and every printed or shown text joined in order.
struct Applied {
    int result = -1;
    CopyOptions options;
    ProfileSpecs specs;
    std::string messages;
};

// Starts from start, the defaults unless given. Printed and shown texts are collected into
// messages, the path, verify, log, exit and program hooks are left empty, and today is fixed at 15
// June 1995 so date reading gives the same result on every run.
Applied apply(const ProfileRecord& profile, CopyOptions start = {}) {
    Applied a;
    a.options = start;
    SwitchContext context{
        .print = [&a](const std::string& text) { a.messages += text; },
        .show_msg = [&a](const std::string& text) { a.messages += text; },
        .path_exists = {},
        .verify_on = {},
        .open_log = {},
        .end_program = {},
        .program_path = {},
        .dates = DateContext([] {
            std::uint16_t d = 0;
            // pack_dos_date writes its result into d, the out parameter.
            pack_dos_date(6, 15, 1995, d);
            return d;
        }),
    };
    a.result = apply_profile(profile, a.options, context, a.specs);
    return a;
}

// Builds a profile with just the listed bits on; every other bit keeps its default-constructed
// value.
ProfileRecord with_bits(std::initializer_list<ProfileBit> on) {
    ProfileRecord r;
    for (ProfileBit b : on) r.set_bit(b, true);
    return r;
}

// One toggle row: the bits to set, and a function that edits default options into exactly what
// apply_profile must produce.
struct ToggleCase {
    const char* name;
    std::vector<ProfileBit> on;
    std::function<void(CopyOptions&)> expect;  // applied to the defaults
};

TEST(ProfileOptions, TogglesSetWhatTheirSwitchesSet) {
    // Whole CopyOptions values are compared with operator==, so a toggle that sets one field too
    // many fails just as one that sets too few.
    const ToggleCase cases[] = {
        {"move", {bits::kMove}, [](CopyOptions& o) { o.copy_mode = CopyMode::kMove; }},
        {"test", {bits::kTest}, [](CopyOptions& o) { o.test = o.test_then_ask = true; }},
        {"scan disk", {bits::kScanDisk}, [](CopyOptions& o) { o.subdirs = true; }},
        {"subordinates",
         {bits::kScanSubdirs},
         [](CopyOptions& o) {
             o.subdirs = true;
             o.dir_copy_mode = DirCopyMode::kSubtree;
         }},
        {"create new",
         {bits::kCreateNew},
         [](CopyOptions& o) { o.dir_copy_mode = DirCopyMode::kWholePath; }},
        {"create all",
         {bits::kCreateAll},
         [](CopyOptions& o) {
             o.dir_copy_mode = DirCopyMode::kWholePath;
             o.copy_empty_dirs = true;
         }},
        {"last node",
         {bits::kCreateLastNode},
         [](CopyOptions& o) { o.dir_copy_mode = DirCopyMode::kLastNode; }},
        {"merge",
         {bits::kMerge, bits::kMove},
         [](CopyOptions& o) {
             // This row sets kMove along with kMerge, so the expected options are a merge with
             // update and a move.
             o.merge = o.update = true;
             o.copy_mode = CopyMode::kMove;
         }},
        {"sync", {bits::kSync}, [](CopyOptions& o) { o.sync = o.test = o.test_then_ask = true; }},
        {"archive", {bits::kBackupMarked}, [](CopyOptions& o) { o.archive_only = true; }},
        {"not archived", {bits::kNotArchived}, [](CopyOptions& o) { o.skip_archived = true; }},
        {"read-only", {bits::kReadOnly}, [](CopyOptions& o) { o.read_only = true; }},
        {"hidden", {bits::kHidden}, [](CopyOptions& o) { o.sys_hidden = true; }},
        {"system", {bits::kSystem}, [](CopyOptions& o) { o.sys_hidden = true; }},
        {"newer", {bits::kNewer}, [](CopyOptions& o) { o.update = true; }},
        {"new only", {bits::kNewOnly}, [](CopyOptions& o) { o.new_only = true; }},
        {"pause", {bits::kPause}, [](CopyOptions& o) { o.pause = PauseMode::kEachFile; }},
        {"exclude",
         {bits::kExclude},
         [](CopyOptions& o) {
             o.exclude_on = true;
             // The exclude toggle has no field for a file name; it always names ZEFRA.EXC.
             o.exclude_file = "ZEFRA.EXC";
         }},
        {"why", {bits::kListSkipped}, [](CopyOptions& o) { o.why = true; }},
        {"archive bit", {bits::kMarkChanged}, [](CopyOptions& o) { o.reset_archive = true; }},
        {"today", {bits::kDateToday}, [](CopyOptions& o) { o.reset_date = true; }},
        {"best fit", {bits::kBestFit}, [](CopyOptions& o) { o.fill = true; }},
        {"erase", {bits::kEraseDisks}, [](CopyOptions& o) { o.erase_target = true; }},
        {"erase later",
         {bits::kEraseLater},
         [](CopyOptions& o) { o.erase_target = o.erase_later_disks = true; }},
        {"append", {bits::kAppend}, [](CopyOptions& o) { o.append_mode = AppendMode::kAppend; }},
        {"split", {bits::kSplit}, [](CopyOptions& o) { o.split_mode = SplitMode::kWhenFull; }},
        {"more input", {bits::kMultiInput}, [](CopyOptions& o) { o.multi_disk_input = true; }},
        {"silent", {bits::kSilent}, [](CopyOptions& o) { o.sound = 'N'; }},
        {"zips", {bits::kInZips}, [](CopyOptions& o) { o.in_zips = true; }},
        {"replace", {bits::kReplace}, [](CopyOptions& o) { o.replace = true; }},
        {"save old",
         {bits::kReplace, bits::kSaveOld},
         [](CopyOptions& o) { o.replace = o.save_dups = true; }},
        {"dups only",
         {bits::kReplace, bits::kDupsOnly},
         [](CopyOptions& o) { o.replace = o.dups_only = true; }},
        {"deny all",
         {bits::kNoSharing},
         [](CopyOptions& o) { o.share_mode = SourceShare::kDenyAll; }},
        {"deny write",
         {bits::kShareRead},
         [](CopyOptions& o) { o.share_mode = SourceShare::kDenyWrite; }},
        {"deny none",
         {bits::kShareAll},
         [](CopyOptions& o) { o.share_mode = SourceShare::kDenyNone; }},
        {"ascending",
         {bits::kAscending},
         [](CopyOptions& o) {
             // Ascending and descending both turn fill on and differ only in fill_order.
             o.fill = true;
             o.fill_order = 'O';
         }},
        {"descending",
         {bits::kDescending},
         [](CopyOptions& o) {
             o.fill = true;
             o.fill_order = 'N';
         }},
    };
    for (const ToggleCase& c : cases) {
        // Each case starts from a fresh record, so no bit from an earlier row carries over.
        ProfileRecord r;
        for (ProfileBit b : c.on) r.set_bit(b, true);
        CopyOptions expected;
        c.expect(expected);
        const Applied a = apply(r);
        // A result of 0 means the profile was accepted; messages are printed on failure to show
        // why it was refused.
        EXPECT_EQ(a.result, 0) << c.name << ": " << a.messages;
        EXPECT_TRUE(a.options == expected) << c.name;
    }
    // Nothing on leaves the defaults.
    EXPECT_TRUE(apply(ProfileRecord{}).options == CopyOptions{});
}

TEST(ProfileOptions, SoundsOffInTheVariableComeBackOn) {
    CopyOptions silent;
    silent.sound = 'N';
    // Starting from silent options, a profile without the silent bit sets sound back to ' ', so
    // only the profile decides silence.
    EXPECT_EQ(apply(ProfileRecord{}, silent).options.sound, ' ');
}

TEST(ProfileOptions, PathsBecomeTheSpecifications) {
    ProfileRecord r;
    r.text(ProfileText::kFromPath) = "c:\\src\\*.txt";
    r.text(ProfileText::kToPath) = "D:\\";
    const Applied a = apply(r);
    // Specifications are upper-cased: "c:\\src\\*.txt" becomes "C:\\SRC\\*.TXT".
    EXPECT_EQ(a.specs.source_spec, "C:\\SRC\\*.TXT");
    EXPECT_EQ(a.specs.target_spec, "D:\\");
}

TEST(ProfileOptions, ValueFieldsGoThroughTheirReaders) {
    ProfileRecord r;
    r.text(ProfileText::kDrives) = "C D";
    r.text(ProfileText::kSize) = ">1000";
    r.text(ProfileText::kDateFrom) = "1/2/94";
    r.text(ProfileText::kDateTo) = "(3-4-95";
    r.text(ProfileText::kSourceFree) = "5000";
    r.text(ProfileText::kTargetFree) = "6000";
    const Applied a = apply(r);
    ASSERT_EQ(a.result, 0) << a.messages;
    const CopyOptions& o = a.options;
    // "C D" becomes "CD" with the space dropped, and naming drives also turns subdirs on.
    EXPECT_EQ(o.drive_list, "CD");
    EXPECT_TRUE(o.subdirs);
    EXPECT_TRUE(o.size_sel);
    EXPECT_EQ(o.size_kind, SizeKind::kGreater);
    EXPECT_EQ(o.size_value, 1000);
    std::uint16_t from = 0, to = 0;
    // Both '/' and '-' are read as date separators, and the two-digit years 94 and 95 are taken as
    // 1994 and 1995.
    pack_dos_date(1, 2, 1994, from);
    pack_dos_date(3, 4, 1995, to);
    // As two /D: switches: the second read takes slot 1.
    EXPECT_EQ(o.date_count, 2);
    EXPECT_EQ(o.dates[0], (DateSelection{DateKind::kBefore, to}));
    EXPECT_EQ(o.dates[1], (DateSelection{DateKind::kAfter, from}));
    EXPECT_TRUE(o.stop_source_free);
    EXPECT_EQ(o.stop_source_bytes, 5000);
    EXPECT_TRUE(o.stop_target_free);
    EXPECT_EQ(o.stop_target_bytes, 6000);

    ProfileRecord smaller;
    smaller.text(ProfileText::kSize) = "<20";
    EXPECT_EQ(apply(smaller).options.size_kind, SizeKind::kLess);
}

TEST(ProfileOptions, RefusedValuesAndCombinationsStopTheRun) {
    struct Case {
        const char* what;
        ProfileRecord profile;
        std::string message;
    };
    ProfileRecord bad_size;
    bad_size.text(ProfileText::kSize) = ">ABC";
    ProfileRecord bad_date;
    bad_date.text(ProfileText::kDateFrom) = "13-45-94";
    ProfileRecord bad_free;
    bad_free.text(ProfileText::kTargetFree) = "X";
    // A switch typed into a value is part of the value, never a switch.
    ProfileRecord smuggled;
    smuggled.text(ProfileText::kSize) = "5/X";
    // Each refused case must return nonzero and print exactly one message quoting the bad text.
    // The sync and zips case is refused by the final cross-check between switches, not by a value
    // reader.
    const Case cases[] = {
        {"size", bad_size, "Size entered ===>>ABC<=== is not valid.\n"},
        {"date", bad_date, "Date entered ===>D:)13-45-94<=== is not valid.\n"},
        {"free space", bad_free, "Size entered ===>X<=== is not valid.\n"},
        {"sync in zips", with_bits({bits::kSync, bits::kInZips}),
         "Cannot use the /DY switch with /IZ\n"},
    };
    for (const Case& c : cases) {
        const Applied a = apply(c.profile);
        EXPECT_NE(a.result, 0) << c.what;
        EXPECT_EQ(a.messages, c.message) << c.what;
    }
    const Applied s = apply(smuggled);
    // "5/X" is read as a size of 5, and the "/X" never acts as a switch, so copy_mode keeps its
    // default.
    EXPECT_EQ(s.options.copy_mode, CopyMode::kCopy);
    EXPECT_EQ(s.options.size_value, 5);
}

}  // namespace
}  // namespace zefra
