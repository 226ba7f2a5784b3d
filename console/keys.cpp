#include "console/keys.h"

#include <cstdio>
#include <string>

#include "platform/keyboard.h"
#include "platform/system.h"

namespace zefra {

int Keys::get_key() {
    platform::flush_stdout();  // a question is seen before its answer is read
    const std::uint16_t word = platform::read_key();
    const int ch = word & 0xFF;
    const int scan = word >> 8;
    if (options_.key_mode == 1) {
        char line[48];
        std::snprintf(line, sizeof line, "Got keypress:  %c %d\n", scan, scan);
        platform::write_stdout(line);
    }
    if (ch != 0) return ch;
    return -scan;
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
    platform::flush_keys();
    return beep_get_key();
}

bool Keys::key_waiting() const { return platform::key_waiting(); }

void Keys::play_sound(int pattern) {
    // Only the patterns of the table sound; the bell stands for the speaker.
    if (options_.sound == 'N') return;
    if (pattern != 1 && pattern != 3 && pattern != 7) return;
    if (!platform::stdout_is_terminal()) return;
    platform::write_stdout("\a");
}

}  // namespace zefra
