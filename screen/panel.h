// Layout strings and the status panel. A layout string carries its own
// place and colours: four digits RRCC (99 keeps the window's current row or
// column), then text in segments, each led by a mode character that picks
// the colour of what follows; a backquote shows as a blank and makes the
// rest plain text. The status panel (window 9 of the run screen) draws its
// labels and every field through them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/windows.h"

namespace zefra {

constexpr int kPanelWindow = 9;

// The colour mode a layout character selects, or -1 for a text character.
int layout_mode(char c);

void put_layout(WindowManager& windows, int window, std::string_view text);
// Draws each string in order up to the first empty one.
void put_layout_list(WindowManager& windows, int window, const std::vector<std::string>& list);
// The value right-aligned in width columns after the prefix.
void put_layout_int(WindowManager& windows, int window, std::string_view prefix, int width,
                    std::int16_t value);
// The value right-aligned in 11 columns, of which the last width are drawn
// after the prefix: a value wider than the field loses its leading digits.
void put_layout_long(WindowManager& windows, int window, std::string_view prefix, int width,
                     std::int64_t value);
// Prefix and text; mode characters inside the text take effect.
void put_layout_text(WindowManager& windows, int window, std::string_view prefix,
                     std::string_view text);

// The 16 label strings of the status panel.
const std::vector<std::string>& panel_labels();

// The fields of the status panel, each written where and how it always was.
class StatusPanel {
  public:
    explicit StatusPanel(WindowManager& windows) : windows_(windows) {}

    void labels();
    void test_banner();
    void source_label(std::string_view label);
    void target_label(std::string_view label);
    void source_path(std::string_view path);
    void source_file(std::string_view name);
    // Blanks the source name over count columns (the copy corrects a name).
    void blank_source_file(int count);
    void file_size(std::int64_t size);
    void file_progress(std::int64_t copied);
    void clear_file_progress();
    // Date and time of a DOS packed date and time.
    void file_date_time(std::uint16_t date, std::uint16_t time);
    void attributes(std::uint8_t attr);
    void found_totals(std::int64_t files, std::int64_t chars);
    void target_path(std::string_view path);
    void target_file(std::string_view name);
    void elapsed(std::uint16_t seconds);
    void disks(int count);
    void files_done(std::int64_t files);
    void chars_done(std::int64_t chars);
    // Free space while the run goes, and with separators at the end of a
    // file and of the run.
    void free_space(std::int64_t bytes);
    void free_space_grouped(std::int64_t bytes);

  private:
    WindowManager& windows_;
};

// The elapsed-time text of the panel: minutes and seconds, "%2u:%02u".
std::string elapsed_text(std::uint16_t seconds);
// "----" with R, H, S and A for read-only, hidden, system and archive.
std::string attribute_text(std::uint8_t attr);

}  // namespace zefra
