// Reading keys: every key the program reads goes through get_key, which
// hands each key to the hot-key handler first, so F1 (the help viewer) and
// F3 (the DOS-command box) are served wherever the program waits; the
// pauses, the sounds and the console's line input sit here too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "options/copy_options.h"

namespace zefra {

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

// Sees every key value get_key reads, before it is returned: true when the
// handler served the key (get_key then reads another), false when the key
// is the caller's. The keys it serves live above the console.
using HotKeyHandler = std::function<bool(int key)>;

class Keys {
  public:
    explicit Keys(const CopyOptions& options, KeyIo io = console_key_io());

    // Missing members of the io keep the console's.
    void set_io(KeyIo io);
    // Called after every key read: while the program waited, the user may
    // have changed disks.
    void set_after_key(std::function<void()> after) { after_key_ = std::move(after); }
    // Keys read so far: the user may have changed disks at any of them.
    std::uint64_t keys_read() const { return keys_read_; }
    // Called before every key read: what the program has done so far is on
    // its disks while it waits.
    void set_before_key(std::function<void()> before) { before_key_ = std::move(before); }
    void set_hot_keys(HotKeyHandler handler) { hot_keys_ = std::move(handler); }

    // Waits for one key and returns its key value; the keys the hot-key
    // handler serves are never returned.
    int get_key();
    // Attention sound, then get_key.
    int beep_get_key();
    // Drops waiting keys (each through get_key), then get_key.
    int flush_get_key();
    // Drops waiting keys, then beep_get_key: the pause between files and
    // before prompts.
    int wait_key();
    // The same, but Ctrl-C comes back as kKeyBreak, for a screen whose own
    // rules say what Ctrl-Break does there.
    int wait_key_or_break();
    // Whether a key is waiting.
    bool key_waiting() const;
    // Sound pattern (1 attention, 3 triple, 7 invalid key); other numbers
    // play nothing.
    void play_sound(int pattern);

    // F3 opens the box only while this is on; the help viewer turns it off
    // before each read and an ordinary key turns it on again.
    void set_dos_escape(bool on) { dos_escape_ = on; }
    bool dos_escape() const { return dos_escape_; }

    // What the hot-key handler reads and writes with: one BIOS key word
    // (through the before and after hooks, never echoed nor handed to the
    // handler), a line typed on the console, and standard output.
    std::uint16_t read_word();
    // Typed characters echoed, Backspace takes one back, Enter ends the line;
    // Esc and Ctrl-Break give an empty line. At most max characters.
    std::string read_line(int max);
    void write(std::string_view text) const { io_.write(text); }

  private:
    const CopyOptions& options_;
    KeyIo io_;
    HotKeyHandler hot_keys_;
    std::function<void()> before_key_;
    std::function<void()> after_key_;
    std::uint64_t keys_read_ = 0;
    bool dos_escape_ = true;
};

}  // namespace zefra
