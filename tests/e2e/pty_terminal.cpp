/*
 * Runs the program on a pseudo-terminal made by forkpty and keeps a libvterm screen of what it
 * writes, so tests can poll cell text, colours and terminal state. start builds the environment
 * and argv and forks the child; pump reads the non-blocking master side and passes the bytes to
 * feed. feed keeps the raw bytes, parses them into the screen and writes the terminal's replies
 * back to the program. wait_for, send_keys and exit_status all make progress by calling pump, in
 * slices of 50 ms or less. The screen callbacks update the alternate-screen, cursor and bell state
 * that predicates and send_keys read, and reap records the exit status once the child has been
 * collected.
 */
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

namespace zefra::test {

// The user pointer is the PtyTerminal registered in the constructor; being a friend lets these
// static callbacks write its private screen state.
struct TermCallbacks {
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<PtyTerminal*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            self->alt_screen_ = value->boolean != 0;
            // Latches: once the program has taken the alternate screen this stays true, even after
            // it leaves again.
            self->alt_screen_seen_ = self->alt_screen_seen_ || self->alt_screen_;
        }
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<PtyTerminal*>(user)->bells_;
        return 1;
    }
};

namespace {

// Entries are positional, so each must sit at the slot of the library struct's field it fills;
// only the property and bell hooks are set, the others stay null.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, &TermCallbacks::settermprop, &TermCallbacks::bell,
    nullptr, nullptr, nullptr,
};

// Standard UTF-8 encoding by code point range; e.g. 0xE9 gives 0xC0|(0xE9>>6)=0xC3 and
// 0x80|(0xE9&0x3F)=0xA9.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The terminal may hand back a colour set by index as an RGB value of its
// palette; the palette's first 16 entries map it back.
int colour_index(VTerm* vt, const VTermColor& colour, bool foreground) {
    // Default colours give -1, the same value a default CellColour holds, so whole CellColour
    // values compare directly.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return -1;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    VTermState* state = vterm_obtain_state(vt);
    for (int i = 0; i < 16; ++i) {
        VTermColor entry;
        vterm_state_get_palette_color(state, i, &entry);
        vterm_state_convert_color_to_rgb(state, &entry);
        if (entry.rgb.red == colour.rgb.red && entry.rgb.green == colour.rgb.green &&
            entry.rgb.blue == colour.rgb.blue) {
            return i;
        }
    }
    // -2 when the RGB value matches none of the first 16 palette entries (a higher palette entry
    // or a direct colour), kept apart from -1 for default.
    return -2;
}

}  // namespace

PtyTerminal::PtyTerminal(Sandbox& sandbox, int rows, int columns)
    : sandbox_(sandbox), rows_(rows), columns_(columns) {
    // UTF-8 input is decoded into code points, and alternate-screen switching is enabled so the
    // ALTSCREEN property reaches settermprop.
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
    // An unreaped child is killed and collected with a blocking wait, so no program outlives the
    // test.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
}

void PtyTerminal::start(const std::vector<std::string>& args, const std::string& shell_prelude) {
    // One program per terminal; a second start throws.
    if (pid_ > 0) throw std::logic_error("the program was started already");
    std::vector<std::string> env_strings;
    for (const std::string& entry : sandbox_.environment()) {
        // These are dropped from the sandbox environment so the program sees only the TERM set
        // here and takes its size from the pty's window size.
        if (entry.starts_with("TERM=") || entry.starts_with("NO_COLOR=") ||
            entry.starts_with("COLUMNS=") || entry.starts_with("LINES=")) {
            continue;
        }
        env_strings.push_back(entry);
    }
    env_strings.push_back("TERM=xterm-256color");

    std::vector<std::string> argv_strings;
    if (!shell_prelude.empty()) {
        // The shell passes the binary as $0 and the arguments as $@, and exec replaces the shell
        // in the same process, so signal and reap reach the program itself.
        argv_strings = {"/bin/sh", "-c", shell_prelude + "; exec \"$0\" \"$@\""};
    }
    argv_strings.push_back(ZEFRA_BINARY);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());

    std::vector<char*> argv, envp;
    // The char* pointers point into argv_strings and env_strings, which must not change after
    // this; everything is built before the fork so the child only has to chdir and exec.
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string cwd = sandbox_.cwd().string();

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    // The child gets the slave side as its controlling terminal, sized rows_ by columns_.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        // The test process may ignore or block signals; the program must not
        // inherit that.
        for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Exit code 126 means the chdir failed and 127 means the exec failed; both come back
        // through exit_status.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Non-blocking, so pump's read loop ends on EAGAIN instead of waiting for more output.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void PtyTerminal::feed(const char* bytes, std::size_t size) {
    output_.append(bytes, size);
    // The reply loop writes until the terminal has nothing more; a failed write drops the rest of
    // the replies.
    vterm_input_write(vt_, bytes, size);
    // Answers the terminal owes the program (status reports and the like).
    char reply[256];
    std::size_t n;
    while ((n = vterm_output_read(vt_, reply, sizeof reply)) > 0) {
        if (::write(master_, reply, n) < 0) break;
    }
    // first_screen_ is set once, when the alternate screen is up and its top row holds any
    // non-blank cell; send_keys is gated on it.
    if (!first_screen_ && alt_screen_ && row(0).find_first_not_of(' ') != std::string::npos) {
        first_screen_ = true;
    }
}

std::size_t PtyTerminal::pump(Clock::duration wait) {
    // Returns 0 without reading once the terminal has closed. A negative wait is clamped to 0, and
    // the result of poll is ignored: on a timeout the read just returns EAGAIN.
    if (closed_ || master_ < 0) return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    pollfd fd{master_, POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::max<long long>(ms, 0)));
    char buf[65536];
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            feed(buf, static_cast<std::size_t>(n));
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return got;
        // EIO: every holder of the terminal's other side has gone.
        closed_ = true;
        return got;
    }
}

bool PtyTerminal::wait_for(const Predicate& predicate, Clock::duration deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        // The predicate is checked before each read, so one that already holds returns at once; a
        // 120 ms deadline gives pumps of about 50, 50 and 20 ms.
        if (predicate(*this)) return true;
        const auto now = Clock::now();
        if (now >= end || closed_) return false;
        pump(std::min<Clock::duration>(end - now, std::chrono::milliseconds(50)));
    }
}

bool PtyTerminal::wait_for_text(std::string_view text, Clock::duration deadline) {
    // The text is copied into a string because the predicate outlives the caller's view.
    return wait_for(has_text(std::string(text)), deadline);
}

std::string PtyTerminal::text_at(int row, int column, int length) const {
    std::string out;
    // Columns past the screen width are cut off, so a length that runs over the edge returns fewer
    // cells.
    for (int c = column; c < column + length && c < columns_; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell);
        if (cell.chars[0] == 0) {
            out += ' ';
            continue;
        }
        // A cell can hold a base character followed by combining characters; all of them are
        // encoded in order.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            append_utf8(out, cell.chars[i]);
        }
    }
    return out;
}

std::string PtyTerminal::screen() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        out += row(r);
        out += '\n';
    }
    return out;
}

bool PtyTerminal::screen_contains(std::string_view text) const {
    for (int r = 0; r < rows_; ++r) {
        if (row(r).find(text) != std::string::npos) return true;
    }
    return false;
}

CellColour PtyTerminal::colour_at(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return {colour_index(vt_, cell.fg, true), colour_index(vt_, cell.bg, false)};
}

void PtyTerminal::send_keys(std::string_view bytes) {
    // Plain lines have no first screen: a prompt's bell says keys are read.
    if (!first_screen_ && bells_ == 0)
        throw std::logic_error("keys sent before the program's first screen or prompt");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // When the pty buffer is full, reading the program's output lets it move on and take
            // more keys; EINTR and a zero-byte write simply retry.
            pump(std::chrono::milliseconds(10));
        } else if (n < 0 && errno != EINTR) {
            throw std::runtime_error("the terminal took no keys");
        }
    }
}

bool PtyTerminal::line_mode() const {
    termios mode{};
    // The master side reports the terminal's settings.
    if (master_ < 0 || tcgetattr(master_, &mode) != 0) return false;
    // Both canonical input and echo must be on; raw mode, with ICANON off, reads as false.
    return (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
}

void PtyTerminal::signal(int sig) {
    // Skipped after reaping, so no other process that was given the same pid is signalled.
    if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
}

void PtyTerminal::reap(bool block) {
    if (reaped_ || pid_ <= 0) return;
    int status = 0;
    const pid_t got = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (got != pid_) return;
    reaped_ = true;
    // For example, an exit(3) gives 3 and SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> PtyTerminal::exit_status(Clock::duration deadline) {
    const auto end = Clock::now() + deadline;
    // While the terminal is open, the wait is spent reading output; once it has closed, the loop
    // sleeps 2 ms between non-blocking reaps.
    while (!reaped_ && Clock::now() < end) {
        if (!closed_) {
            pump(std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(50)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        reap(false);
    }
    // What the program wrote just before it ended.
    while (reaped_ && pump(std::chrono::milliseconds(0)) > 0) {
    }
    if (reaped_) return status_;
    ::kill(pid_, SIGKILL);
    reap(true);
    return std::nullopt;
}

PtyTerminal::Predicate has_text(std::string text) {
    return [text = std::move(text)](const PtyTerminal& t) { return t.screen_contains(text); };
}

PtyTerminal::Predicate text_at_is(int row, int column, std::string text) {
    // One cell per character, not per byte.
    const auto cells = std::count_if(text.begin(), text.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    });
    return [=](const PtyTerminal& t) {
        return t.text_at(row, column, static_cast<int>(cells)) == text;
    };
}

PtyTerminal::Predicate alt_screen_is(bool on) {
    return [on](const PtyTerminal& t) { return t.alt_screen_active() == on; };
}

PtyTerminal::Predicate bells_at_least(int count) {
    return [count](const PtyTerminal& t) { return t.bells() >= count; };
}

}  // namespace zefra::test
