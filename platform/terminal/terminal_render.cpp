#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <array>

#include "platform/codepage.h"

namespace zefra::platform {
namespace {

// PC colour numbers (blue is 1, red 4) to the terminal's (red 1, blue 4).
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Cursor styles: steady block and steady underline.
constexpr int kStyleBlock = 2;
constexpr int kStyleUnderline = 4;

int style_of(const CursorState& c) {
    const int start = c.start & 0x1F;
    // Two or three scan lines at the bottom are the usual underline; a
    // taller cursor shows as a block.
    return c.end - start >= 3 ? kStyleBlock : kStyleUnderline;
}

}  // namespace

bool RefreshLimiter::due(Clock::time_point now) {
    if (started_ && now - last_ < interval_) return false;
    mark(now);
    return true;
}

std::string_view terminal_enter_sequence() {
    return "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
}

std::string_view terminal_leave_sequence() {
    return "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h\x1b[?1049l";
}

std::string sgr_for_attr(std::uint8_t attr, bool colour) {
    const int fg = attr & 0x0F;
    // The high bit of the background is blink on a PC; it is not shown.
    const int bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0";
    if (colour) {
        s += ';';
        s += std::to_string((fg & 8 ? 90 : 30) + kAnsiOfPc[static_cast<std::size_t>(fg & 7)]);
        s += ';';
        s += std::to_string(40 + kAnsiOfPc[static_cast<std::size_t>(bg)]);
    } else {
        // A monochrome adapter knows bright, underlined and reverse text.
        if (fg & 8) s += ";1";
        if ((fg & 7) == 1 && bg == 0) s += ";4";
        if (bg != 0) s += ";7";
    }
    s += 'm';
    return s;
}

void TerminalRenderer::set_terminal_size(int rows, int columns) {
    if (rows == term_rows_ && columns == term_columns_) return;
    term_rows_ = std::max(rows, 0);
    term_columns_ = std::max(columns, 0);
    full_ = true;
}

void TerminalRenderer::move_to(std::string& out, int row, int column) {
    if (row == row_ && column == col_) return;
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
    row_ = row;
    col_ = column;
}

void TerminalRenderer::render(const VideoBuffer& video) {
    const int rows = video.rows();
    const int columns = video.columns();
    std::string out;
    if (full_ || front_columns_ != columns ||
        front_.size() != static_cast<std::size_t>(rows * columns)) {
        out += "\x1b[0m\x1b[2J";
        front_.assign(static_cast<std::size_t>(rows * columns), Cell{});
        known_.assign(front_.size(), false);
        front_columns_ = columns;
        // After a resize or a return from the shell nothing sent before is
        // known to hold, the cursor's look included.
        attr_ = -1;
        row_ = col_ = -1;
        visible_ = -1;
        shape_ = -1;
        full_ = false;
    }
    const bool colour = video.colour();
    const int shown_rows = std::min(rows, term_rows_);
    const int shown_columns = std::min(columns, term_columns_);
    bool drawing = false;
    for (int r = 0; r < shown_rows; ++r) {
        for (int c = 0; c < shown_columns; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * columns + c);
            const Cell cell = video.cell(r, c);
            if (known_[i] && front_[i] == cell) continue;
            if (!drawing) {
                // The cursor would flicker across the changed cells.
                if (visible_ != 0) out += "\x1b[?25l";
                visible_ = 0;
                drawing = true;
            }
            move_to(out, r, c);
            if (attr_ != cell.attr) {
                out += sgr_for_attr(cell.attr, colour);
                attr_ = cell.attr;
            }
            // Character 0 shows as a blank, as on the PC.
            out += cell.ch == 0 ? std::string_view(" ") : cp437_glyph(cell.ch);
            front_[i] = cell;
            known_[i] = true;
            // Autowrap is off: at the last column the cursor stays put.
            if (c + 1 < term_columns_) {
                ++col_;
            } else {
                row_ = col_ = -1;
            }
        }
    }
    const CursorState& cur = video.cursor();
    const bool want = !cur.hidden() && cur.row >= 0 && cur.row < shown_rows && cur.column >= 0 &&
                      cur.column < shown_columns;
    if (want) {
        move_to(out, cur.row, cur.column);
        const int style = style_of(cur);
        if (style != shape_) {
            out += "\x1b[" + std::to_string(style) + " q";
            shape_ = style;
        }
        if (visible_ != 1) out += "\x1b[?25h";
        visible_ = 1;
    } else if (visible_ != 0) {
        out += "\x1b[?25l";
        visible_ = 0;
    }
    if (!out.empty()) sink_.write(out);
}

}  // namespace zefra::platform
