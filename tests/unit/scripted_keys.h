// Keys from a script for Keys::set_io: each read takes the next BIOS key
// word, and once the script is used up every read is Esc, as at the end of
// piped answers. The first `waiting` keys count as type-ahead. Standard
// output and bells are recorded; `on_read` runs before each read, so a test
// can look at the screen while the program waits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "platform/terminal/key_decoder.h"

namespace zefra::test {

// Key words the decoder's list does not name.
enum : std::uint16_t {
    kWordF2 = 0x3C00,
    kWordF3 = 0x3D00,
    kWordAltR = 0x1300,
    kWordAltU = 0x1600,
    kWordAltL = 0x2600,
    kWordAltX = 0x2D00,
    kWordAltC = 0x2E00,
};

struct ScriptedKeys {
    std::deque<std::uint16_t> keys;
    int waiting = 0;
    std::string output;
    int bells = 0;
    int reads = 0;
    std::function<void()> on_read;

    void add(const std::vector<std::uint16_t>& more) {
        keys.insert(keys.end(), more.begin(), more.end());
    }
    // Characters typed one by one.
    void type(const std::string& text) {
        for (char c : text) keys.push_back(static_cast<std::uint8_t>(c));
    }

    KeyIo io() {
        KeyIo io;
        io.read_key = [this]() -> std::uint16_t {
            ++reads;
            if (on_read) on_read();
            if (waiting > 0) --waiting;
            if (keys.empty()) return platform::kBiosEsc;
            const std::uint16_t key = keys.front();
            keys.pop_front();
            return key;
        };
        io.key_waiting = [this] { return waiting > 0 && !keys.empty(); };
        io.flush_keys = [this] {
            while (waiting > 0 && !keys.empty()) {
                keys.pop_front();
                --waiting;
            }
        };
        io.write = [this](std::string_view text) { output += text; };
        io.bell = [this] { ++bells; };
        return io;
    }
};

// Printable text of a key script, for failure messages.
inline std::string describe_keys(const std::vector<std::uint16_t>& keys) {
    std::string text;
    for (std::uint16_t k : keys) {
        const int ch = k & 0xFF;
        if (ch >= 0x20 && ch < 0x7F) {
            text += static_cast<char>(ch);
        } else {
            char word[10];
            std::snprintf(word, sizeof word, "<%04X>", k);
            text += word;
        }
    }
    return text;
}

}  // namespace zefra::test
