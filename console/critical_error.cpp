/*
 * Turns DOS error numbers into the words the critical-error handler shows, and runs its ignore,
 * retry or abort question. Plain tables hold the texts, read by index through row or
 * critical_code_text; describe_dos_error supplies class, action and locus for a bare code, and
 * critical_error_word and critical_ax pack a failing operation into the register values the
 * handler takes. critical_error_message chooses the extended-error report or the older error-word
 * report by DOS version. CriticalErrorHandler prints that report through its hooks, records the
 * last error, and asks until it gets Ignore, Retry or Abort.
 */
#include "console/critical_error.h"

#include <array>

#include "console/messages.h"

namespace zefra {
namespace {

// Indexed by the low byte of the error word, 0 to 15; critical_error_word maps DOS errors 19 to 34
// onto these rows in order, so row 2 answers DOS error 21.
constexpr std::array<std::string_view, 16> kCriticalCodes = {
    "Writing to write protected disk ",
    "Unknown device or unit",
    "Drive not ready",
    "Invalid command",
    "Data Error (CRC Failed)",
    "Bad request structure length",
    "Seek Error",
    "Unknown Media type",
    "Sector not found",
    "Printer out of paper",
    "Write Fault",
    "Read Fault",
    "General Failure",
    "(undefined)",
    "(undefined)",
    "Invalid Disk Change",
};

// Indexed by class number; the fallback class 13 of describe_dos_error lands on the last row.
constexpr std::array<std::string_view, 14> kClasses = {
    "not used",
    "Out of resource",
    "Temporary error",
    "Authorization",
    "Internal sys error",
    "Hardware failure",
    "DOS System Error",
    "Application error",
    "File/item not found",
    "item invalid format",
    "File/item interlock",
    "Media failure",
    "Already exists",
    "Unknown",
};

constexpr std::array<std::string_view, 8> kActions = {
    "not used",     "Retry",       "Pause/Retry", "Reenter Req.",
    "Stop /Reboot", "Reboot Now!", "Info only",   "User action",
};

constexpr std::array<std::string_view, 6> kLoci = {
    "Unknown", "Unknown", "Block device", "Network", "Serial Device", "RAM Error",
};

// Indexed directly by the extended error code: placeholder rows fill the gaps so that position
// equals code, and codes above 88 fall back to row 0 through row.
constexpr std::array<std::string_view, 89> kExtended = {
    "Unnown",                            // 0
    "Invalid function number",           // 1
    "File not found",                    // 2
    "Path not found",                    // 3
    "Too many open files",               // 4
    "Access denied",                     // 5
    "Invalid handle",                    // 6
    "Memory ctrl blocks bad",            // 7
    "Insufficient memory",               // 8
    "Invalid memory address",            // 9
    "Invalid arguement",                 // 10
    "Invalid format",                    // 11
    "Invalid access code",               // 12
    "Invalid data",                      // 13
    "Reserved",                          // 14
    "Invalid disk drive",                // 15
    "Can't to remov cur dir",            // 16
    "Not same device",                   // 17
    "No more files",                     // 18
    "Write to protected disk",           // 19
    "Unknown unit",                      // 20
    "Drive not ready",                   // 21
    "Invalid command",                   // 22
    "CRC data error",                    // 23
    "Bad len of req struct",             // 24
    "Seek error",                        // 25
    "Unknown media type",                // 26
    "Sector not found",                  // 27
    "Printer out of paper",              // 28
    "unknown",                           // 29
    "Read fault",                        // 30
    "General failure",                   // 31
    "Sharing violation",                 // 32
    "Lock violation",                    // 33
    "Invalid disk change",               // 34
    "FCB unavailable",                   // 35
    "Sharing buf exceeded",              // 36
    "Reserved",                          // 37
    "Reserved",                          // 38
    "Reserved",                          // 39
    "Reserved",                          // 40
    "Reserved",                          // 41
    "Reserved",                          // 42
    "Reserved",                          // 43
    "Reserved",                          // 44
    "Reserved",                          // 45
    "Reserved",                          // 46
    "Reserved",                          // 47
    "Reserved",                          // 48
    "Reserved",                          // 49
    "Network req not supported",         // 50
    "Remote computer not ready",         // 51
    "Duplicate name on network",         // 52
    "Network name not found",            // 53
    "Network busy",                      // 54
    "Device no longer exists on net",    // 55
    "Net BIOS cmd limit exceeded",       // 56
    "Error in network adapter",          // 57
    "Incorrect response from net",       // 58
    "Unexpected network error",          // 59
    "Incompatible remote adapter",       // 60
    "Print queue full",                  // 61
    "Queue not full",                    // 62
    "No room for print file",            // 63
    "Network name deleted",              // 64
    "Access denied",                     // 65
    "Bad network device type",           // 66
    "Network name not found",            // 67
    "Network name limit exceeded",       // 68
    "Net BIOS session limit exceeded",   // 69
    "Temporary pause",                   // 70
    "Network request not accepted",      // 71
    "Print or disk redirection paused",  // 72
    "Reserved",                          // 73
    "Reserved",                          // 74
    "Reserved",                          // 75
    "Reserved",                          // 76
    "Reserved",                          // 77
    "Reserved",                          // 78
    "Reserved",                          // 79
    "File already exists",               // 80
    "Reserved",                          // 81
    "Cannot make directory",             // 82
    "Failure on int 24",                 // 83
    "Out of structures",                 // 84
    "Already assigned",                  // 85
    "Invalid password",                  // 86
    "Invalid parameter",                 // 87
    "Network write fault",               // 88
};

// Bounds-checked lookup shared by the four function-59h tables: a negative or too-large value
// reads row 0 instead of indexing past the array, so row(kActions, 9) gives row 0.
template <std::size_t N>
std::string_view row(const std::array<std::string_view, N>& table, int value) {
    if (value < 0 || static_cast<std::size_t>(value) >= N) return table[0];
    return table[static_cast<std::size_t>(value)];
}

// Class, suggested action and locus as DOS reports them with its codes.
struct Described {
    // One error code's function-59h data, numbered as the tables above are indexed.
    int code, error_class, action, locus;
};
// Searched linearly by describe_dos_error; codes absent here take the fallback there.
constexpr Described kDescribed[] = {
    {2, 8, 3, 2},   {3, 8, 3, 2},   {4, 1, 4, 1},   {5, 3, 3, 2},   {15, 8, 3, 2},  {19, 11, 7, 2},
    {20, 4, 4, 2},  {21, 2, 7, 2},  {22, 4, 4, 2},  {23, 11, 1, 2}, {25, 11, 1, 2}, {26, 11, 7, 2},
    {27, 11, 1, 2}, {29, 11, 1, 2}, {30, 11, 1, 2}, {31, 5, 7, 2},  {32, 10, 2, 2}, {33, 10, 2, 2},
    {34, 11, 7, 2}, {80, 12, 3, 2}, {82, 1, 3, 2},
};

}  // namespace

// Unlike row, an out-of-range code reads "(undefined)" rather than row 0, whose text names a
// write-protected disk.
std::string_view critical_code_text(int code) {
    if (code < 0 || code >= static_cast<int>(kCriticalCodes.size())) return "(undefined)";
    return kCriticalCodes[static_cast<std::size_t>(code)];
}
std::string_view error_class_text(int error_class) {
    return row(kClasses, error_class);
}
std::string_view error_action_text(int action) {
    return row(kActions, action);
}
std::string_view error_locus_text(int locus) {
    return row(kLoci, locus);
}
std::string_view extended_error_text(int code) {
    return row(kExtended, code);
}

// A listed code gets its row; any other code gets class 13, action 7 and locus 2, which are the
// last class row, the last action row and the block-device locus. The code itself is passed
// through unchanged either way.
ExtendedError describe_dos_error(int code) {
    for (const Described& d : kDescribed)
        if (d.code == code) return {code, d.error_class, d.action, d.locus};
    return {code, 13, 7, 2};
}

// Example: DOS error 21 gives 2, which critical_code_text reads as "Drive not ready"; DOS error 5
// lies outside 19 to 34 and gives 12.
std::uint16_t critical_error_word(int dos_error) {
    if (dos_error >= 19 && dos_error <= 34) return static_cast<std::uint16_t>(dos_error - 19);
    return 12;  // general failure
}

// Only the drive's low byte is kept, so bits 8 and 15 stay free for the flags; drive 2 with write
// set gives 0x0102.
std::uint16_t critical_ax(int drive, bool write, bool not_disk) {
    std::uint16_t ax = static_cast<std::uint16_t>(drive & 0xFF);
    if (write) ax |= 0x0100;
    if (not_disk) ax |= 0x8000;
    return ax;
}

CriticalMessage critical_error_message(std::uint16_t error_word, std::uint16_t ax, int dos_version,
                                       const ExtendedError& extended) {
    // Low byte 0 maps to 'A', so an AX of 0x0102 names drive C.
    const char drive = static_cast<char>((ax & 0xFF) + 'A');
    const bool not_disk = (ax & 0x8000) != 0;
    CriticalMessage m;
    // From DOS 3.00 on, the extended code with its class, action and locus is reported and the
    // error word is unused. Below that, only the error word's low byte chooses the text, and shown
    // stays empty.
    if (dos_version >= 300) {
        const std::string text(extended_error_text(extended.code));
        m.shown = not_disk ? format_text("DOS Error (%d-%s)\n", extended.code, text.c_str())
                           : format_text("DOS Error on drive %c. (%d-%s)\n", drive, extended.code,
                                         text.c_str());
        const std::string cls(error_class_text(extended.error_class));
        const std::string act(error_action_text(extended.action));
        const std::string loc(error_locus_text(extended.locus));
        m.prepared =
            format_text("  Class(%d-%s)  Actn(%d-%s)  Loc(%d-%s)\n", extended.error_class,
                        cls.c_str(), extended.action, act.c_str(), extended.locus, loc.c_str());
    } else {
        // The whole error word is printed as a number, but only its low byte chooses the text.
        const std::string text(critical_code_text(error_word & 0xFF));
        m.prepared = not_disk
                         ? format_text("Non-Disk device error %d. (%s)\n", error_word, text.c_str())
                         : format_text("DOS I/O Error (%d) on Disk Drive %c:  (%s)\n", error_word,
                                       drive, text.c_str());
    }
    return m;
}

// Mode 1 counts only from zero, so the count stays at 0 or 1. Mode 2 lowers it but never clears
// hooked_, and any other mode does nothing.
void CriticalErrorHandler::set_critical_handler(int mode) {
    if (mode == 1 && install_count_ == 0) {
        hooked_ = true;
        ++install_count_;
    } else if (mode == 2 && install_count_ > 0) {
        --install_count_;
    }
}

CriticalChoice CriticalErrorHandler::critical_error_handler(std::uint16_t error_word,
                                                            std::uint16_t ax) {
    // Recorded before anything is shown, so last_ax, last_error_word and ran reflect this call
    // even when the user aborts.
    last_ax_ = ax;
    last_error_word_ = error_word;
    ran_ = true;
    // The hook is called only from DOS 3.00 on and only when it is set. Otherwise a zeroed
    // ExtendedError goes in, which on 3.00 or later shows as code 0 with the row-0 texts.
    const ExtendedError extended = hooks_.dos_version >= 300 && hooks_.extended_error
                                       ? hooks_.extended_error()
                                       : ExtendedError{};
    const CriticalMessage m = critical_error_message(error_word, ax, hooks_.dos_version, extended);
    if (!m.shown.empty()) hooks_.show_msg(m.shown);
    // prepared is shown again before every question, so the error stays visible after an Esc
    // clears the message window.
    for (;;) {
        hooks_.show_msg(m.prepared);
        const int answer =
            hooks_.ask_choice("IRA", "Do you wish to <I>gnore  <R>etry  <A>bort the action? ");
        // Answers are positions in "IRA": 0 is Ignore, 1 is Retry and 2 is Abort. Any other value,
        // such as the Esc answer, clears the window and asks again.
        if (answer == 0 || answer == 1) {
            hooks_.clear_message_window();
            return answer == 0 ? CriticalChoice::kIgnore : CriticalChoice::kRetry;
        }
        if (answer == 2) break;
        hooks_.clear_message_window();  // Esc: ask again
    }
    // Abort goes through restore_screen and write_console rather than the message window, because
    // the caller ends the program right after.
    hooks_.restore_screen();
    hooks_.write_console("Abort selection has terminated processing....\n");
    return CriticalChoice::kAbort;
}

}  // namespace zefra
