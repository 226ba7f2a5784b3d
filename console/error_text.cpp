/*
 * Maps a DOS error code to its standard text by a linear search of a code-to-text table, with
 * "Unknown error" for any code not listed.
 */
#include "console/error_text.h"

namespace zefra {

const char* dos_error_text(int code) {
    struct Text {
        int code;
        const char* text;
    };
    // The table is keyed rather than indexed, so codes may be skipped (14, 35 and 37, among
    // others, have no row). Any unlisted code, negative ones included, reaches the fallback, and
    // if a code were listed twice the first row would win.
    static constexpr Text kTexts[] = {
        {0, "No error"},
        {1, "Invalid function"},
        {2, "File not found"},
        {3, "Path not found"},
        {4, "Too many open files"},
        {5, "Access denied"},
        {6, "Invalid handle"},
        {7, "Memory control blocks destroyed"},
        {8, "Insufficient memory"},
        {9, "Invalid memory block address"},
        {10, "Invalid environment"},
        {11, "Invalid format"},
        {12, "Invalid access code"},
        {13, "Invalid data"},
        {15, "Invalid drive"},
        {16, "Attempt to remove the current directory"},
        {17, "Not same device"},
        {18, "No more files"},
        {19, "Disk write-protected"},
        {20, "Unknown unit"},
        {21, "Drive not ready"},
        {22, "Unknown command"},
        {23, "Data error (CRC)"},
        {24, "Bad request structure length"},
        {25, "Seek error"},
        {26, "Unknown media type"},
        {27, "Sector not found"},
        {28, "Printer out of paper"},
        {29, "Write fault"},
        {30, "Read fault"},
        {31, "General failure"},
        {32, "Sharing violation"},
        {33, "Lock violation"},
        {34, "Invalid disk change"},
        {36, "Sharing buffer overflow"},
        {39, "Insufficient disk space"},
        {50, "Network request not supported"},
        {80, "File exists"},
        {82, "Cannot make directory entry"},
        {83, "Fail on INT 24"},
        {87, "Invalid parameter"},
    };
    for (const Text& t : kTexts) {
        if (t.code == code) return t.text;
    }
    return "Unknown error";
}

}  // namespace zefra
