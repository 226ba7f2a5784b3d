// The raw-terminal keyboard: bytes from standard input through the key
// decoder. The terminal stays without echo and line editing from the first
// key until the program ends, so type-ahead is neither shown nor held back
// until Enter; Ctrl-C is a key only while a key is being read.
#include "platform/terminal/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/work_files.h"
#include "platform/system.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_session.h"

namespace zefra::platform {
namespace {

// How long the rest of an escape sequence may take before a lone Esc is a
// key. Sequences arrive in one write; 50 ms leaves room for a slow link.
constexpr int kSequenceGapMs = 50;

// The terminal is process-wide state: the exit paths and the signal handlers
// must be able to give it back from anywhere.
struct Keyboard {
    KeyDecoder decoder;
    volatile sig_atomic_t raw = 0;      // the terminal runs in `quiet` or `reading`
    volatile sig_atomic_t reading = 0;  // inside read_key: `reading` is set
    termios saved{};                    // the user's settings
    termios quiet{};                    // between reads: no echo, no line editing
    termios reading_mode{};             // while reading: signals off as well
    bool hooks_installed = false;
    bool input_ended = false;  // answers exhausted: every key is Esc
    void (*volatile cleanup)() = nullptr;
    std::function<void(int)> input_failure;
};

Keyboard& keyboard() {
    static Keyboard k;
    return k;
}

bool input_is_terminal() {
    return isatty(STDIN_FILENO) != 0;
}

// Async-signal-safe: tcsetattr only.
void give_terminal_back() {
    Keyboard& k = keyboard();
    if (k.raw == 0) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &k.saved);
    k.raw = 0;
}

void apply_mode() {
    Keyboard& k = keyboard();
    tcsetattr(STDIN_FILENO, TCSANOW, k.reading != 0 ? &k.reading_mode : &k.quiet);
}

void on_ending_signal(int sig) {
    const int saved_errno = errno;
    remove_work_files();
    give_terminal_back();
    if (auto cleanup = keyboard().cleanup) cleanup();
    write_pending_stdout();
    signal(sig, SIG_DFL);
    raise(sig);
    errno = saved_errno;
}

void on_stop_signal(int sig) {
    const int saved_errno = errno;
    Keyboard& k = keyboard();
    const bool was_raw = k.raw != 0;
    give_terminal_back();
    write_pending_stdout();
    signal(sig, SIG_DFL);
    raise(sig);  // stops here until the shell continues the program
    struct sigaction again {};
    again.sa_handler = on_stop_signal;
    sigemptyset(&again.sa_mask);
    sigaction(sig, &again, nullptr);
    if (was_raw) {
        k.raw = 1;
        apply_mode();
    }
    errno = saved_errno;
}

void install_hooks() {
    Keyboard& k = keyboard();
    if (k.hooks_installed) return;
    k.hooks_installed = true;
    std::atexit(restore_keyboard);
    struct Hook {
        int sig;
        void (*handler)(int);
    };
    const Hook hooks[] = {{SIGINT, on_ending_signal},
                          {SIGTERM, on_ending_signal},
                          {SIGHUP, on_ending_signal},
                          {SIGQUIT, on_ending_signal},
                          {SIGTSTP, on_stop_signal}};
    for (const Hook& h : hooks) {
        struct sigaction old {};
        // A signal the program was started to ignore stays ignored.
        if (sigaction(h.sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = h.handler;
        sigemptyset(&act.sa_mask);
        sigaction(h.sig, &act, nullptr);
    }
}

// Takes the terminal raw (once); false when standard input is no terminal.
bool enter_raw() {
    Keyboard& k = keyboard();
    if (k.raw != 0) return true;
    if (!input_is_terminal() || tcgetattr(STDIN_FILENO, &k.saved) != 0) return false;
    k.quiet = k.saved;
    k.quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    k.quiet.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    k.quiet.c_cc[VMIN] = 1;
    k.quiet.c_cc[VTIME] = 0;
    k.reading_mode = k.quiet;
    k.reading_mode.c_lflag &= static_cast<tcflag_t>(~ISIG);
    install_hooks();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &k.quiet) != 0) return false;
    k.raw = 1;
    return true;
}

void set_reading(bool on) {
    Keyboard& k = keyboard();
    k.reading = on ? 1 : 0;
    if (k.raw != 0) apply_mode();
}

// One byte of input; -1 at the end or on an error, -2 when `timeout_ms`
// (not negative) passes first. A key wait on the terminal (`show`) draws the
// screen first and again whenever a signal (a resize) interrupts it, so what
// the user answers is always on the screen; a mere poll leaves the drawing
// to the screen's own rate.
int next_byte(int timeout_ms, bool show) {
    if (show) present_screen();
    for (;;) {
        if (timeout_ms >= 0) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&p, 1, timeout_ms);
            if (ready < 0 && errno == EINTR) {
                if (show) present_screen();
                continue;
            }
            if (ready == 0) return -2;
        }
        unsigned char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) {
            if (show) present_screen();
            continue;
        }
        if (n < 0) {
            const int error = errno;
            if (keyboard().input_failure) keyboard().input_failure(error);
        }
        return -1;
    }
}

// Feeds bytes until the decoder has a key; the end of input reads as Esc.
// A held sequence waits only a moment for its rest, also on a pipe, so a
// lone Esc never waits for a next answer that may not come.
std::uint16_t decode_next(bool terminal) {
    Keyboard& k = keyboard();
    while (!k.decoder.has_key()) {
        if (k.input_ended) return kBiosEsc;
        const bool pending = k.decoder.pending();
        const int b = next_byte(pending ? kSequenceGapMs : -1, terminal && !pending);
        if (b == -2) {
            k.decoder.finish();
        } else if (b < 0) {
            k.decoder.finish();
            // Keys already decoded still count; the end itself is one Esc.
            if (!k.decoder.has_key()) k.input_ended = true;
        } else {
            k.decoder.feed(static_cast<unsigned char>(b));
        }
    }
    return k.decoder.take_key();
}

}  // namespace

void set_input_failure(std::function<void(int error)> on_failure) {
    keyboard().input_failure = std::move(on_failure);
}

std::uint16_t read_key() {
    Keyboard& k = keyboard();
    if (!enter_raw()) return decode_next(input_is_terminal());
    if (k.decoder.has_key()) return k.decoder.take_key();
    set_reading(true);
    const std::uint16_t key = decode_next(true);
    set_reading(false);
    return key;
}

bool key_waiting() {
    Keyboard& k = keyboard();
    if (!enter_raw()) return false;
    // Take what has arrived, so a sequence that is no key is not "waiting".
    while (!k.decoder.has_key()) {
        const int b = next_byte(k.decoder.pending() ? kSequenceGapMs : 0, false);
        if (b == -2) {
            if (k.decoder.pending()) {
                k.decoder.finish();
                continue;
            }
            break;
        }
        if (b < 0) {
            k.decoder.finish();
            break;
        }
        k.decoder.feed(static_cast<unsigned char>(b));
    }
    return k.decoder.has_key();
}

void flush_keys() {
    if (!input_is_terminal()) return;
    tcflush(STDIN_FILENO, TCIFLUSH);
    keyboard().decoder.reset();
}

void restore_keyboard() {
    give_terminal_back();
}

void set_terminal_cleanup(void (*cleanup)()) {
    keyboard().cleanup = cleanup;
}

}  // namespace zefra::platform
