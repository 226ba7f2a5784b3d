/*
 * Keeps copies of the whole screen in two save slots. save_screen records the size, current text
 * attribute, 1-based cursor position and shape together with the cells; restore_screen writes them
 * back and empties the slot. Saving and restoring slot 0 also hand the terminal over and back
 * through the callback.
 */
#include "screen/screen_save.h"

#include <new>

namespace zefra {

Screen::Screen(platform::VideoBuffer& video, FatalExit fatal,
               std::function<void(bool)> take_terminal)
    : video_(video), fatal_(std::move(fatal)), take_terminal_(std::move(take_terminal)) {}

SaveSlot* Screen::find(int slot) {
    // Only slots 0 and 2 can be reached; any other number gives null, so every call on it does
    // nothing.
    if (slot != kSlotDosScreen && slot != kSlotCommandBox) return nullptr;
    return &slots_[static_cast<std::size_t>(slot)];
}

const SaveSlot& Screen::slot(int slot) const {
    static const SaveSlot none;
    if (slot != kSlotDosScreen && slot != kSlotCommandBox) return none;
    return slots_[static_cast<std::size_t>(slot)];
}

void Screen::save_screen(int slot) {
    SaveSlot* s = find(slot);
    if (s == nullptr) return;
    const platform::CursorState& cur = video_.cursor();
    s->info = TextInfo{};
    s->info.win_right = video_.columns();
    s->info.win_bottom = video_.rows();
    s->info.attribute = text_attribute_;
    s->info.screen_height = video_.rows();
    s->info.screen_width = video_.columns();
    s->info.cursor_column = cur.column + 1;
    s->info.cursor_row = cur.row + 1;
    // On failure the screen is cleared and the fatal handler gets code 3, and the slot stays
    // unsaved, so a later restore ignores it and the terminal is never taken.
    try {
        s->cells = video_.vid_read_rect(0, 0, video_.rows() - 1, video_.columns() - 1);
    } catch (const std::bad_alloc&) {
        video_.clear(text_attribute_);
        if (fatal_) fatal_("Insufficient memory for request\n", 3);
        return;
    }
    s->cursor_start = cur.start;
    s->cursor_end = cur.end;
    s->saved = true;
    if (slot == kSlotDosScreen && take_terminal_) take_terminal_(true);
}

void Screen::restore_screen(int slot) {
    SaveSlot* s = find(slot);
    if (s == nullptr || !s->saved) return;
    // The 1-based window in info gives the rectangle: win_top and win_left are 1 and the saved
    // rows and columns are the other corner, so it covers 0..rows-1 by 0..columns-1, the area
    // save_screen read.
    video_.vid_write_rect(s->info.win_top - 1, s->info.win_left - 1, s->info.win_bottom - 1,
                          s->info.win_right - 1, s->cells);
    platform::CursorState cur = video_.cursor();
    cur.row = s->info.cursor_row - 1;
    cur.column = s->info.cursor_column - 1;
    // The saved start line carries the hidden bit, so visibility comes back too.
    cur.start = s->cursor_start;
    cur.end = s->cursor_end;
    video_.set_cursor(cur);
    *s = SaveSlot{};
    if (slot == kSlotDosScreen && take_terminal_) take_terminal_(false);
}

void Screen::restore_cursor_shape(int slot) {
    SaveSlot* s = find(slot);
    if (s == nullptr || !s->saved) return;
    video_.cursor_shape(s->cursor_start, s->cursor_end);
}

void Screen::restore_text_attribute(int slot) {
    SaveSlot* s = find(slot);
    if (s == nullptr || !s->saved) return;
    text_attribute_ = s->info.attribute;
}

}  // namespace zefra
