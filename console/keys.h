// Reading keys: every key the program reads goes through get_key, and the
// pauses and prompts of the run sit on top of it.
#pragma once

#include <string_view>

#include "options/copy_options.h"

namespace zefra {

// Key values: the character code for ordinary keys, minus the BIOS scan code
// for extended keys, 0 for a key code of 0 (Ctrl-Break).
enum : int {
    kKeyEnter = 13,
    kKeyEsc = 27,
    kKeyF1 = -59,
    kKeyF3 = -61,
};

class Keys {
public:
    explicit Keys(const CopyOptions& options) : options_(options) {}

    // Waits for one key and returns its key value.
    int get_key();
    // Attention sound, then get_key.
    int beep_get_key();
    // Drops waiting keys, then get_key.
    int flush_get_key();
    // Drops waiting keys, then beep_get_key: the pause between files and
    // before prompts.
    int wait_key();
    // Whether a key is waiting.
    bool key_waiting() const;
    // Sound pattern (1 attention, 3 triple, 7 invalid key); the terminal bell.
    void play_sound(int pattern);

private:
    const CopyOptions& options_;
};

}  // namespace zefra
