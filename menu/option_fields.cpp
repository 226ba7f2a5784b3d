/*
 * Holds the three option screens' field tables and label lists as static data and answers lookups
 * on them by screen or by field number. Field numbers encode their screen (0 to 21 on screen 1,
 * the 200s on screen 2, the 300s on screen 3), so screen_of_field picks the table and
 * find_option_field scans only that one. wrap_field keeps a moved field number inside its screen's
 * range. toggle_on and set_toggle read and write a toggle's bit in a ProfileRecord, applying the
 * field's inversion, its turns_off list and its extra effect.
 */
#include "menu/option_fields.h"

#include <array>

namespace zefra {
namespace {

using K = FieldKind;
using T = ProfileText;
using E = ToggleEffect;

// clang-format off
const std::vector<OptionField> kScreen1 = {
    {0, 2, 21, 8, K::kText, T::kName, {}, false, " Name of a new profile, <Space> for none, or 1-4 & <Enter> for existing one.  ", 18, 1, kMovePrevious, kMoveNext, {}, E::kNone},
    {1, 4, 21, 55, K::kText, T::kFromPath, {}, false, "  Enter where to copy file(s) from.     I.E.  *.*, \\DIR\\*.* or C:\\*.*  ", 0, 2, kMovePrevious, kMoveNext, {}, E::kNone},
    {2, 5, 21, 9, K::kText, T::kDrives, {}, false, "  Specify additional drives to be processed by entering their letters here.  ", 1, 3, kMovePrevious, kMoveNext, {}, E::kNone},
    {3, 7, 21, 55, K::kText, T::kToPath, {}, false, "  Enter where to copy file(s) to.    I.E.  C:\\   or  C:\\DIRNAME  ", 2, 4, kMovePrevious, kMoveNext, {}, E::kNone},
    {4, 11, 26, 4, K::kToggle, T::kName, {1, 0}, true, "  COPY copies file to a new location.  The original file is not changed.  ", 3, 8, kMoveBeep, kMoveNext, {}, E::kNone},
    {5, 11, 36, 4, K::kToggle, T::kName, {1, 0}, false, "  MOVE files to a new location and deletes them from their current location.  ", 3, 8, kMovePrevious, kMoveNext, {}, E::kNone},
    {6, 11, 46, 4, K::kToggle, T::kName, {1, 1}, false, "  Simulate processing first to verify actions, then ask before MOVE/COPY", 3, 8, kMovePrevious, kMoveNext, {}, E::kNone},
    {7, 11, 56, 13, K::kToggle, T::kName, {1, 3}, false, "  Is DOS to verify each disk write?  Will double processing time.", 3, 8, kMovePrevious, kMoveBeep, {}, E::kNone},
    {8, 13, 26, 16, K::kToggle, T::kName, {1, 4}, false, "  Search all directories on disk for matching files.", 4, 10, kMoveBeep, kMoveNext, {9}, E::kNone},
    {9, 13, 46, 32, K::kToggle, T::kName, {1, 5}, false, "  Search any subordinate directories for matching files.", 4, 10, kMovePrevious, kMoveBeep, {8}, E::kNone},
    {10, 15, 26, 10, K::kToggle, T::kName, {1, 6}, false, "  Create any directory name, where files are copied from, on the target disk.", 8, 13, kMoveBeep, kMoveNext, {11, 12}, E::kNone},
    {11, 15, 41, 10, K::kToggle, T::kName, {1, 7}, false, "  Create every scanned directory on target disk, even if no file is copied.", 8, 13, kMovePrevious, kMoveNext, {10, 12}, E::kNone},
    {12, 15, 56, 20, K::kToggle, T::kName, {2, 0}, false, "  Create new directories by appending last node to target directory name.", 8, 13, kMovePrevious, kMoveNext, {10, 11}, E::kNone},
    {13, 16, 26, 5, K::kToggle, T::kName, {2, 1}, false, "  Merge 'From' to 'To' directory by moving and replacing files. ", 10, 15, kMovePrevious, kMoveNext, {14}, E::kSetsMove},
    {14, 16, 41, 9, K::kToggle, T::kName, {2, 2}, false, " Sync. 'To' disk/dir by updating w/source and deleting files not in 'To' dir. ", 10, 15, kMovePrevious, kMoveBeep, {13}, E::kNone},
    {15, 18, 26, 23, K::kToggle, T::kName, {3, 1}, false, " Select files that do not exist on target and replace older duplicate files. ", 13, 17, kMoveBeep, kMoveNext, {16}, E::kNone},
    {16, 18, 56, 14, K::kToggle, T::kName, {3, 0}, false, "  Select only files that do not already exist on target location.  ", 13, 17, kMovePrevious, kMoveNext, {15}, E::kNone},
    {17, 19, 26, 23, K::kToggle, T::kName, {3, 2}, false, "  Stop and ask for OK to process each file by name.", 15, 18, kMovePrevious, kMoveNext, {}, E::kNone},
    {18, 20, 26, 17, K::kToggle, T::kName, {2, 3}, false, "  Select files DOS has marked as changed since last backup.  ", 17, 0, kMovePrevious, kMoveNext, {}, E::kNone},
    {19, 20, 47, 8, K::kToggle, T::kName, {2, 5}, false, "  Include files that DOS has marked for reading only.  ", 17, 0, kMovePrevious, kMoveNext, {}, E::kNone},
    {20, 20, 59, 6, K::kToggle, T::kName, {2, 6}, false, "  Include files that DOS has marked as HIDDEN.  ", 17, 0, kMovePrevious, kMoveNext, {}, E::kNone},
    {21, 20, 69, 6, K::kToggle, T::kName, {2, 7}, false, "  Include files that DOS has marked as SYSTEM files.  ", 17, 0, kMovePrevious, kMoveBeep, {}, E::kNone},
};

// Screen 2 is a single column of toggles: Up and Down step through 200 to 211 and wrap from 211
// back to 200, and Left and Right beep everywhere except between 205 and 206, which share row 11
// and turn each other off.
const std::vector<OptionField> kScreen2 = {
    {200, 1, 3, 45, K::kToggle, T::kName, {3, 3}, false, "  First create text file 'ZEFRA.EXC' with filename/patterns to be excluded  ", 211, 201, kMoveBeep, kMoveBeep, {}, E::kNone},
    {201, 3, 3, 24, K::kToggle, T::kName, {3, 7}, false, "  Use to see each filename not copied and the reason why it was bypassed.  ", 200, 202, kMoveBeep, kMoveBeep, {}, E::kNone},
    {202, 5, 3, 41, K::kToggle, T::kName, {4, 0}, false, "  After COPY, set file directory entry to show it has changed since backup  ", 201, 203, kMoveBeep, kMoveBeep, {}, E::kNone},
    {203, 7, 3, 37, K::kToggle, T::kName, {4, 1}, false, "  After COPY, set file directory entry's date to today's date.  ", 202, 204, kMoveBeep, kMoveBeep, {}, E::kNone},
    {204, 9, 3, 43, K::kToggle, T::kName, {4, 5}, false, "  Copy files in any sequence to fill multiple disks to maximum capacity.  ", 203, 205, kMoveBeep, kMoveBeep, {}, E::kNone},
    {205, 11, 3, 31, K::kToggle, T::kName, {4, 2}, false, "  Delete all files on each output diskette before starting copy to them.  ", 204, 207, kMoveBeep, kMoveNext, {206}, E::kNone},
    {206, 11, 41, 35, K::kToggle, T::kName, {4, 3}, false, " Add files to 1st output diskette.  Erase other disks before copying to them. ", 204, 207, kMovePrevious, kMoveBeep, {205}, E::kNone},
    {207, 13, 3, 47, K::kToggle, T::kName, {4, 4}, false, "  Use to combine one or more files into a single output file.  ", 205, 208, kMoveBeep, kMoveBeep, {}, E::kNone},
    {208, 15, 3, 44, K::kToggle, T::kName, {5, 1}, false, " To make max use of output disks or to allow copy of files larger than disks. ", 207, 209, kMoveBeep, kMoveBeep, {}, E::kNone},
    {209, 17, 3, 32, K::kToggle, T::kName, {5, 2}, false, "  Ask for more output diskettes if first one becomes full.  ", 208, 210, kMoveBeep, kMoveBeep, {}, E::kNone},
    {210, 19, 3, 32, K::kToggle, T::kName, {5, 3}, false, "  Make ZEFRA run in silent mode.  ", 209, 211, kMoveBeep, kMoveBeep, {}, E::kNone},
    {211, 21, 3, 23, K::kToggle, T::kName, {5, 6}, false, "  Find and process files inside of .ZIP files  ", 210, 200, kMoveBeep, kMoveBeep, {}, E::kNone},
};

// On screen 3 the date fields form two from/to pairs whose tab and shift_tab cross the pair: Tab
// from 301 goes to 302, Shift-Tab from 302 back to 301, and the same for 303 and 304. REPLACE
// (307) clears SAVE OLD COPY and ONLY DUPLICATES when turned off, 308 and 309 set REPLACE when
// turned on, and 310 to 312 and 313 to 314 are exclusive groups through their turns_off lists.
const std::vector<OptionField> kScreen3 = {
    {300, 1, 29, 9, K::kText, T::kSize, {}, false, "  Process files that are larger (>) or smaller (<) than nnnn  ", 313, 301, kMovePrevious, kMoveNext, {}, E::kNone},
    {301, 3, 33, 8, K::kText, T::kDateFrom, {}, false, "  Process files creater or modified after this date.  ", 300, 303, kMovePrevious, kMoveNext, {}, E::kNone, 302, -1},
    {302, 3, 51, 8, K::kText, T::kDateTo, {}, false, "  Process files creater or modified before this date.  ", 300, 303, kMovePrevious, kMoveNext, {}, E::kNone, -1, 301},
    {303, 4, 33, 8, K::kText, T::kAccessFrom, {}, false, "  Process files creater or modified after this date.  ", 301, 304, kMovePrevious, kMoveNext, {}, E::kNone, 304, -1},
    {304, 4, 51, 8, K::kText, T::kAccessTo, {}, false, "  Process files creater or modified before this date.  ", 302, 305, kMovePrevious, kMoveNext, {}, E::kNone, -1, 303},
    {305, 6, 39, 9, K::kText, T::kSourceFree, {}, false, "  Stop processing when source drive has this much free space.  ", 303, 306, kMovePrevious, kMoveNext, {}, E::kNone},
    {306, 7, 39, 9, K::kText, T::kTargetFree, {}, false, "  Stop processing when target drive has less than this much free space.  ", 305, 307, kMovePrevious, kMoveNext, {}, E::kNone},
    {307, 11, 25, 7, K::kToggle, T::kName, {3, 4}, false, "  Replace any duplicate file with file from the source location.  ", 306, 310, kMoveBeep, kMoveNext, {}, E::kOffClears},
    {308, 11, 37, 13, K::kToggle, T::kName, {3, 6}, false, " Duplicate files in target directory are to be renamed and saved before copy. ", 306, 310, kMovePrevious, kMoveNext, {}, E::kSetsReplace},
    {309, 11, 55, 15, K::kToggle, T::kName, {3, 5}, false, "  Copy only those filenames that already exist on target location.  ", 306, 310, kMovePrevious, kMoveBeep, {}, E::kSetsReplace},
    {310, 13, 14, 15, K::kToggle, T::kName, {4, 6}, false, "  Do not allow copy of file being used by another program.  ", 307, 313, kMoveBeep, kMoveNext, {311, 312}, E::kNone},
    {311, 13, 32, 20, K::kToggle, T::kName, {4, 7}, false, "  Allow files being read by other programs to be copied.  ", 307, 313, kMovePrevious, kMoveNext, {310, 312}, E::kNone},
    {312, 13, 55, 15, K::kToggle, T::kName, {5, 0}, false, "  Allow copy of any files being read or written by other programs.  ", 307, 313, kMovePrevious, kMoveBeep, {310, 311}, E::kNone},
    {313, 15, 39, 9, K::kToggle, T::kName, {5, 4}, false, "  Copy files in ascending date sequence (oldest first).  ", 310, 314, kMoveBeep, kMoveNext, {314}, E::kNone},
    {314, 15, 53, 10, K::kToggle, T::kName, {5, 5}, false, "  Copy files in descending date sequence (newest first).  ", 310, 300, kMovePrevious, kMoveBeep, {313}, E::kNone},
};
// clang-format on

const std::vector<OptionField>& fields_of(int screen) {
    // Any screen number other than 2 or 3, including 0 and out-of-range values, falls back to the
    // screen 1 table.
    switch (screen) {
        case 2:
            return kScreen2;
        case 3:
            return kScreen3;
        default:
            return kScreen1;
    }
}

}  // namespace

// The tables are namespace-scope statics, so the returned span stays valid for the whole run.
std::span<const OptionField> screen_fields(int screen) {
    return fields_of(screen);
}

// Only the table of the number's screen is scanned, so a number in a gap such as 22 or 250 is
// looked up on screen 1 or 2 and comes back as nullptr; negative numbers land on screen 1 and are
// not found either.
const OptionField* find_option_field(int number) {
    for (const OptionField& field : fields_of(screen_of_field(number)))
        if (field.number == number) return &field;
    return nullptr;
}

// Screen 1 starts at 0 and every other screen at a multiple of 100: 2 gives 200 and 3 gives 300.
int first_field(int screen) {
    return screen == 1 ? 0 : screen * 100;
}

// Anything below 200, negatives included, counts as screen 1; there is no upper bound, so 999 maps
// to screen 3.
int screen_of_field(int number) {
    return number >= 300 ? 3 : number >= 200 ? 2 : 1;
}

// Screen must be 1 to 3, since it indexes kRanges directly; a number inside the range passes
// through unchanged and one above the last field wraps to the first.
int wrap_field(int screen, int number) {
    // Below the first field goes to the first field of the last row.
    struct Range {
        int first, last, below;
    };
    // Each below value is the leftmost field on its screen's bottom row: 18 on row 20 of screen 1,
    // 211 on screen 2, and 313 on row 15 of screen 3. For example, -1 on screen 1 returns 18 and
    // 315 on screen 3 returns 300.
    constexpr Range kRanges[] = {{0, 21, 18}, {200, 211, 211}, {300, 314, 313}};
    const Range& r = kRanges[screen - 1];
    if (number < r.first) return r.below;
    if (number > r.last) return r.first;
    return number;
}

// The three lists are built once, on the first call, and shared afterwards; the screen 1 rule line
// is 79 dashes appended to its prefix.
const std::vector<std::string>& screen_labels(int screen) {
    static const std::array<std::vector<std::string>, 3> labels = {{
        {
            "0023 Press <F1> for ZEFRA HELP",
            "0103%Enter optional copy profile name for preset profile options or press 1-4",
            "0203!Copy Profile|===>%________   1-          2-          3-          4-",
            "0403!From Path   |===>",
            "0503!     Drives |===>           (Use only for more than one drive - list all)",
            "0703!To Path     |===>",
            "0901%" + std::string(79, '-'),
            "1103!Process Options?     | COPY      MOVE      TEST      VERIFY WRITES",
            "1303!Multiple Directories?| SCAN ENTIRE DISK    SCAN ALL SUBORDINATE DIRECTORIES",
            "1503!Directory Actions?   | CREATE NEW     CREATE ALL     CREATE/ADD LAST NODE",
            "1603!                     | MERGE          SCHRONIZE",
            "1803!File Filtering?      | NEW & MORE RECENT FILES       ONLY NEW FILES",
            "1903!                     | PAUSE/ASK FOR EACH FILE",
            "2003!                     | MARKED FOR BACKUP    READONLY    HIDDEN    SYSTEM",
        },
        {
            "0103%EXCLUDE FILES NAMED IN ZEFRA.EXC EXCLUDE FILE",
            "0303%LIST FILES NOT PROCESSED",
            "0503%SET DOS FILE CHANGED INDICATOR AFTER COPY",
            "0703%SET DOS FILE DATE TO TODAY AFTER COPY",
            "0903%FILL OUTPUT DISKS EFFICIENTLY WITH BEST FIT",
            "1103%ERASE OUTPUT DISKS BEFORE USING       ERASE OUTPUT DISKS ON ALL BUT FIRST",
            "1303%APPEND COPIED FILES TOGETHER IN ONE OUTPUT FILE",
            "1503%FILES MAY BE DIVIDED INTO PARTS ACROSS DISKS",
            "1703%ASK FOR MULTIPLE INPUT DISKETTES",
            "1903%DISABLE SOUNDS DURING PROCESSING",
            "2103%COPY FILES INSIDE .ZIPS",
        },
        {
            "0103%Select files by size ===>              (Specify >nnnnn  or <nnnnnnn)",
            "0303%Select by date     from date:          to date:",
            "0403% files last accessed -  date:          to date:",
            "0603%Stop when Source drives freespace >",
            "0703%Stop when Target drives freespace <",
            "1103%Duplicate Files:      REPLACE     SAVE OLD COPY     ONLY DUPLICATES",
            "1303%Networks:  NO FILE SHARING   COPY FILE BEING READ   COPY ALL IN USE",
            "1503%Process files in date sequence:     ASCENDING     DESCENDING",
        },
    }};
    // Screen must be 1 to 3, since it becomes a zero-based index into the array.
    return labels[static_cast<std::size_t>(screen - 1)];
}

// A toggle shows as on when its bit differs from inverted. COPY (field 4) and MOVE (field 5) share
// bit {1, 0} and only COPY is inverted, so with the bit at 0 COPY shows on and MOVE off, and with
// it at 1 the reverse; the two stay exclusive without a turns_off list.
bool toggle_on(const ProfileRecord& profile, const OptionField& field) {
    return profile.bit(field.bit) != field.inverted;
}

// The field's own bit is written first as on != inverted, so turning COPY on writes 0 and turns
// MOVE off, and turning COPY off writes 1 and turns MOVE on.
void set_toggle(ProfileRecord& profile, const OptionField& field, bool on) {
    profile.set_bit(field.bit, on != field.inverted);
    if (on) {
        // Each field in turns_off has its raw bit cleared; for example, turning on SCAN ENTIRE
        // DISK (8) clears the bit of field 9, and numbers with no field are skipped.
        for (int other : field.turns_off) {
            if (const OptionField* f = find_option_field(other)) profile.set_bit(f->bit, false);
        }
        // These extra bits are only set when the toggle goes on; turning MERGE or SAVE OLD COPY
        // off leaves the move or replace bit as it was.
        if (field.effect == E::kSetsMove) profile.set_bit(profile_bits::kMove, true);
        if (field.effect == E::kSetsReplace) profile.set_bit(profile_bits::kReplace, true);
    } else if (field.effect == E::kOffClears) {
        profile.set_bit(profile_bits::kSaveOld, false);
        profile.set_bit(profile_bits::kDupsOnly, false);
    }
}

}  // namespace zefra
