/*
 * Lays out the run screen's windows and drives them during a run. take_screen saves the user's
 * screen into kSlotDosScreen and hides the cursor before build defines the windows, and close
 * restores that slot after closing every window, so set_up comes before close. The kinds of
 * set_up_screen split setup into a colour reset, a full definition with labels, labels only and
 * bars only.
 */
#include "screen/run_screen.h"

namespace zefra {
namespace {

// Top, left, height, width and border of the run screen's windows.
struct WindowPlace {
    // A window number, its placement and size, and the border passed to qw_def.
    int window, top, left, height, width, border;
};
constexpr WindowPlace kTitle = {kWindowTitle, 0, 0, 1, 80, kBorderNone};
constexpr WindowPlace kBottom = {kWindowBottom, 24, 0, 1, 80, kBorderNone};
// Panel at rows 1..18 and columns 0..35, activity beside it at columns 36..79, messages at rows
// 19..23 below both; set_up_screen picks these by index.
constexpr WindowPlace kRunScreen[] = {
    {kWindowPanel, 1, 0, 18, 36, kBorderDouble},
    {kWindowMessages, 19, 0, 5, 80, kBorderDouble},
    {kWindowActivity, 1, 36, 18, 44, kBorderDouble},
};

void define(WindowManager& windows, const WindowPlace& p) {
    windows.qw_def(p.window, p.top, p.left, p.height, p.width, p.border);
}

// The title and bottom lines show as reverse-video bars.
void define_bars(WindowManager& windows) {
    for (const WindowPlace& bar : {kTitle, kBottom}) {
        // The mode 5 colours are copied into the normal slot before qw_def, so the window is
        // defined with them.
        windows.set_slot(bar.window, kSlotNormal, windows.slot(bar.window, kSlotMode5));
        define(windows, bar);
    }
}

}  // namespace

void set_up_screen(WindowManager& windows, int color_set, int kind) {
    // Kind 1 resets every window and applies the colour set; kind 2 defines on top of that without
    // resetting; an unknown kind does nothing.
    switch (kind) {
        case 1:
            windows.reset_all();
            windows.apply_colour_set(color_set);
            break;
        case 2:
            define_bars(windows);
            define(windows, kRunScreen[0]);
            // The messages window's normal colour takes its mode 2 colour before it is defined.
            windows.set_slot(kWindowMessages, kSlotNormal,
                             windows.slot(kWindowMessages, kSlotMode2));
            define(windows, kRunScreen[1]);
            define(windows, kRunScreen[2]);
            put_layout_list(windows, kWindowPanel, panel_labels());
            break;
        case 3:
            put_layout_list(windows, kWindowPanel, panel_labels());
            break;
        case 4:
            define_bars(windows);
            break;
        default:
            break;
    }
}

void RunScreen::video_init() {
    windows_.video_init();
    // Coming after video_init, the black-and-white option overrides the detected colour answer.
    if (options_.black_white) windows_.set_colour(false);
}

void RunScreen::set_up() {
    take_screen();
    build();
}

void RunScreen::take_screen() {
    video_init();
    screen_.save_screen(kSlotDosScreen);
    windows_.video().cursor_hide();
}

void RunScreen::build() {
    // Kind 1 runs before kind 2, so the windows are defined on reset slots carrying the chosen
    // colour set.
    set_up_screen(windows_, options_.color_set, 1);
    set_up_screen(windows_, options_.color_set, 2);
}

void RunScreen::pass_start(std::string_view title, std::string_view command_echo) {
    windows_.win_set_pos(kWindowTitle, 0, 0);
    windows_.qwprint(kWindowTitle, title);
    // The command echo goes on the top border row of the messages window from column 3, in mode 0.
    windows_.win_write(kWindowMessages, kRowTopBorder, 3, 0, command_echo);
}

void RunScreen::message(std::string_view text) {
    windows_.qwprint(kWindowMessages, text);
}

void RunScreen::activity(std::string_view text, bool highlight) {
    if (highlight) windows_.win_set_mode(kWindowActivity, 2);
    windows_.qwprint(kWindowActivity, text);
    // Going back to kNoMode keeps later activity lines unhighlighted.
    if (highlight) windows_.win_set_mode(kWindowActivity, kNoMode);
}

void RunScreen::clear_messages() {
    windows_.win_clear(kWindowMessages);
}

void RunScreen::clear_for_new_pass() {
    windows_.win_clear(kWindowMessages);
    windows_.win_clear(kWindowActivity);
    windows_.win_clear(kWindowPanel);
    // The labels are redrawn because clearing the panel wiped them.
    set_up_screen(windows_, options_.color_set, 3);
}

void RunScreen::close() {
    for (int w = 0; w < kWindowCount; ++w) windows_.win_close(w);
    screen_.restore_screen(kSlotDosScreen);
}

}  // namespace zefra
