#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/codepage.h"

namespace zefra::platform {
namespace {

// Terminal state saved while a key is read raw. Process-wide because the
// terminal is: the exit path must be able to put it back from anywhere.
struct RawTerminal {
    bool active = false;
    termios saved{};
};
RawTerminal& raw_terminal() {
    static RawTerminal state;
    return state;
}

bool input_is_terminal() { return isatty(STDIN_FILENO) != 0; }

void enter_raw() {
    RawTerminal& raw = raw_terminal();
    if (raw.active || tcgetattr(STDIN_FILENO, &raw.saved) != 0) return;
    termios t = raw.saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) raw.active = true;
}

// One byte of input, or -1 at the end or on an error.
int read_byte() {
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

bool byte_waiting(int timeout_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN) != 0;
}

std::uint16_t key_of_byte(int c) {
    switch (c) {
        case '\r':
        case '\n':
            return kKeyEnter;
        case 0x1B:
            return kKeyEsc;
        case 0x08:
        case 0x7F:
            return 0x0E08;
        case '\t':
            return 0x0F09;
        default:
            return static_cast<std::uint16_t>(c & 0xFF);
    }
}

// A UTF-8 sequence led by `lead` becomes one code page 437 character.
std::uint16_t key_of_utf8(int lead) {
    std::string seq(1, static_cast<char>(lead));
    const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
    for (int i = 0; i < extra; ++i) {
        const int c = read_byte();
        if (c < 0) break;
        seq.push_back(static_cast<char>(c));
    }
    const std::string cp = utf8_to_cp437(seq);
    return cp.empty() ? static_cast<std::uint16_t>('?') : static_cast<std::uint8_t>(cp[0]);
}

}  // namespace

std::uint16_t read_key() {
    const bool terminal = input_is_terminal();
    if (terminal) enter_raw();
    const int c = read_byte();
    std::uint16_t key = kKeyEsc;
    if (c >= 0x80) {
        key = key_of_utf8(c);
    } else if (c == 0x1B && terminal && byte_waiting(50)) {
        // An escape sequence (arrow, function key): the full decoder belongs
        // to the screen; here the sequence is consumed and read as Esc.
        while (byte_waiting(10) && read_byte() >= 0) {
        }
    } else if (c >= 0) {
        key = key_of_byte(c);
    }
    if (terminal) restore_keyboard();
    return key;
}

bool key_waiting() { return input_is_terminal() && byte_waiting(0); }

void flush_keys() {
    if (input_is_terminal()) tcflush(STDIN_FILENO, TCIFLUSH);
}

void restore_keyboard() {
    RawTerminal& raw = raw_terminal();
    if (!raw.active) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw.saved);
    raw.active = false;
}

}  // namespace zefra::platform
