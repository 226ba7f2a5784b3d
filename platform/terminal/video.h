// Video memory: the text screen as an array of cells (a code page 437
// character and its attribute) with the hardware cursor, and the rectangle
// operations the PC's direct screen output had. Nothing here touches the
// terminal: a renderer shows the cells (terminal_render.h), and the real
// terminal session decides when (terminal_session.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zefra::platform {

// Text screen sizes: always 80 columns; 25 rows unless built with more (the
// 43- and 50-line modes of EGA and VGA).
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;  // background in the high four bits, foreground in the low four
    bool operator==(const Cell&) const = default;
};

// The hardware cursor as the BIOS keeps it: position, start and end scan
// lines, and bit 5 of the start line meaning hidden.
struct CursorState {
    int row = 0;
    int column = 0;
    std::uint8_t start = 6;
    std::uint8_t end = 7;
    bool hidden() const { return (start & 0x20) != 0; }
    bool operator==(const CursorState&) const = default;
};

// Builds an attribute from foreground and background colours.
constexpr std::uint8_t make_attr(int foreground, int background) {
    return static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

class VideoBuffer {
  public:
    explicit VideoBuffer(int rows = kScreenRows, int columns = kScreenColumns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int vid_rows() const { return rows_; }
    // Whether the display is a colour one (the equipment word's answer).
    bool vid_mode_info() const { return colour_; }
    bool colour() const { return colour_; }
    void set_colour(bool colour) { colour_ = colour; }

    Cell cell(int row, int column) const;
    void put(int row, int column, Cell cell);

    // The rectangle operations clip to the screen; a bottom or right edge
    // before the top or left edge is raised to it.
    void vid_fill_attr(int top, int left, int bottom, int right, int foreground, int background);
    // Cells of the rectangle, row by row.
    std::vector<Cell> vid_read_rect(int top, int left, int bottom, int right) const;
    // Puts cells saved by vid_read_rect of the same rectangle back.
    void vid_write_rect(int top, int left, int bottom, int right, const std::vector<Cell>& cells);
    // Writes the text's characters cell by cell over the rectangle with the
    // attribute of foreground and background, or keeping the cells' own
    // attributes when both are -1.
    void vid_write_rect(int top, int left, int bottom, int right, std::string_view text,
                        int foreground, int background);
    // The text along one row from (row, column), cut at the screen edge.
    void vid_write_text(int row, int column, std::string_view text,
                        std::optional<std::uint8_t> attr);
    // Moves the rows up (direction 0) or down (direction 1) and fills the
    // freed rows with blanks; lines of 0 or less, or more than the height,
    // clear the whole rectangle.
    void vid_scroll(int lines, std::uint8_t attr, int top, int left, int bottom, int right,
                    int direction);
    void clear(std::uint8_t attr);

    const CursorState& cursor() const { return cursor_; }
    // Both return true when the cursor already was hidden or shown.
    bool cursor_hide();
    bool cursor_show();
    void cursor_shape(std::uint8_t start, std::uint8_t end);
    void set_cursor_position(int row, int column);
    void set_cursor(const CursorState& cursor);

    // Counts every change, so a renderer can skip an unchanged screen.
    std::uint64_t generation() const { return generation_; }
    // Called after each change (the terminal session renders from here at a
    // bounded rate).
    void set_on_change(std::function<void()> on_change) { on_change_ = std::move(on_change); }

  private:
    struct Clipped {
        int top, left, bottom, right;
        bool empty;
    };
    Clipped clip(int top, int left, int bottom, int right) const;
    Cell& at(int row, int column) {
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }
    void changed();

    int rows_;
    int columns_;
    bool colour_ = true;
    std::vector<Cell> cells_;
    CursorState cursor_;
    std::uint64_t generation_ = 0;
    std::function<void()> on_change_;
};

// A colour display unless NO_COLOR is set to a non-empty text or TERM is
// "dumb".
bool colour_display(const std::optional<std::string_view>& no_color,
                    const std::optional<std::string_view>& term);
// The same answer from the environment.
bool detect_colour_display();

}  // namespace zefra::platform
