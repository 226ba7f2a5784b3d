#include "console/keys.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "menu/field_editor.h"
#include "menu/help.h"
#include "platform/command.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "screen/display.h"
#include "screen/run_screen.h"

namespace zefra {
namespace {

constexpr int kScanF1 = 59;
constexpr int kScanF3 = 61;

// Sound patterns by number, with the notes each plays; the terminal bell
// stands for one note of the speaker, whatever its pitch and length.
struct SoundPattern {
    int number;
    int notes;
};
constexpr SoundPattern kSoundPatterns[] = {
    {1, 1},  // 256 Hz for 150 ms: error and attention beep
    {3, 3},  // 700 Hz three times, 50 ms each with 100 ms pauses
    {7, 1},  // 256 Hz for 50 ms: invalid key on an option screen
};

// The DOS-command box: window 3 at row 18, and the field of its command.
constexpr int kBoxTop = 18, kBoxLeft = 0, kBoxHeight = 5, kBoxWidth = 79;
constexpr int kBoxFieldRow = 1, kBoxFieldColumn = 2;
// Results of edit_field above this close the box.
constexpr int kLastRunResult = 10;

}  // namespace

KeyIo console_key_io() {
    return KeyIo{platform::read_key, platform::key_waiting, platform::flush_keys,
                 platform::write_stdout, platform::ring_bell};
}

KeysContext keys_context(Display& display, HelpViewer* help, platform::CommandProcessor* commands) {
    return KeysContext{&display.windows(), &display.screen(), &display.terminal(), help, commands};
}

Keys::Keys(const CopyOptions& options, KeyIo io) : options_(options) {
    set_io(std::move(io));
}

std::uint16_t Keys::read_word() {
    if (before_key_) before_key_();
    const std::uint16_t word = io_.read_key();
    if (after_key_) after_key_();
    return word;
}

void Keys::set_io(KeyIo io) {
    KeyIo console = console_key_io();
    if (!io.read_key) io.read_key = console.read_key;
    if (!io.key_waiting) io.key_waiting = console.key_waiting;
    if (!io.flush_keys) io.flush_keys = console.flush_keys;
    if (!io.write) io.write = console.write;
    if (!io.bell) io.bell = console.bell;
    io_ = std::move(io);
}

bool Keys::window_mode() const {
    return options_.windows == 1 && context_.windows != nullptr;
}

int Keys::get_key() {
    for (;;) {
        platform::flush_stdout();  // a question is seen before its answer is read
        const std::uint16_t word = read_word();
        const int ch = word & 0xFF;
        const int scan = word >> 8;
        if (options_.key_mode == 1) {
            char line[48];
            const int n = std::snprintf(line, sizeof line, "Got keypress:  %c %d\n", scan, scan);
            // The scan code as a character may be 0: the length counts, not the NUL.
            write(std::string_view(line, static_cast<std::size_t>(std::max(n, 0))));
        }
        if (ch == 0 && scan == kScanF1 && context_.help != nullptr && !help_guard_ &&
            !context_.help->showing()) {
            serve_help();
            continue;
        }
        if (ch == 0 && scan == kScanF3 && dos_escape_) {
            dos_command_box();
            continue;
        }
        if (ch == 0) return -scan;
        dos_escape_ = true;
        return ch;
    }
}

// The help needs the program's screen: in window mode it is there; in plain
// output it is taken for the time of the help where standard output is a
// terminal. Without one, F1 is dropped.
void Keys::serve_help() {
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
void Keys::help_from_key() {
    platform::VideoBuffer& video = context_.windows->video();
    const platform::CursorState cursor = video.cursor();
    help_guard_ = true;
    context_.help->set_called_from_prompt(true);
    context_.help->show_help();
    context_.help->set_called_from_prompt(false);
    help_guard_ = false;
    video.set_cursor(cursor);
}

int Keys::beep_get_key() {
    play_sound(1);
    return get_key();
}

int Keys::flush_get_key() {
    while (key_waiting()) get_key();
    return get_key();
}

int Keys::wait_key() {
    while (key_waiting()) get_key();
    io_.flush_keys();
    return beep_get_key();
}

bool Keys::key_waiting() const {
    return io_.key_waiting();
}

void Keys::play_sound(int pattern) {
    if (options_.sound == 'N') return;
    for (const SoundPattern& p : kSoundPatterns) {
        if (p.number != pattern) continue;
        for (int i = 0; i < p.notes; ++i) io_.bell();
        return;
    }
}

void Keys::dos_command_box() {
    if (box_busy_) return;
    box_busy_ = true;
    if (window_mode() && context_.screen != nullptr) {
        command_box_window();
    } else {
        command_box_plain();
    }
    box_busy_ = false;
}

void Keys::command_box_window() {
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

    FieldEditor editor(windows, *this);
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
        write("DOS COMMAND: " + command_ + "\n");
        video.cursor_show();
        run_command();
        video.cursor_hide();
        write("\npress any key to continue...\n");
        platform::flush_stdout();
        read_word();
        if (shown) terminal->enter();
        windows.win_show(kWindowCommandBox);
    }
    windows.win_close(kWindowCommandBox);
    screen.restore_screen(kSlotCommandBox);
}

void Keys::command_box_plain() {
    write("\nEnter DOS command: ");
    command_ = read_line(kCommandLineMax);
    if (command_.size() < 2) return;
    run_command();
    write("\npress any key to continue...\n");
}

void Keys::run_command() {
    if (context_.commands != nullptr) context_.commands->run(command_);
}

// The console's line input: typed characters echoed, Backspace takes one
// back, Enter ends the line. Esc and Ctrl-Break give an empty line, so the
// end of piped answers (read as Esc) never waits for more.
std::string Keys::read_line(int max) {
    std::string line;
    for (;;) {
        platform::flush_stdout();
        const std::uint16_t word = read_word();
        const int ch = word & 0xFF;
        if (ch == kKeyEnter) {
            write("\n");
            return line;
        }
        if (ch == kKeyEsc || word == platform::kBiosBreak) {
            write("\n");
            return {};
        }
        if (ch == kKeyBackspace) {
            if (!line.empty()) {
                line.pop_back();
                write("\b \b");
            }
            continue;
        }
        if (ch < ' ') continue;  // extended and control keys have no place in the line
        if (static_cast<int>(line.size()) >= max) {
            play_sound(1);
            continue;
        }
        line += static_cast<char>(ch);
        write(std::string(1, static_cast<char>(ch)));
    }
}

}  // namespace zefra
