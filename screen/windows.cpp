/*
 * Keeps 15 window records and draws them on the shared video buffer. A window must be reset before
 * qw_def defines it; the first qw_def resets the whole table if nothing was reset yet. win_write
 * splits text at line ends and passes each piece to write_piece, which tracks the next position,
 * scrolls at the bottom and cuts at a blank near the right edge. Hide, show and close swap the
 * window's area with copies of the screen.
 */
#include "screen/windows.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>

namespace zefra {
namespace {

// Slots in record order: border, normal, mode 2, 3, 4, 5, 6, mode 8, mode 7.
constexpr std::array<std::uint8_t, 9> kColourSet = {0x1F, 0x13, 0x1B, 0x1E, 0x1F,
                                                    0x70, 0x4E, 0x30, 0x4F};
constexpr std::array<std::uint8_t, 9> kMonoSet = {0x0F, 0x07, 0x0F, 0x07, 0x0F,
                                                  0x70, 0x70, 0x70, 0x70};

// Overlays: border, normal, mode 2, 3, 4, 5, 6, 7 (mode 8 is kept).
constexpr std::array<std::uint8_t, 8> kSetC2 = {0x0F, 0x03, 0x0B, 0x0E, 0x0F, 0x30, 0x70, 0x0F};
constexpr std::array<std::uint8_t, 8> kSetC3 = {0x74, 0x7F, 0x7E, 0x74, 0x72, 0x0F, 0x70, 0x1F};
constexpr std::array<std::uint8_t, 8> kHelpSet = {0x4F, 0x4E, 0x4F, 0x4F, 0x4F, 0x04, 0x40, 0x1F};
constexpr std::array<int, 8> kOverlaySlots = {kSlotBorder, kSlotNormal, kSlotMode2, kSlotMode3,
                                              kSlotMode4,  kSlotMode5,  kSlotMode6, kSlotMode7};

// Box characters: horizontal, vertical, top-left, top-right, bottom-right,
// bottom-left.
constexpr std::uint8_t kSingleBox[6] = {0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0};
constexpr std::uint8_t kDoubleBox[6] = {0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8};

// A piece of text written at once.
constexpr std::size_t kPieceLimit = 199;
// The formatted text of QWPRINTF.
constexpr int kPrintfLimit = 399;
// A cut looks back for a blank no further than this place.
constexpr int kCutFloor = 10;

// Modes 7 and 8 map to the last two slots in crossed order, as the record lays them out; any other
// mode, kNoMode included, uses the normal slot.
int slot_of_mode(int mode) {
    switch (mode) {
        case 2:
            return kSlotMode2;
        case 3:
            return kSlotMode3;
        case 4:
            return kSlotMode4;
        case 5:
            return kSlotMode5;
        case 6:
            return kSlotMode6;
        case 7:
            return kSlotMode7;
        case 8:
            return kSlotMode8;
        default:
            return kSlotNormal;
    }
}

// A va_list can be used only once, so a first vsnprintf on a copy measures the length and a second
// fills a buffer with room for the terminator, which resize then drops. A format error or empty
// result gives an empty string.
std::string printf_text(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

}  // namespace

WindowManager::WindowManager(platform::VideoBuffer& video, FatalExit fatal)
    : video_(video), fatal_(std::move(fatal)) {}

// With no handler this returns, so each caller returns right after calling it.
void WindowManager::fatal(const std::string& text, int code) {
    if (fatal_) fatal_(text, code);
}

void WindowManager::video_init() {
    // The flag is read only on the first call, so a set_colour made afterwards survives the later
    // resets that call this again.
    if (video_known_) return;
    video_known_ = true;
    colour_ = video_.colour();
}

const WindowRecord& WindowManager::record(int window) const {
    static const WindowRecord none;
    return valid(window) ? windows_[static_cast<std::size_t>(window)] : none;
}

void WindowManager::win_reset(int window) {
    video_init();
    // The table counts as reset even for an invalid number. The record is wiped, copies and flags
    // included, then takes the colour or monochrome slots and the word-break and truncate flags. A
    // save-under flag must therefore be set after the reset.
    table_reset_ = true;
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    w = WindowRecord{};
    w.state = kWindowReset;
    w.slots = colour_ ? kColourSet : kMonoSet;
    w.mode = kNoMode;
    w.flags = kFlagWordBreak | kFlagTruncate;
}

void WindowManager::reset_all() {
    for (int i = 0; i < kWindowCount; ++i) win_reset(i);
}

void WindowManager::set_save_under(int window) {
    if (valid(window)) windows_[static_cast<std::size_t>(window)].flags |= kFlagSaveUnder;
}

std::uint8_t WindowManager::slot(int window, int slot) const {
    if (!valid(window) || slot < 0 || slot > kSlotMode7) return 0;
    return windows_[static_cast<std::size_t>(window)].slots[static_cast<std::size_t>(slot)];
}

void WindowManager::set_slot(int window, int slot, std::uint8_t attr) {
    if (!valid(window) || slot < 0 || slot > kSlotMode7) return;
    windows_[static_cast<std::size_t>(window)].slots[static_cast<std::size_t>(slot)] = attr;
}

void WindowManager::apply_colour_set(int set) {
    // Only sets 2 and 3 change anything, and mode 8's slot is left alone; a later win_reset brings
    // back the base set.
    const std::array<std::uint8_t, 8>* values = set == 2 ? &kSetC2 : set == 3 ? &kSetC3 : nullptr;
    if (values == nullptr) return;
    for (int window = 0; window < kWindowCount; ++window)
        for (std::size_t i = 0; i < kOverlaySlots.size(); ++i)
            set_slot(window, kOverlaySlots[i], (*values)[i]);
}

void WindowManager::apply_help_colours(int window) {
    if (!colour_) return;
    for (std::size_t i = 0; i < kOverlaySlots.size(); ++i)
        set_slot(window, kOverlaySlots[i], kHelpSet[i]);
}

std::uint8_t WindowManager::win_attr_for_mode(int window, int mode) const {
    if (!valid(window)) return 0x07;
    const WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    // kModeCurrent on a window in mode 7 reads slot index 8; a window with no mode has 0xFF
    // stored, which falls to the normal slot.
    if (mode == kModeCurrent) mode = w.mode;
    return w.slots[static_cast<std::size_t>(slot_of_mode(mode))];
}

void WindowManager::draw_border(const WindowRecord& w) {
    const std::uint8_t* box = w.border_type == kBorderDouble ? kDoubleBox : kSingleBox;
    const std::uint8_t attr = w.slots[kSlotBorder];
    // For top 2, left 0, height 5, width 10: bottom is 6 and right is 9, horizontal lines cover
    // columns 1 to 8, vertical lines rows 3 to 5, and corners close the frame.
    const int bottom = w.top + w.height - 1;
    const int right = w.left + w.width - 1;
    for (int c = w.left + 1; c < right; ++c) {
        video_.put(w.top, c, {box[0], attr});
        video_.put(bottom, c, {box[0], attr});
    }
    for (int r = w.top + 1; r < bottom; ++r) {
        video_.put(r, w.left, {box[1], attr});
        video_.put(r, right, {box[1], attr});
    }
    video_.put(w.top, w.left, {box[2], attr});
    video_.put(w.top, right, {box[3], attr});
    video_.put(bottom, right, {box[4], attr});
    video_.put(bottom, w.left, {box[5], attr});
}

void WindowManager::qw_def(int window, int top, int left, int height, int width, int border) {
    if (!table_reset_) reset_all();
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    // Defining a window twice without a reset in between is fatal with code 1.
    if (w.state != kWindowReset) {
        char text[80];
        std::snprintf(text, sizeof text, "\n qw_def window number %d not init bef define\n",
                      window);
        fatal(text, 1);
        return;
    }
    w.state = kWindowDefined;
    w.top = top;
    w.left = left;
    w.height = std::max(height, 0);
    w.width = std::max(width, 0);
    w.row = w.column = 0;
    w.cursor_type = kCursorNone;
    // -1 keeps the record's border type, which is none right after a reset.
    if (border != -1) w.border_type = border;
    w.save_size = w.height * w.width * 2;
    // The copy is read before the border is drawn, so it holds the screen as it was before the
    // window.
    if (w.flags & kFlagSaveUnder) {
        try {
            w.save_under = video_.vid_read_rect(top, left, top + w.height - 1, left + w.width - 1);
        } catch (const std::bad_alloc&) {
            fatal("qw_def memory allocation error\n", 2);
            return;
        }
    }
    w.inner_top = top;
    w.inner_left = left;
    w.inner_height = w.height;
    w.inner_width = w.width;
    // A border takes one cell on each side: height 5 and width 10 leave a 3 by 8 writing area, one
    // row and one column in.
    if (w.border_type != kBorderNone) {
        draw_border(w);
        ++w.inner_top;
        ++w.inner_left;
        w.inner_height = std::max(w.height - 2, 0);
        w.inner_width = std::max(w.width - 2, 0);
    }
    w.inner_bottom = w.inner_top + w.inner_height - 1;
    w.inner_right = w.inner_left + w.inner_width - 1;
    if (w.inner_height > 0 && w.inner_width > 0)
        video_.vid_scroll(0, w.slots[kSlotNormal], w.inner_top, w.inner_left, w.inner_bottom,
                          w.inner_right, 0);
}

void WindowManager::qwprintf(int window, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = printf_text(format, args);
    va_end(args);
    qwprint(window, text);
}

void WindowManager::qwprint(int window, std::string_view text) {
    // Text over 399 bytes is fatal rather than cut; shorter text still reaches win_write, which
    // keeps its first 199 bytes.
    if (static_cast<int>(text.size()) > kPrintfLimit) {
        fatal("QWPRINTF line > 399 bytes (was " + std::to_string(text.size()) + ") --> " +
                  std::string(text) + "\n",
              2);
        return;
    }
    win_write(window, kRowContinue, -1, kModeCurrent, text);
}

void WindowManager::win_write(int window, int row, int column, int mode, std::string_view text) {
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    // The colour is chosen once, so every line of the text shares it.
    const std::uint8_t attr = win_attr_for_mode(window, mode);
    text = text.substr(0, std::min(text.size(), kPieceLimit));
    if (row == kRowTopBorder || row == kRowBottomBorder) {
        // A border line takes the text as it stands, uncut; a line end has
        // no place there.
        std::string line(text);
        std::erase(line, '\n');
        // The top border is the row above the writing area and the bottom one the row below it;
        // column counts from the first inner column.
        const int r = row == kRowTopBorder ? w.inner_top - 1 : w.inner_top + w.inner_height;
        video_.vid_write_text(r, w.inner_left + column, line, attr);
        if (w.cursor_type > 0) win_cursor(window, -1, -1, -1);
        return;
    }
    // Each line of the text is a piece of its own, so a line end inside a
    // message starts a new row instead of showing as a character.
    for (;;) {
        const std::size_t nl = text.find('\n');
        const std::string_view piece = nl == std::string_view::npos ? text : text.substr(0, nl + 1);
        write_piece(window, row, column, attr, piece);
        // For text "ab\ncd", "ab\n" goes to the given place and "cd" continues on the next row. A
        // text that ends in a line end stops after that piece, leaving the new row pending.
        if (nl == std::string_view::npos || nl + 1 >= text.size()) return;
        text = text.substr(nl + 1);
        row = kRowContinue;
        column = -1;
    }
}

void WindowManager::write_piece(int window, int row, int column, std::uint8_t attr,
                                std::string_view piece) {
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    const int row_in = row;
    const int column_in = column;
    // A continued write starts at the stored position and moves to column 0 of the next row when a
    // line end is pending or the last write passed the right edge.
    if (row == kRowContinue) {
        row = w.row;
        column = w.column;
        if (w.newline_pending || column > w.inner_width - 1) {
            ++row;
            column = 0;
        }
    }
    // Only the row just below the area scrolls: with inner height 3, row 3 scrolls the area up one
    // line and writes on row 2. Explicit rows further out fail the check below.
    if (row == w.inner_height && w.inner_height > 0) {
        video_.vid_scroll(1, w.slots[kSlotNormal], w.inner_top, w.inner_left, w.inner_bottom,
                          w.inner_right, 0);
        row = w.inner_height - 1;
    }
    // The line end takes no column: a line that fills the row exactly keeps
    // all of it.
    const bool ends_line = !piece.empty() && piece.back() == '\n';
    if (ends_line) piece.remove_suffix(1);
    int length = static_cast<int>(piece.size());
    // Inner width 78, column 0, 80 characters: k is 78, and the loop looks from index 78 down to
    // 10 for a blank. A blank at 60 keeps 60 characters, and no blank gives a hard cut at 78. A
    // blank at k itself keeps all k, since the blank is the first character that would not fit.
    if (length + column - 1 > w.inner_width - 1) {
        const int k = std::max(w.inner_width - column, 0);
        int keep = k;
        for (int p = k; p >= kCutFloor; --p) {
            if (piece[static_cast<std::size_t>(p)] == ' ') {
                keep = p;
                break;
            }
        }
        piece = piece.substr(0, static_cast<std::size_t>(keep));
        length = keep;
    }
    // A line cut at the edge still ends there: the next text starts on a new
    // row rather than over the end of this one.
    w.newline_pending = ends_line;
    // The position is stored before the checks, so a piece that is only a line end still leaves
    // that line end pending.
    w.row = row;
    w.column = column + length;
    if (piece.empty()) return;
    // The message shows the row and column as passed, before a continued position replaced them.
    if (row < 0 || row > w.inner_height - 1 || column < 0 || column > w.inner_width - 1) {
        char head[120];
        std::snprintf(head, sizeof head,
                      "\nQW window write error, invalid length/position r=%d c=%d\n", row_in,
                      column_in);
        fatal(std::string(head) + "winnbr=" + std::to_string(window) +
                  " len = " + std::to_string(length) + ", line = " + std::string(piece) + "\n",
              1);
        return;
    }
    video_.vid_write_text(w.inner_top + row, w.inner_left + column, piece, attr);
    if (w.cursor_type > 0) win_cursor(window, -1, -1, -1);
}

void WindowManager::win_write_blanks(int window, int row, int column, int count, int mode) {
    // Out-of-range counts are clamped to 0..99, not rejected.
    count = std::clamp(count, 0, 99);
    win_write(window, row, column, mode, std::string(static_cast<std::size_t>(count), ' '));
}

void WindowManager::win_set_mode(int window, int mode) {
    // The mode is stored in a byte, so -1 becomes 0xFF, the same as kNoMode.
    if (valid(window))
        windows_[static_cast<std::size_t>(window)].mode = static_cast<std::uint8_t>(mode);
}

// Unlike set_position, this drops a pending line end and moves a visible cursor.
void WindowManager::win_set_pos(int window, int row, int column) {
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    w.row = row;
    w.column = column;
    w.newline_pending = false;
    if (w.cursor_type > 0) win_cursor(window, -1, -1, -1);
}

void WindowManager::set_position(int window, int row, int column) {
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    w.row = row;
    w.column = column;
}

void WindowManager::win_clear(int window) {
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    // Only a defined window is cleared; the position returns to the area's top-left corner.
    if (w.state != kWindowDefined) return;
    if (w.inner_height > 0 && w.inner_width > 0)
        video_.vid_scroll(0, w.slots[kSlotNormal], w.inner_top, w.inner_left, w.inner_bottom,
                          w.inner_right, 0);
    w.row = w.column = 0;
    w.newline_pending = false;
    if (w.cursor_type > 0) win_cursor(window, -1, -1, -1);
}

void WindowManager::win_recolour(int window, int row, int column, int rows, int columns, int mode) {
    if (!valid(window) || rows <= 0 || columns <= 0) return;
    const WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    // Kept inside the writing area.
    const int top = w.inner_top + std::max(row, 0);
    const int left = w.inner_left + std::max(column, 0);
    const int bottom = std::min(w.inner_top + row + rows - 1, w.inner_bottom);
    const int right = std::min(w.inner_left + column + columns - 1, w.inner_right);
    if (bottom < top || right < left) return;
    const std::uint8_t attr = win_attr_for_mode(window, mode);
    // A negative row or column moves only the rectangle's start to the area's edge, and the end
    // still counts from the value given. The attribute's low and high four bits are passed
    // separately.
    video_.vid_fill_attr(top, left, bottom, right, attr & 0x0F, attr >> 4);
}

void WindowManager::win_cursor(int window, int type, int row, int column) {
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    // -1 keeps the current type. The shape is set only when the type changes, with different scan
    // lines on colour and monochrome displays.
    if (type == -1) type = w.cursor_type;
    if (type != w.cursor_type) {
        w.cursor_type = type;
        if (type == kCursorUnderline) {
            video_.cursor_show();
            if (colour_)
                video_.cursor_shape(6, 7);
            else
                video_.cursor_shape(12, 13);
        } else if (type == kCursorBlock) {
            video_.cursor_show();
            if (colour_)
                video_.cursor_shape(0, 7);
            else
                video_.cursor_shape(0, 12);
        } else {
            video_.cursor_hide();
        }
    }
    // A hidden cursor is not positioned. Otherwise -1 keeps the stored row or column, and the
    // cursor is placed relative to the writing area.
    if (type <= 0) return;
    if (row != -1) w.row = row;
    if (column != -1) w.column = column;
    video_.set_cursor_position(w.inner_top + w.row, w.inner_left + w.column);
}

void WindowManager::win_hide(int window) {
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    // The whole window, border included, is copied, then the saved screen under it goes back. The
    // record stays defined, so writes still reach the screen.
    try {
        w.hidden = video_.vid_read_rect(w.top, w.left, w.top + w.height - 1, w.left + w.width - 1);
    } catch (const std::bad_alloc&) {
        fatal("qw_def memory allocation error 2\n", 2);
        return;
    }
    w.flags |= kFlagHiddenBuffer;
    if (w.cursor_type > 0) video_.cursor_hide();
    if ((w.flags & kFlagSaveUnder) && !w.save_under.empty())
        video_.vid_write_rect(w.top, w.left, w.top + w.height - 1, w.left + w.width - 1,
                              w.save_under);
}

void WindowManager::win_show(int window) {
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    // The hidden copy is kept after showing, so a second show writes the same content again.
    if (!w.hidden.empty())
        video_.vid_write_rect(w.top, w.left, w.top + w.height - 1, w.left + w.width - 1, w.hidden);
    if (w.cursor_type > 0) {
        const int type = w.cursor_type;
        w.cursor_type = kCursorNone;  // so that win_cursor shows it again
        win_cursor(window, type, -1, -1);
    }
}

void WindowManager::win_close(int window) {
    if (!valid(window)) return;
    WindowRecord& w = windows_[static_cast<std::size_t>(window)];
    // The record is reset after the screen goes back, so the window needs qw_def, and
    // set_save_under if wanted, before its next use.
    if (w.state != kWindowDefined) return;
    if ((w.flags & kFlagSaveUnder) && !w.save_under.empty())
        video_.vid_write_rect(w.top, w.left, w.top + w.height - 1, w.left + w.width - 1,
                              w.save_under);
    win_reset(window);
}

}  // namespace zefra
