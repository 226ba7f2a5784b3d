// The window manager: 15 numbered text windows on the 80-column screen, each
// with an optional single or double border, an inner writing area with its
// own position, nine colour slots, a current colour mode, and copies of the
// screen under it and of its own content while hidden. All full-screen
// output goes through win_write.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/video.h"

#define ZEFRA_WIN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace zefra {

constexpr int kWindowCount = 15;

// Ends the program with a message printed on standard output and an exit
// code. It does not return; tests give one that throws.
using FatalExit = std::function<void(const std::string& text, int exit_code)>;

// State markers of a window record.
constexpr std::uint16_t kWindowReset = 0x0095;
constexpr std::uint16_t kWindowDefined = 0x4D4A;

// Colour slots, in the record's order.
enum ColourSlot : int {
    kSlotBorder = 0,
    kSlotNormal = 1,
    kSlotMode2 = 2,
    kSlotMode3 = 3,
    kSlotMode4 = 4,
    kSlotMode5 = 5,
    kSlotMode6 = 6,
    kSlotMode8 = 7,
    kSlotMode7 = 8,
};

// Record flags.
enum : std::uint8_t {
    kFlagSaveUnder = 0x01,
    kFlagHiddenBuffer = 0x02,
    kFlagWordBreak = 0x04,
    kFlagTruncate = 0x08,
};

// Border types and cursor types.
enum : int { kBorderNone = 0, kBorderSingle = 1, kBorderDouble = 2 };
enum : int { kCursorNone = 0, kCursorUnderline = 1, kCursorBlock = 2 };

// Mode -1 means the window's current mode; the current mode 0xFF means none.
constexpr int kModeCurrent = -1;
constexpr std::uint8_t kNoMode = 0xFF;

// Rows of win_write that address the border lines.
constexpr int kRowContinue = -1;
constexpr int kRowTopBorder = -2;
constexpr int kRowBottomBorder = -3;

struct WindowRecord {
    std::uint16_t state = 0;
    int top = 0, left = 0, height = 0, width = 0;
    int inner_top = 0, inner_left = 0, inner_bottom = 0, inner_right = 0;
    int inner_height = 0, inner_width = 0;
    int save_size = 0;        // height x width x 2
    int row = 0, column = 0;  // next write, inside the writing area
    bool newline_pending = false;
    int cursor_type = kCursorNone;
    int border_type = kBorderNone;
    std::array<std::uint8_t, 9> slots{};
    std::uint8_t mode = kNoMode;
    std::vector<platform::Cell> save_under;  // the screen under the window
    std::vector<platform::Cell> hidden;      // the window's content while hidden
    std::uint8_t flags = 0;
};

class WindowManager {
  public:
    WindowManager(platform::VideoBuffer& video, FatalExit fatal);

    // One-time detection of a colour display; later calls change nothing.
    void video_init();
    bool colour() const { return colour_; }
    // /BW clears the flag after video_init so every later reset is monochrome.
    void set_colour(bool colour) { colour_ = colour; }

    void qw_def(int window, int top, int left, int height, int width, int border);
    // printf-style, then win_write at the current position in the current mode.
    void qwprintf(int window, const char* format, ...) ZEFRA_WIN_PRINTF(3, 4);
    // The same for a text already formatted.
    void qwprint(int window, std::string_view text);
    void win_write(int window, int row, int column, int mode, std::string_view text);
    void win_write_blanks(int window, int row, int column, int count, int mode);
    void win_set_mode(int window, int mode);
    void win_set_pos(int window, int row, int column);
    // Only the current position, as layout strings set it.
    void set_position(int window, int row, int column);
    void win_clear(int window);
    void win_recolour(int window, int row, int column, int rows, int columns, int mode);
    std::uint8_t win_attr_for_mode(int window, int mode) const;
    void win_cursor(int window, int type, int row, int column);
    void win_hide(int window);
    void win_show(int window);
    void win_close(int window);
    void win_reset(int window);
    void reset_all();

    // Set before qw_def: keep the screen under the window to give back at close.
    void set_save_under(int window);
    std::uint8_t slot(int window, int slot) const;
    void set_slot(int window, int slot, std::uint8_t attr);
    // /C2 or /C3 over every window's slots (mode 8 keeps its value).
    void apply_colour_set(int set);
    // The help viewer's text colours, on a colour display only.
    void apply_help_colours(int window);

    const WindowRecord& record(int window) const;
    platform::VideoBuffer& video() { return video_; }

  private:
    bool valid(int window) const { return window >= 0 && window < kWindowCount; }
    void draw_border(const WindowRecord& w);
    void write_piece(int window, int row, int column, std::uint8_t attr, std::string_view piece);
    void fatal(const std::string& text, int code);

    platform::VideoBuffer& video_;
    FatalExit fatal_;
    bool video_known_ = false;
    bool colour_ = true;
    bool table_reset_ = false;
    std::array<WindowRecord, kWindowCount> windows_{};
};

}  // namespace zefra
