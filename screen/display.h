// The screen as the program owns it: the terminal that shows video memory,
// the window manager and the save slots, built together so that a fatal
// window error gives the user's screen back before its message is printed.
#pragma once

#include "platform/terminal/terminal_session.h"
#include "screen/screen_save.h"
#include "screen/windows.h"

namespace zefra {

class Display {
  public:
    Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    platform::TerminalScreen& terminal() { return terminal_; }
    WindowManager& windows() { return windows_; }
    Screen& screen() { return screen_; }

    // Draws the screen now; the key reader's wait does this itself.
    void present() { terminal_.present(); }

  private:
    platform::TerminalScreen terminal_;
    WindowManager windows_;
    Screen screen_;
};

// The end of a fatal screen error: the user's screen back, the message on
// it, the exit code.
[[noreturn]] void fatal_screen_exit(platform::TerminalScreen& terminal, const std::string& text,
                                    int exit_code);

}  // namespace zefra
