// Save slots of the whole text screen: the user's screen kept while the
// program shows its own (slot 0), and the screen under the DOS-command box
// (slot 2). Slot 0 also takes the terminal and gives it back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/terminal/video.h"
#include "screen/windows.h"

namespace zefra {

constexpr int kSlotDosScreen = 0;
constexpr int kSlotCommandBox = 2;

// What the console text routines report when a screen is saved.
struct TextInfo {
    int win_left = 1, win_top = 1, win_right = 0, win_bottom = 0;  // 1-based
    std::uint8_t attribute = 0x07;                                 // current text attribute
    std::uint8_t normal_attribute = 0x07;                          // attribute at start
    int screen_height = 0, screen_width = 0;
    int cursor_column = 1, cursor_row = 1;  // 1-based
};

struct SaveSlot {
    bool saved = false;
    TextInfo info;
    std::vector<platform::Cell> cells;
    std::uint8_t cursor_start = 0, cursor_end = 0;
};

class Screen {
  public:
    // take_terminal(true) when slot 0 is saved, (false) when it is restored.
    Screen(platform::VideoBuffer& video, FatalExit fatal,
           std::function<void(bool)> take_terminal = {});

    void save_screen(int slot);
    // Puts the copy back, with cursor position and shape, and empties the
    // slot; nothing when it is empty.
    void restore_screen(int slot);
    void restore_cursor_shape(int slot);
    void restore_text_attribute(int slot);

    // The console routines' current text attribute (used to clear the
    // screen for a DOS command).
    std::uint8_t text_attribute() const { return text_attribute_; }
    void set_text_attribute(std::uint8_t attr) { text_attribute_ = attr; }

    const SaveSlot& slot(int slot) const;

  private:
    SaveSlot* find(int slot);

    platform::VideoBuffer& video_;
    FatalExit fatal_;
    std::function<void(bool)> take_terminal_;
    std::uint8_t text_attribute_ = 0x07;
    std::array<SaveSlot, 3> slots_{};
};

}  // namespace zefra
