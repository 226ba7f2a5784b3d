#include "platform/terminal/terminal_session.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/host/work_files.h"
#include "platform/posix_io.h"
#include "platform/system.h"
#include "platform/terminal/keyboard.h"

namespace zefra::platform {
namespace {

// The terminal is one per process, and the signal handlers must find the
// session that owns it; these are the only statics of the screen layer.
TerminalScreen* g_owner = nullptr;
volatile sig_atomic_t g_screen_taken = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

constexpr int kEndSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                               SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

void write_all(int fd, const char* data, std::size_t size) {
    write_fully(fd, data, size);
}

// Async-signal-safe: write(2) only. Also run by the keyboard's own signal
// handlers once they have given the keyboard back.
void leave_from_signal() {
    if (g_screen_taken == 0) return;
    const std::string_view leave = terminal_leave_sequence();
    write_all(STDOUT_FILENO, leave.data(), leave.size());
    g_screen_taken = 0;
}

// Remove the work files of copies in progress, give the screen and the
// keyboard back, then let the signal end the process as it would have.
void on_end_signal(int sig) {
    const int saved_errno = errno;
    remove_work_files();
    leave_from_signal();
    restore_keyboard();
    write_pending_stdout();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved_errno;
}

void on_resize(int) {
    g_resized = 1;
}

// Back from a suspension: the shell had the terminal, so the screen is
// taken again and drawn whole at the next redraw.
void on_continue(int) {
    g_continued = 1;
}

void leave_owner() {
    if (g_owner != nullptr) g_owner->leave();
}

bool hold_for_owner(std::string_view utf8) {
    if (g_owner == nullptr || !g_owner->active()) return false;
    g_owner->hold_output(utf8);
    return true;
}

// Held output beyond this is dropped rather than growing without end.
constexpr std::size_t kHoldLimit = 1 << 20;

void install_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : kEndSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal the user's shell ignores (nohup) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    struct sigaction redraw {};
    sigemptyset(&redraw.sa_mask);
    // No SA_RESTART: a key wait is interrupted so it can redraw.
    redraw.sa_flags = 0;
    redraw.sa_handler = on_resize;
    sigaction(SIGWINCH, &redraw, nullptr);
    redraw.sa_handler = on_continue;
    sigaction(SIGCONT, &redraw, nullptr);
    set_terminal_cleanup(leave_from_signal);
}

bool terminal_size(int& rows, int& columns) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return false;
    rows = ws.ws_row;
    columns = ws.ws_col;
    return true;
}

}  // namespace

class TerminalScreen::FdSink : public OutputSink {
  public:
    void write(std::string_view bytes) override {
        // Text the program printed through the C library goes out first.
        flush_stdout();
        write_all(STDOUT_FILENO, bytes.data(), bytes.size());
    }
};

TerminalScreen::TerminalScreen() : sink_(std::make_unique<FdSink>()), renderer_(*sink_) {
    video_.set_colour(detect_colour_display());
    video_.set_on_change([this] { present_if_due(); });
}

TerminalScreen::~TerminalScreen() {
    leave();
    video_.set_on_change({});
}

void TerminalScreen::enter() {
    if (active_ || !stdout_is_terminal()) return;
    if (g_owner != nullptr && g_owner != this) g_owner->leave();
    if (!hooks_registered_) {
        static bool process_hooks = false;
        if (!process_hooks) {
            process_hooks = true;
            set_stdout_hold(hold_for_owner);
            std::atexit(leave_owner);
            install_handlers();
        }
        hooks_registered_ = true;
    }
    g_owner = this;
    flush_stdout();
    const std::string_view enter_bytes = terminal_enter_sequence();
    write_all(STDOUT_FILENO, enter_bytes.data(), enter_bytes.size());
    g_screen_taken = 1;
    active_ = true;
    g_resized = 0;
    g_continued = 0;
    int rows = kScreenRows, columns = kScreenColumns;
    if (terminal_size(rows, columns)) renderer_.set_terminal_size(rows, columns);
    renderer_.invalidate();
    present();
}

void TerminalScreen::leave() {
    if (!active_) return;
    active_ = false;
    flush_stdout();
    const std::string_view leave_bytes = terminal_leave_sequence();
    write_all(STDOUT_FILENO, leave_bytes.data(), leave_bytes.size());
    g_screen_taken = 0;
    if (g_owner == this) g_owner = nullptr;
    write_all(STDOUT_FILENO, held_.data(), held_.size());
    held_.clear();
    // The next enter draws everything again.
    renderer_.invalidate();
}

void TerminalScreen::take_terminal_events() {
    if (g_continued != 0) {
        g_continued = 0;
        const std::string_view enter_bytes = terminal_enter_sequence();
        write_all(STDOUT_FILENO, enter_bytes.data(), enter_bytes.size());
        g_screen_taken = 1;
        g_resized = 1;
    }
    if (g_resized == 0) return;
    g_resized = 0;
    int rows = 0, columns = 0;
    if (terminal_size(rows, columns)) renderer_.set_terminal_size(rows, columns);
    // Some terminals move or clear the alternate screen's content on resize.
    renderer_.invalidate();
}

void TerminalScreen::present() {
    if (!active_) return;
    take_terminal_events();
    renderer_.render(video_);
    rendered_generation_ = video_.generation();
    limiter_.mark(RefreshLimiter::Clock::now());
}

void TerminalScreen::present_if_due() {
    if (!active_) return;
    const bool events = g_resized != 0 || g_continued != 0;
    if (!events && video_.generation() == rendered_generation_) return;
    if (!events && !limiter_.due(RefreshLimiter::Clock::now())) return;
    take_terminal_events();
    renderer_.render(video_);
    rendered_generation_ = video_.generation();
}

void TerminalScreen::hold_output(std::string_view utf8) {
    if (held_.size() + utf8.size() <= kHoldLimit) held_.append(utf8);
}

void present_screen() {
    if (g_owner != nullptr) g_owner->present();
}

void present_screen_if_due() {
    if (g_owner != nullptr) g_owner->present_if_due();
}

}  // namespace zefra::platform
