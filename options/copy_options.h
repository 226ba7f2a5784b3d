// CopyOptions: the one record of run options. The switch parser and the
// option menus fill it; every other module only reads it, except for the few
// fields marked as run state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zefra {

// Comparison kinds of date and time selections.
enum class DateKind { kBefore, kOn, kAfter };
// Comparison kinds of the size selection.
enum class SizeKind { kLess, kGreater, kEqual };

// One /D: or /LD: value.
struct DateSelection {
    DateKind kind = DateKind::kAfter;
    std::uint16_t date = 0;  // DOS packed date
    bool operator==(const DateSelection&) const = default;
};

// What becomes of a source once it is copied (/C, /X and /ME, /PX).
enum class CopyMode { kMove = 0, kCopy = 1, kAskToDelete = 2 };
// Where a source directory's files go below the target (/DC, /DL, /DS).
enum class DirCopyMode { kNone = 0, kWholePath = 1, kLastNode = 2, kSubtree = 3 };
// When a file is split across disks (/SP, /SP:n, /SPL:n).
enum class SplitMode { kNone = 0, kWhenFull = 1, kAtOffset = 2, kAtLine = 3 };
// The question before each file (/P; /NP, which start-up turns into kOff).
enum class PauseMode { kOff = 0, kEachFile = 1, kNever = 2 };
// Keys typed while the run works (/KD echoes them, /IK ignores them).
enum class KeyMode { kNormal = 0, kEcho = 1, kIgnore = 2 };
// How the run shows itself: the full-screen windows (/W) or plain lines (/NW,
// /BA, /CD:); start-up decides what is still undecided.
enum class DisplayMode { kUndecided = -1, kPlain = 0, kWindows = 1 };
// How a copy meets an existing target (/AP appends; /AZ appends and drops the
// Ctrl-Z that ended the old text).
enum class AppendMode { kOff = 0, kAppend = 1, kAppendDropCtrlZ = 2 };
// How a source is opened for sharing: /SHN shares nothing, /SHR reading,
// /SHA everything; plain DOS compatibility mode without them.
enum class SourceShare { kPlain, kDenyAll, kDenyWrite, kDenyNone };
// /IFP: copies a file only if one of its name is in the path given, /IFA:
// only if none is (or, under /U, an older one).
enum class IfMode { kOff, kOnlyIfPresent, kOnlyIfAbsent };

struct CopyOptions {
    // --- Action and target handling ---
    CopyMode copy_mode = CopyMode::kCopy;
    bool update = false;     // /U, /ME: new files and files newer than the target
    bool merge = false;      // /ME: update, move, delete sources not moved
    bool new_only = false;   // /N: only files absent on the target
    bool replace = false;    // /R: replace any existing target (per-file default)
    bool dups_only = false;  // /E: only files present on the target
    bool save_dups = false;  // /SA: keep the old target as *.?nn
    // /AP, /AZ (per-file default)
    AppendMode append_mode = AppendMode::kOff;
    bool assume_dir = false;         // /AD: ambiguous target is a directory
    bool assume_file = false;        // /AF: ambiguous target is a file name
    bool date_differs = false;       // /DD: copy when date or time differ
    bool sync = false;               // /DY: delete target files missing in the source
    bool reset_archive = false;      // /B: clear the source's archive bit
    bool reset_date = false;         // /RD: stamp copies with today's date and time
    bool reset_target_attr = false;  // /RT
    bool read_only = false;          // /RO: keep read-only, overwrite read-only targets
    SourceShare share_mode = SourceShare::kPlain;
    bool verify = false;        // /V switched DOS verify on
    bool descriptions = false;  // /4: keep DESCRIPT.ION entries
    long quit_after = 0;        // /QA:n, 0 = no limit

    // --- Selection ---
    bool archive_only = false;   // /A
    bool skip_archived = false;  // /NA
    bool sys_hidden = false;     // /SF
    bool subdirs = false;        // /S, /DR:, /DS
    int date_count = 0;          // /D: values read (0..2 significant)
    bool date_or = false;        // /DO
    DateSelection dates[2];      // slot 1 = dates[0], slot 2 = dates[1]
    int access_count = 0;        // /LD: values read
    bool access_or = false;      // /LDO
    DateSelection access_dates[2];
    bool time_sel = false;  // /T: given
    DateKind time_kind = DateKind::kAfter;
    std::uint16_t time_value = 0;  // DOS packed time, seconds 0
    bool size_sel = false;         // /SZ: given
    SizeKind size_kind = SizeKind::kLess;
    std::int64_t size_value = 0;
    std::string access_program;  // /LP:, optionally led by '-', at most 9 characters
    std::string first_file;      // /F:
    bool first_file_given = false;
    std::string last_file;  // /L:
    bool last_file_given = false;
    std::string if_path;  // /IFA:, /IFP:
    IfMode if_mode = IfMode::kOff;
    std::vector<std::string> omit_list;  // /O: patterns
    bool pattern_scan = false;           // the scan reads every file (also set by the run driver)
    bool omit_on = false;
    bool exclude_on = false;  // /EX
    std::string exclude_file = "QEXCLUDE.TXT";
    bool in_zips = false;    // /IZ
    std::string drive_list;  // /DR:letters (run state: filled with all hard disks for /DR /S)
    bool drive_list_given = false;
    int not_all_drives = 1;         // /DR without letters = 0
    bool multi_disk_input = false;  // /MU

    // --- Directory structure, disks and splitting ---
    DirCopyMode dir_copy_mode = DirCopyMode::kNone;
    bool copy_empty_dirs = false;             // /DCA
    bool erase_target = false;                // /D-
    bool erase_later_disks = false;           // /D2
    bool format_all = false;                  // /FA
    bool format_low = false;                  // /FL
    bool format_off = false;                  // /FO
    bool quick_format = false;                // /FQ
    bool fill = false;                        // /FI, /SN, /SO
    char fill_order = 'Z';                    // 'Z' best fit, 'N' newest first, 'O' oldest first
    SplitMode split_mode = SplitMode::kNone;  // per-file default
    std::int64_t split_at = 0;
    bool no_split_input = false;    // /SPN
    bool stop_source_free = false;  // /SS:n
    std::int64_t stop_source_bytes = 0;
    bool stop_target_free = false;  // /ST:n
    std::int64_t stop_target_bytes = 0;
    bool mount_more = false;   // /MO
    bool wait_disks = false;   // /WT
    std::string volume_label;  // /VL:, at most 12 characters

    // --- Screen, interaction, logging and commands ---
    bool test = false;                  // /T, /TF
    bool test_then_ask = false;         // /TF
    bool test_override = false;         // /TO
    PauseMode pause = PauseMode::kOff;  // /P unless /NP; start-up turns kNever into kOff
    bool more = false;                  // /M
    bool why = false;                   // /WH
    // /W, /NW, /BA, /CD:
    DisplayMode display_mode = DisplayMode::kUndecided;
    bool batch = false;        // /BA
    bool black_white = false;  // /BW
    int color_set = 0;         // /C2 = 2, /C3 = 3
    bool end_quick = false;    // /EQ
    char sound = ' ';          // ' ' may sound, 'N' silent (/NS)
    bool short_lines = false;  // /NN
    KeyMode key_mode = KeyMode::kNormal;
    bool log_given = false;   // /LG
    bool log_active = false;  // log lines are written (off during a test pass)
    bool zip_debug = false;   // /DZ
    bool command_on = false;  // /CD:
    std::string command_text;
    bool command_file_on = false;  // /CF:
    std::string command_file;

    bool operator==(const CopyOptions&) const = default;
};

}  // namespace zefra
