// Reading keys: every key the program reads goes through get_key, which
// serves F1 (the help viewer) and F3 (the DOS-command box) wherever the
// program waits; the pauses, the sounds and the DOS-command box sit here too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "options/copy_options.h"

namespace zefra {

class Display;
class HelpViewer;
class Screen;
class WindowManager;
namespace platform {
class CommandProcessor;
class TerminalScreen;
}  // namespace platform

// Key values: the character code for ordinary keys, minus the BIOS scan code
// for extended keys, 0 for a key code of 0 (Ctrl-Break).
enum : int {
    kKeyBreak = 0,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEsc = 27,
    kKeySpace = 32,
    kKeyShiftTab = -15,
    kKeyAltR = -19,
    kKeyAltU = -22,
    kKeyAltL = -38,
    kKeyAltX = -45,
    kKeyAltC = -46,
    kKeyF1 = -59,
    kKeyF2 = -60,
    kKeyF3 = -61,
    kKeyF10 = -68,
    kKeyHome = -71,
    kKeyUp = -72,
    kKeyPgUp = -73,
    kKeyLeft = -75,
    kKeyRight = -77,
    kKeyEnd = -79,
    kKeyDown = -80,
    kKeyPgDn = -81,
    kKeyInsert = -82,
    kKeyDel = -83,
    kKeyCtrlEnd = -117,
};

// The keyboard and the console as Keys sees them; tests script them.
struct KeyIo {
    std::function<std::uint16_t()> read_key;      // waits for a BIOS key word
    std::function<bool()> key_waiting;            // a key is in the buffer
    std::function<void()> flush_keys;             // drops type-ahead
    std::function<void(std::string_view)> write;  // standard output (code page 437)
    std::function<void()> bell;                   // one note of the speaker
};

// The real keyboard, standard output and the terminal bell.
KeyIo console_key_io();

// What F1 and F3 need. Without windows (plain output, tests) F1 shows help
// only where a terminal can be taken for it, and F3 asks for a command line.
struct KeysContext {
    WindowManager* windows = nullptr;
    Screen* screen = nullptr;
    platform::TerminalScreen* terminal = nullptr;  // left while a DOS command runs
    HelpViewer* help = nullptr;
    platform::CommandProcessor* commands = nullptr;
};

KeysContext keys_context(Display& display, HelpViewer* help, platform::CommandProcessor* commands);

// The command box keeps the last command, at most this long.
constexpr int kCommandWidth = 70;
// The plain-mode line input takes at most this many characters.
constexpr int kCommandLineMax = 69;

class Keys {
  public:
    explicit Keys(const CopyOptions& options, KeyIo io = console_key_io());

    // Missing members of the io keep the console's.
    void set_io(KeyIo io);
    // Called after every key read: while the program waited, the user may
    // have changed disks.
    void set_after_key(std::function<void()> after) { after_key_ = std::move(after); }
    // Called before every key read: what the program has done so far is on
    // its disks while it waits.
    void set_before_key(std::function<void()> before) { before_key_ = std::move(before); }
    void set_context(const KeysContext& context) { context_ = context; }

    // Waits for one key and returns its key value; F1 and F3 are served
    // inside and never returned while they are active.
    int get_key();
    // Attention sound, then get_key.
    int beep_get_key();
    // Drops waiting keys (each through get_key), then get_key.
    int flush_get_key();
    // Drops waiting keys, then beep_get_key: the pause between files and
    // before prompts.
    int wait_key();
    // Whether a key is waiting.
    bool key_waiting() const;
    // Sound pattern (1 attention, 3 triple, 7 invalid key); other numbers
    // play nothing.
    void play_sound(int pattern);

    // F3 opens the box only while this is on; the help viewer turns it off
    // before each read and an ordinary key turns it on again.
    void set_dos_escape(bool on) { dos_escape_ = on; }
    bool dos_escape() const { return dos_escape_; }
    bool help_guard() const { return help_guard_; }
    bool command_box_open() const { return box_busy_; }
    const std::string& last_command() const { return command_; }

    // The F3 box: in window mode a window over the screen, else a line.
    void dos_command_box();

  private:
    bool window_mode() const;
    void serve_help();
    void help_from_key();
    void command_box_window();
    void command_box_plain();
    void run_command();
    std::string read_line(int max);
    std::uint16_t read_word();
    void write(std::string_view text) const { io_.write(text); }

    const CopyOptions& options_;
    KeyIo io_;
    KeysContext context_;
    std::function<void()> before_key_;
    std::function<void()> after_key_;
    bool help_guard_ = false;  // help is up from F1: F1 is an ordinary key
    bool dos_escape_ = true;
    bool box_busy_ = false;
    std::string command_;  // the last command typed
};

}  // namespace zefra
