// Showing video memory on a terminal: the bytes that bring the terminal from
// what it shows to what the cells hold (changed cells only, UTF-8 glyphs of
// code page 437, the 16 PC colours or the monochrome looks, the cursor), and
// the limit on how often a busy run redraws. No terminal calls here: the
// bytes go to an output sink.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/video.h"

namespace zefra::platform {

class OutputSink {
  public:
    virtual ~OutputSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Collects the bytes (tests, and frames built before one write).
class StringSink : public OutputSink {
  public:
    void write(std::string_view bytes) override { bytes_.append(bytes); }
    const std::string& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

  private:
    std::string bytes_;
};

// Lets a redraw through at most once per interval while work runs.
class RefreshLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    explicit RefreshLimiter(Clock::duration interval = std::chrono::milliseconds(50))
        : interval_(interval) {}
    // True when the interval has passed since the last redraw let through;
    // then the next interval starts at now.
    bool due(Clock::time_point now);
    // A redraw happened at now (a forced one also restarts the interval).
    void mark(Clock::time_point now) {
        last_ = now;
        started_ = true;
    }

  private:
    Clock::duration interval_;
    Clock::time_point last_{};
    bool started_ = false;
};

// Escape sequences that take over the terminal (alternate screen, no
// autowrap, cleared) and give it back (colours reset, cursor shown in its
// usual shape, autowrap on, the user's screen back).
std::string_view terminal_enter_sequence();
std::string_view terminal_leave_sequence();
// The select-graphic-rendition sequence for a PC attribute.
std::string sgr_for_attr(std::uint8_t attr, bool colour);

class TerminalRenderer {
  public:
    explicit TerminalRenderer(OutputSink& sink) : sink_(sink) {}

    // The terminal's size in rows and columns; a change redraws everything.
    // Cells beyond it are not drawn, so a small terminal is never scrolled.
    void set_terminal_size(int rows, int columns);
    // The next render clears the terminal and draws every cell.
    void invalidate() { full_ = true; }
    // Sends what changed since the last render, then the cursor.
    void render(const VideoBuffer& video);

  private:
    void move_to(std::string& out, int row, int column);

    OutputSink& sink_;
    int term_rows_ = kScreenRows;
    int term_columns_ = kScreenColumns;
    bool full_ = true;
    std::vector<Cell> front_;  // what the terminal shows
    std::vector<bool> known_;  // whether front_ is known for each cell
    int front_columns_ = 0;
    int attr_ = -1;            // attribute of the last rendition sent, -1 unknown
    int row_ = -1, col_ = -1;  // terminal cursor, -1 unknown
    int visible_ = -1;         // cursor visibility sent: 1, 0, -1 unknown
    int shape_ = -1;           // cursor style sent, -1 unknown
};

}  // namespace zefra::platform
