#include "menu/hot_keys.h"

#include "console/keys.h"
#include "menu/field_editor.h"
#include "menu/help.h"
#include "platform/command/command.h"
#include "platform/system.h"
#include "screen/display.h"
#include "screen/run_screen.h"

namespace zefra {
namespace {

// The DOS-command box: window 3 at row 18, and the field of its command.
constexpr int kBoxTop = 18, kBoxLeft = 0, kBoxHeight = 5, kBoxWidth = 79;
constexpr int kBoxFieldRow = 1, kBoxFieldColumn = 2;
// Results of edit_field above this close the box.
constexpr int kLastRunResult = 10;

}  // namespace

HotKeysContext hot_keys_context(Display& display, HelpViewer* help,
                                platform::CommandProcessor* commands) {
    return HotKeysContext{&display.windows(), &display.screen(), &display.terminal(), help,
                          commands};
}

bool HotKeys::serve(int key) {
    if (key == kKeyF1 && context_.help != nullptr && !help_guard_ && !context_.help->showing()) {
        serve_help();
        return true;
    }
    if (key == kKeyF3 && keys_.dos_escape()) {
        dos_command_box();
        return true;
    }
    return false;
}

bool HotKeys::window_mode() const {
    return options_.display_mode == DisplayMode::kWindows && context_.windows != nullptr;
}

// The help needs the program's screen: in window mode it is there; in plain
// output it is taken for the time of the help where standard output is a
// terminal. Without one, F1 is dropped.
void HotKeys::serve_help() {
    if (context_.windows == nullptr) return;
    if (window_mode()) {
        help_from_key();
        return;
    }
    platform::TerminalScreen* terminal = context_.terminal;
    if (terminal == nullptr) return;
    const bool taken = !terminal->active();
    terminal->enter();
    if (terminal->active()) help_from_key();
    if (taken) terminal->leave();
}

// The viewer then leaves the screen as it finds it; the cursor comes back
// with its place, shape and visibility.
void HotKeys::help_from_key() {
    platform::VideoBuffer& video = context_.windows->video();
    const platform::CursorState cursor = video.cursor();
    help_guard_ = true;
    context_.help->set_called_from_prompt(true);
    context_.help->show_help();
    context_.help->set_called_from_prompt(false);
    help_guard_ = false;
    video.set_cursor(cursor);
}

void HotKeys::dos_command_box() {
    if (box_busy_) return;
    box_busy_ = true;
    if (window_mode() && context_.screen != nullptr) {
        command_box_window();
    } else {
        command_box_plain();
    }
    box_busy_ = false;
}

void HotKeys::command_box_window() {
    WindowManager& windows = *context_.windows;
    Screen& screen = *context_.screen;
    platform::VideoBuffer& video = windows.video();
    platform::TerminalScreen* terminal = context_.terminal;

    screen.save_screen(kSlotCommandBox);
    windows.set_save_under(kWindowCommandBox);
    windows.qw_def(kWindowCommandBox, kBoxTop, kBoxLeft, kBoxHeight, kBoxWidth, kBorderSingle);
    windows.qwprintf(kWindowCommandBox,
                     "Enter any valid DOS command or <ESC> to continue processing --\n");
    windows.qwprintf(kWindowCommandBox, "> ");

    FieldEditor editor(windows, keys_);
    for (;;) {
        int length = 0;
        const int result = editor.edit_field(kWindowCommandBox, kBoxFieldRow, kBoxFieldColumn,
                                             kCommandWidth, length, command_, kModeCurrent);
        if (result > kLastRunResult) break;
        windows.win_hide(kWindowCommandBox);
        screen.restore_text_attribute(kSlotDosScreen);
        // The command writes on the user's own screen, as it would from the
        // shell; the program's screen comes back after the key.
        const bool shown = terminal != nullptr && terminal->active();
        if (shown) terminal->leave();
        keys_.write("DOS COMMAND: " + command_ + "\n");
        video.cursor_show();
        run_command();
        video.cursor_hide();
        keys_.write("\npress any key to continue...\n");
        platform::flush_stdout();
        keys_.read_word();
        if (shown) terminal->enter();
        windows.win_show(kWindowCommandBox);
    }
    windows.win_close(kWindowCommandBox);
    screen.restore_screen(kSlotCommandBox);
}

void HotKeys::command_box_plain() {
    keys_.write("\nEnter DOS command: ");
    command_ = keys_.read_line(kCommandLineMax);
    if (command_.size() < 2) return;
    run_command();
    keys_.write("\npress any key to continue...\n");
}

void HotKeys::run_command() {
    if (context_.commands != nullptr) context_.commands->run(command_);
}

}  // namespace zefra
