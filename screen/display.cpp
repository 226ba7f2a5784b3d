#include "screen/display.h"

#include "platform/system.h"

namespace zefra {

void fatal_screen_exit(platform::TerminalScreen& terminal, const std::string& text, int exit_code) {
    // Printed after leaving the program's screen, or the message would be
    // lost with it.
    terminal.leave();
    platform::write_stdout(text);
    platform::end_program(exit_code);
}

Display::Display()
    : windows_(terminal_.video(), [this](const std::string& text,
                                         int code) { fatal_screen_exit(terminal_, text, code); }),
      screen_(
          terminal_.video(),
          [this](const std::string& text, int code) { fatal_screen_exit(terminal_, text, code); },
          [this](bool take) {
              if (take) {
                  terminal_.enter();
              } else {
                  terminal_.leave();
              }
          }) {}

}  // namespace zefra
