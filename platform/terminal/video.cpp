/*
 * Keeps the text screen as a flat row-major array of cells plus the cursor, clips every rectangle
 * operation to the screen and sends each change through changed(), which bumps a generation
 * counter and calls the change hook once per operation, however many cells it touched. Reads such
 * as cell() and vid_read_rect never count as changes. The colour answer comes from the NO_COLOR
 * and TERM variables.
 */
#include "platform/terminal/video.h"

#include <algorithm>
#include <string>

#include "platform/system.h"

namespace zefra::platform {

// Sizes below 1 become 1, so cells_ is never empty; each cell starts as a blank with attribute
// 0x07.
VideoBuffer::VideoBuffer(int rows, int columns)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      cells_(static_cast<std::size_t>(rows_ * columns_)) {}

Cell VideoBuffer::cell(int row, int column) const {
    // Outside the screen a default cell (blank, 0x07) comes back.
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return Cell{};
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

void VideoBuffer::put(int row, int column, Cell cell) {
    // A write outside the screen is dropped without calling changed(), so the generation stays the
    // same.
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
    at(row, column) = cell;
    changed();
}

VideoBuffer::Clipped VideoBuffer::clip(int top, int left, int bottom, int right) const {
    // On 25x80, clip(-3, 70, 2, 100) gives rows 0..2 and columns 70..79; clip(5, 10, 3, 8) gives
    // the single cell (5, 10).
    Clipped c{std::max(top, 0), std::max(left, 0), std::min(bottom, rows_ - 1),
              std::min(right, columns_ - 1), false};
    // An edge before its opposite is raised to it, as the PC routines did.
    c.bottom = std::max(c.bottom, c.top);
    c.right = std::max(c.right, c.left);
    // The caller's own bottom and right are tested here, since the clamped ones were already
    // raised to at least 0.
    c.empty = c.top >= rows_ || c.left >= columns_ || bottom < 0 || right < 0;
    return c;
}

void VideoBuffer::vid_fill_attr(int top, int left, int bottom, int right, int foreground,
                                int background) {
    const Clipped c = clip(top, left, bottom, right);
    if (c.empty) return;
    // Only attributes change; the characters stay.
    const std::uint8_t attr = make_attr(foreground, background);
    for (int r = c.top; r <= c.bottom; ++r)
        for (int col = c.left; col <= c.right; ++col) at(r, col).attr = attr;
    changed();
}

std::vector<Cell> VideoBuffer::vid_read_rect(int top, int left, int bottom, int right) const {
    const Clipped c = clip(top, left, bottom, right);
    std::vector<Cell> out;
    if (c.empty) return out;
    out.reserve(static_cast<std::size_t>((c.bottom - c.top + 1) * (c.right - c.left + 1)));
    for (int r = c.top; r <= c.bottom; ++r)
        for (int col = c.left; col <= c.right; ++col)
            out.push_back(cells_[static_cast<std::size_t>(r * columns_ + col)]);
    return out;
}

void VideoBuffer::vid_write_rect(int top, int left, int bottom, int right,
                                 const std::vector<Cell>& cells) {
    const Clipped c = clip(top, left, bottom, right);
    if (c.empty) return;
    std::size_t i = 0;
    for (int r = c.top; r <= c.bottom; ++r)
        for (int col = c.left; col <= c.right && i < cells.size(); ++col) at(r, col) = cells[i++];
    changed();
}

void VideoBuffer::vid_write_rect(int top, int left, int bottom, int right, std::string_view text,
                                 int foreground, int background) {
    const Clipped c = clip(top, left, bottom, right);
    if (c.empty) return;
    const bool keep = foreground == -1 && background == -1;
    const std::uint8_t attr = make_attr(foreground, background);
    std::size_t i = 0;
    // Text runs on from the end of one row of the rectangle to the start of the next and stops
    // when either the text or the rectangle runs out.
    for (int r = c.top; r <= c.bottom && i < text.size(); ++r) {
        for (int col = c.left; col <= c.right && i < text.size(); ++col) {
            Cell& cell = at(r, col);
            cell.ch = static_cast<std::uint8_t>(text[i++]);
            if (!keep) cell.attr = attr;
        }
    }
    changed();
}

void VideoBuffer::vid_write_text(int row, int column, std::string_view text,
                                 std::optional<std::uint8_t> attr) {
    if (text.empty()) return;
    // Cells left of the screen are skipped, not shifted in.
    if (column < 0) {
        // Column -3 with "Hello" draws "lo" at column 0; a text lying wholly left of the screen
        // draws nothing.
        if (static_cast<std::size_t>(-column) >= text.size()) return;
        text.remove_prefix(static_cast<std::size_t>(-column));
        column = 0;
    }
    // A right edge past the screen is cut by clip, and a row outside the screen makes clip report
    // empty.
    const int right = column + static_cast<int>(text.size()) - 1;
    if (attr) {
        // The attribute byte is split into its low and high nibbles, which make_attr joins back
        // into the same byte.
        vid_write_rect(row, column, row, right, text, *attr & 0x0F, *attr >> 4);
    } else {
        vid_write_rect(row, column, row, right, text, -1, -1);
    }
}

void VideoBuffer::vid_scroll(int lines, std::uint8_t attr, int top, int left, int bottom, int right,
                             int direction) {
    const Clipped c = clip(top, left, bottom, right);
    if (c.empty) return;
    const int height = c.bottom - c.top + 1;
    if (lines <= 0 || lines > height) lines = height;
    const Cell blank{' ', attr};
    // Walking from the side the rows move towards means each source row is read before it is
    // overwritten. Up by 2 over rows 0..4: rows 0, 1, 2 take rows 2, 3, 4, and rows 3, 4 become
    // blanks. With lines raised to the height every source falls outside, so all rows turn blank;
    // any direction other than 0 scrolls down.
    for (int i = 0; i < height; ++i) {
        // Up: row top+i takes row top+i+lines; down: walk from the bottom.
        const int r = direction == 0 ? c.top + i : c.bottom - i;
        const int from = direction == 0 ? r + lines : r - lines;
        const bool inside = from >= c.top && from <= c.bottom;
        for (int col = c.left; col <= c.right; ++col) at(r, col) = inside ? at(from, col) : blank;
    }
    changed();
}

void VideoBuffer::clear(std::uint8_t attr) {
    // The cursor is left as it was.
    std::fill(cells_.begin(), cells_.end(), Cell{' ', attr});
    changed();
}

bool VideoBuffer::cursor_hide() {
    if (cursor_.hidden()) return true;
    // A start line of 6 becomes 0x26; the scan lines are kept, so showing the cursor again
    // restores the old shape.
    cursor_.start = static_cast<std::uint8_t>(cursor_.start | 0x20);
    changed();
    return false;
}

bool VideoBuffer::cursor_show() {
    if (!cursor_.hidden()) return true;
    cursor_.start = static_cast<std::uint8_t>(cursor_.start & ~0x20);
    changed();
    return false;
}

void VideoBuffer::cursor_shape(std::uint8_t start, std::uint8_t end) {
    // A start line with bit 5 set hides the cursor through this call as well.
    cursor_.start = start;
    cursor_.end = end;
    changed();
}

void VideoBuffer::set_cursor_position(int row, int column) {
    // The position is stored without clamping.
    cursor_.row = row;
    cursor_.column = column;
    changed();
}

void VideoBuffer::set_cursor(const CursorState& cursor) {
    cursor_ = cursor;
    changed();
}

void VideoBuffer::changed() {
    // The counter goes up before the hook runs, so the hook sees the new generation.
    ++generation_;
    if (on_change_) on_change_();
}

bool colour_display(const std::optional<std::string_view>& no_color,
                    const std::optional<std::string_view>& term) {
    // An empty NO_COLOR counts as unset; with both variables absent the answer is colour.
    if (no_color && !no_color->empty()) return false;
    return !(term && *term == "dumb");
}

bool detect_colour_display() {
    const std::optional<std::string> no_color = environment("NO_COLOR");
    const std::optional<std::string> term = environment("TERM");
    // The views point into the strings above, which live until the return.
    std::optional<std::string_view> nc, t;
    if (no_color) nc = *no_color;
    if (term) t = *term;
    return colour_display(nc, t);
}

}  // namespace zefra::platform
