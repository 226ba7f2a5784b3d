/*
 * Turns layout strings into win_write calls and builds such strings for each field of the status
 * panel. put_layout reads the RRCC place, moves the window's position there, then cuts the rest at
 * each mode character into segments and writes each in the mode that led it. The number and text
 * helpers only join a prefix with a padded value and cap the length before handing it on.
 * StatusPanel methods pair fixed places and modes with these helpers, sometimes blanking a field
 * first and sometimes writing raw text through win_write so that its characters are not read as
 * modes.
 */
#include "screen/panel.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "console/format.h"

namespace zefra {
namespace {

// Limits of the working texts of the layout routines.
constexpr std::size_t kLayoutLimit = 199;
// Caps on the composed number and text strings, applied before put_layout's own cap of
// kLayoutLimit.
constexpr std::size_t kNumberLayoutLimit = 69;
constexpr std::size_t kTextLayoutLimit = 89;

constexpr int kKeepPlace = 99;

// Mode characters and the colour modes they select.
struct ModeChar {
    char c;
    int mode;
};
// Both brackets select mode 7; layout_mode searches this table in order.
constexpr ModeChar kModeChars[] = {{'+', 1}, {'%', 2}, {'!', 3}, {'|', 4},
                                   {'^', 5}, {'@', 6}, {'[', 7}, {']', 7}};

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// A number as wide as its field at most: one too wide is shown in K, M, G
// (steps of 1024) rather than losing its leading digits or running into
// the next field.
std::string fitted_number(std::int64_t value, std::size_t width, bool grouped) {
    // Grouped numbers go through format_thousands, plain ones through std::to_string.
    const auto shown = [grouped](std::int64_t v) {
        return grouped ? format_thousands(v) : std::to_string(v);
    };
    std::string text = shown(value);
    // Each step divides by 1024 and adds the next unit letter: 123456789 ungrouped in 8 columns is
    // 9 digits, so it becomes 120563 and "120563K", which fits. A value still too wide after E is
    // returned wider than the field.
    for (const char* unit = "KMGTPE"; text.size() > width && *unit != '\0'; ++unit) {
        value /= 1024;
        text = shown(value) + *unit;
    }
    // Padding on the left right-aligns the number, so "120563K" becomes " 120563K".
    if (text.size() < width) text.insert(0, blanks(width - text.size()));
    return text;
}

}  // namespace

int layout_mode(char c) {
    for (const ModeChar& m : kModeChars)
        if (m.c == c) return m.mode;
    return -1;
}

void put_layout(WindowManager& windows, int window, std::string_view text) {
    // Longer strings are cut to kLayoutLimit before anything is parsed.
    std::string buffer(text.substr(0, std::min(text.size(), kLayoutLimit)));
    int number = 0;
    // The place is the leading digits, up to five, stopping at the first non-digit: "1412%..."
    // gives 1412, row 14 and column 12. The text itself always starts at index 4.
    for (std::size_t i = 0; i < buffer.size() && i < 5; ++i) {
        if (buffer[i] < '0' || buffer[i] > '9') break;
        number = number * 10 + (buffer[i] - '0');
    }
    const WindowRecord& w = windows.record(window);
    int row = number / 100;
    int column = number % 100;
    // The kept row and column are taken from the record before set_position moves the window.
    if (row == kKeepPlace) row = w.row;
    if (column == kKeepPlace) column = w.column;
    windows.set_position(window, row, column);
    // One room for every segment, measured from where the string starts.
    const int room = std::max(w.inner_width - column, 0);

    // Text before the first mode character is drawn in mode 0.
    int mode = 0;
    bool modes_on = true;
    bool first = true;
    std::string segment;
    auto end_segment = [&] {
        // Only an empty segment before any mode character leaves the column alone; every later
        // segment, even an empty one, moves it on by its length plus one. In "0300+  Size:" the
        // leading '+' closes an empty first segment, and "  Size:" is drawn at column 0 in mode 1.
        if (!segment.empty() || !first) {
            if (static_cast<int>(segment.size()) > room)
                segment.resize(static_cast<std::size_t>(room));
            if (!segment.empty()) windows.win_write(window, row, column, mode, segment);
            column += static_cast<int>(segment.size()) + 1;
        }
        first = false;
        segment.clear();
    };
    for (std::size_t i = 4; i < buffer.size(); ++i) {
        const char c = buffer[i];
        // A NUL character ends the string early.
        if (c == '\0') break;
        if (c == '`') {
            // After a backquote, mode characters are kept as text.
            modes_on = false;
            segment += ' ';
            continue;
        }
        const int next = modes_on ? layout_mode(c) : -1;
        if (next < 0) {
            segment += c;
            continue;
        }
        end_segment();
        mode = next;
    }
    end_segment();
}

// The panel labels hold no empty string, so all 16 are drawn.
void put_layout_list(WindowManager& windows, int window, const std::vector<std::string>& list) {
    for (const std::string& text : list) {
        if (text.empty()) break;
        put_layout(windows, window, text);
    }
}

void put_layout_int(WindowManager& windows, int window, std::string_view prefix, int width,
                    std::int16_t value) {
    // The padding widens to width but never cuts: a value with more digits is shown in full.
    std::string digits = std::to_string(value);
    if (width > static_cast<int>(digits.size()))
        digits.insert(0, blanks(static_cast<std::size_t>(width) - digits.size()));
    std::string text = std::string(prefix) + digits;
    text.resize(std::min(text.size(), kNumberLayoutLimit));
    put_layout(windows, window, text);
}

void put_layout_long(WindowManager& windows, int window, std::string_view prefix, int width,
                     std::int64_t value) {
    // A width of 0 becomes 1 and 20 becomes 11.
    width = std::clamp(width, 1, 11);
    std::string text =
        std::string(prefix) + fitted_number(value, static_cast<std::size_t>(width), false);
    text.resize(std::min(text.size(), kNumberLayoutLimit));
    put_layout(windows, window, text);
}

void put_layout_text(WindowManager& windows, int window, std::string_view prefix,
                     std::string_view text) {
    std::string all = std::string(prefix) + std::string(text);
    // Mode characters inside the text still split it into segments.
    all.resize(std::min(all.size(), kTextLayoutLimit));
    put_layout(windows, window, all);
}

const std::vector<std::string>& panel_labels() {
    // One label per row 0..15 at column 0: '^' headings in mode 5, '+' labels in mode 1.
    static const std::vector<std::string> labels = {
        "0000^Source --                         ",
        "0100+  Path:",
        "0200+  File:",
        "0300+  Size:",
        "0400+  Date/Time:",
        "0500+  Attributes:",
        "0600+Total Fi/Ch:",
        "0700^Destination --                    ",
        "0800+  Path:",
        "0900+  File:",
        "1000+ ",
        "1100^Processed - Time==>               ",
        "1200+  Disks:",
        "1300+  Files:",
        "1400+  Characters:",
        "1500+  Freespace:",
    };
    return labels;
}

std::string elapsed_text(std::uint16_t seconds) {
    char text[16];
    // 3725 seconds gives "62:05"; the largest value, 65535, gives "1092:15", which fits the
    // buffer.
    std::snprintf(text, sizeof text, "%2u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
    return text;
}

std::string attribute_text(std::uint8_t attr) {
    // The DOS attribute bits; 0x21 gives "R--A", and other bits are ignored.
    std::string text = "----";
    if (attr & 0x01) text[0] = 'R';
    if (attr & 0x02) text[1] = 'H';
    if (attr & 0x04) text[2] = 'S';
    if (attr & 0x20) text[3] = 'A';
    return text;
}

void StatusPanel::labels() {
    put_layout_list(windows_, kPanelWindow, panel_labels());
}

void StatusPanel::test_banner() {
    put_layout(windows_, kPanelWindow, "0013@***** TEST *****");
}

void StatusPanel::source_label(std::string_view label) {
    // Written through win_write rather than a layout string, so characters of the label are never
    // taken as modes.
    windows_.win_write(kPanelWindow, 0, 16, 5, "Label:");
    windows_.win_write(kPanelWindow, 0, 22, 5, label);
}

void StatusPanel::target_label(std::string_view label) {
    windows_.win_write(kPanelWindow, 7, 16, 5, "Label:");
    windows_.win_write(kPanelWindow, 7, 22, 5, label);
}

void StatusPanel::source_path(std::string_view path) {
    // The 25 blanks first wipe the tail of a longer earlier path; the path then goes through
    // layout parsing.
    put_layout(windows_, kPanelWindow, "0109%" + blanks(25));
    put_layout_text(windows_, kPanelWindow, "0109%", path);
}

void StatusPanel::source_file(std::string_view name) {
    put_layout(windows_, kPanelWindow, "0209%" + blanks(16));
    // The name is written raw, after 16 blanks have cleared the field.
    windows_.win_write(kPanelWindow, 2, 9, 2, name);
}

void StatusPanel::blank_source_file(int count) {
    windows_.win_write_blanks(kPanelWindow, 2, 9, count, 2);
}

void StatusPanel::file_size(std::int64_t size) {
    put_layout_long(windows_, kPanelWindow, "0309%", 8, size);
}

void StatusPanel::file_progress(std::int64_t copied) {
    // The progress shares row 3 with the size, at column 19, both 8 wide.
    put_layout_long(windows_, kPanelWindow, "0319%", 8, copied);
}

void StatusPanel::clear_file_progress() {
    // The blanks are drawn in mode 1.
    put_layout(windows_, kPanelWindow, "0319+" + blanks(8));
}

void StatusPanel::file_date_time(std::uint16_t date, std::uint16_t time) {
    std::string date_text, time_text;
    format_dos_date_time(date, time, date_text, time_text);
    put_layout_text(windows_, kPanelWindow, "0414%", date_text);
    // The time follows " / " at column 21, after the date at column 14.
    put_layout_text(windows_, kPanelWindow, "0421% / ", time_text);
}

void StatusPanel::attributes(std::uint8_t attr) {
    put_layout_text(windows_, kPanelWindow, "0514%", attribute_text(attr));
}

void StatusPanel::found_totals(std::int64_t files, std::int64_t chars) {
    // Files in 6 columns from column 12, characters in 10 columns from column 23.
    put_layout_long(windows_, kPanelWindow, "0612%", 6, files);
    put_layout_long(windows_, kPanelWindow, "0623%", 10, chars);
}

void StatusPanel::target_path(std::string_view path) {
    put_layout(windows_, kPanelWindow, "0809%" + blanks(25));
    put_layout_text(windows_, kPanelWindow, "0809%", path);
}

void StatusPanel::target_file(std::string_view name) {
    put_layout(windows_, kPanelWindow, "0909%" + blanks(16));
    windows_.win_write(kPanelWindow, 9, 9, 2, name);
}

void StatusPanel::elapsed(std::uint16_t seconds) {
    // Mode 5, matching the heading that shares row 11.
    put_layout_text(windows_, kPanelWindow, "1124^", elapsed_text(seconds));
}

void StatusPanel::disks(int count) {
    put_layout_int(windows_, kPanelWindow, "1223%", 3, static_cast<std::int16_t>(count));
}

void StatusPanel::files_done(std::int64_t files) {
    put_layout_long(windows_, kPanelWindow, "1320%", 6, files);
}

namespace {
std::string grouped_layout(const char* prefix, std::int64_t value) {
    char text[80];
    // Prefix, '%', the number right-aligned in 14 columns, then ten blanks over any longer earlier
    // text: "1412" puts it at row 14, column 12.
    std::snprintf(text, sizeof text, "%s%%%14s          ", prefix,
                  fitted_number(value, 14, true).c_str());
    return text;
}
}  // namespace

void StatusPanel::chars_done(std::int64_t chars) {
    put_layout(windows_, kPanelWindow, grouped_layout("1412", chars));
}

void StatusPanel::free_space(std::int64_t bytes) {
    // The plain value goes at column 16, the grouped one from column 12.
    put_layout_long(windows_, kPanelWindow, "1516%", 10, bytes);
}

void StatusPanel::free_space_grouped(std::int64_t bytes) {
    put_layout(windows_, kPanelWindow, grouped_layout("1512", bytes));
}

}  // namespace zefra
