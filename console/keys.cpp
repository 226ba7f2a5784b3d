#include "console/keys.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/system.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"

namespace zefra {
namespace {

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

}  // namespace

KeyIo console_key_io() {
    return KeyIo{platform::read_key, platform::key_waiting, platform::flush_keys,
                 platform::write_stdout, platform::ring_bell};
}

Keys::Keys(const CopyOptions& options, KeyIo io) : options_(options) {
    set_io(std::move(io));
}

std::uint16_t Keys::read_word() {
    if (before_key_) before_key_();
    const std::uint16_t word = io_.read_key();
    ++keys_read_;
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

int Keys::get_key() {
    for (;;) {
        platform::flush_stdout();  // a question is seen before its answer is read
        const std::uint16_t word = read_word();
        const int ch = word & 0xFF;
        const int scan = word >> 8;
        if (options_.key_mode == KeyMode::kEcho) {
            char line[48];
            const int n = std::snprintf(line, sizeof line, "Got keypress:  %c %d\n", scan, scan);
            // The scan code as a character may be 0: the length counts, not the NUL.
            write(std::string_view(line, static_cast<std::size_t>(std::max(n, 0))));
        }
        const int key = ch == 0 ? -scan : ch;
        if (hot_keys_ && hot_keys_(key)) continue;
        if (ch == 0) return key;
        dos_escape_ = true;
        return ch;
    }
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
    const int key = wait_key_or_break();
    // A prompt answered with Ctrl-C ends the run as Ctrl-C during a copy does.
    if (key == kKeyBreak) platform::interrupt_program();
    return key;
}

int Keys::wait_key_or_break() {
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
