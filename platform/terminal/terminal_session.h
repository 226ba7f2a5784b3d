// The real terminal while the program owns the screen: video memory shown
// on the alternate screen, redrawn at a bounded rate while work runs and at
// once before every key wait, and the user's screen given back on every way
// out (the end of the program, fatal signals, interrupt, hang-up,
// termination). A resize redraws; a terminal smaller than 80x25 shows what
// fits and nothing is ever written past its edges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_render.h"
#include "platform/terminal/video.h"

namespace zefra::platform {

class TerminalScreen {
  public:
    // Video memory of 80x25 cells with the colour answer of the environment.
    TerminalScreen();
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    VideoBuffer& video() { return video_; }

    // Takes the terminal (alternate screen) and starts showing the cells.
    // Does nothing when standard output is not a terminal.
    void enter();
    // Gives the user's screen back; safe at any time and more than once.
    void leave();
    bool active() const { return active_; }

    // Draws what changed now (before a key wait, after a resize).
    void present();
    // Draws what changed when the refresh interval has passed.
    void present_if_due();
    // Keeps text meant for standard output (UTF-8) until the user's screen
    // is back; the program's screen would hide it.
    void hold_output(std::string_view utf8);

  private:
    class FdSink;
    void take_terminal_events();

    VideoBuffer video_;
    std::unique_ptr<FdSink> sink_;
    TerminalRenderer renderer_;
    RefreshLimiter limiter_;
    std::string held_;
    std::uint64_t rendered_generation_ = ~std::uint64_t{0};
    bool active_ = false;
    bool hooks_registered_ = false;
};

// Draws the screen of the terminal session that owns the terminal, if any.
// The key reader calls it before it blocks and when a resize interrupts a
// wait, so what the user answers is always on the screen.
void present_screen();
// The same at the bounded rate: for polls such as "is a key waiting", so a
// change followed by a quiet stretch of work still shows.
void present_screen_if_due();

}  // namespace zefra::platform
