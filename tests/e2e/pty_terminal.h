// The real program on a pseudo-terminal, its output fed into an emulated
// terminal (UTF-8, alternate screen) so a test reads what the user would see:
// text and colours of cells, whether the alternate screen is up, the exit
// status. Waits are always for a condition of the screen, bounded by a
// deadline; a program still running at the end is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox.h"

struct VTerm;
struct VTermScreen;

namespace zefra::test {

// Colours as the terminal's indexed colours (0 black, 1 red, 4 blue, 6 cyan,
// 7 light grey, 8-15 the bright ones); -1 is the terminal's default colour.
struct CellColour {
    int fg = -1;
    int bg = -1;
    bool operator==(const CellColour&) const = default;
};

// Indexed colours the program's PC colours arrive as.
enum TermColour : int {
    kBlack = 0,
    kRed = 1,
    kBlue = 4,
    kCyan = 6,
    kLightGrey = 7,
    kYellow = 11,
    kLightCyan = 14,
    kWhite = 15,
};

class PtyTerminal {
  public:
    using Clock = std::chrono::steady_clock;
    using Predicate = std::function<bool(const PtyTerminal&)>;

    // The run takes the sandbox's drives, environment and working directory,
    // with TERM=xterm-256color and no NO_COLOR.
    explicit PtyTerminal(Sandbox& sandbox, int rows = 25, int columns = 80);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Starts the program with arguments. With a shell prelude the program is
    // started by `sh -c '<prelude>; exec program args'`, so the prelude's
    // output is on the terminal before the program takes it.
    void start(const std::vector<std::string>& args, const std::string& shell_prelude = "");

    // Reads output until the screen satisfies the predicate or the deadline
    // passes; false then. Also false once the program has closed the
    // terminal and the screen still does not satisfy it.
    bool wait_for(const Predicate& predicate, Clock::duration deadline = std::chrono::seconds(5));
    // The same for a text anywhere on the screen.
    bool wait_for_text(std::string_view text, Clock::duration deadline = std::chrono::seconds(5));

    // Cell text (UTF-8; an empty cell reads as a blank).
    std::string text_at(int row, int column, int length) const;
    std::string row(int row) const { return text_at(row, 0, columns_); }
    // Every row, joined by newlines (for failure messages).
    std::string screen() const;
    bool screen_contains(std::string_view text) const;
    CellColour colour_at(int row, int column) const;
    bool alt_screen_active() const { return alt_screen_; }
    bool cursor_visible() const { return cursor_visible_; }
    // Bells rung so far. A prompt rings before it blocks for its key, so a
    // bell after the prompt's text says type-ahead will no longer be dropped.
    int bells() const { return bells_; }
    // Whether the program ever took the alternate screen.
    bool alt_screen_seen() const { return alt_screen_seen_; }
    // Whether the terminal echoes and edits lines again, as a shell expects.
    bool line_mode() const;
    // Everything the program wrote, raw.
    const std::string& output() const { return output_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Types keys. Only once the program's first full screen has been shown:
    // keys typed before it reads the keyboard would be echoed by the
    // terminal's line discipline, not read as keys.
    void send_keys(std::string_view bytes);
    // Sends a signal to the program.
    void signal(int sig);

    // Reads output to the end and waits for the program to end: its exit
    // code, or 128 + the signal that ended it. Killed (and nullopt) when it
    // is still running at the deadline.
    std::optional<int> exit_status(Clock::duration deadline = std::chrono::seconds(5));

  private:
    // Reads what is there, waiting at most `wait` for the first bytes; the
    // number of bytes read. Notes when the program has closed the terminal.
    std::size_t pump(Clock::duration wait);
    void feed(const char* bytes, std::size_t size);
    void reap(bool block);
    friend struct TermCallbacks;

    Sandbox& sandbox_;
    int rows_;
    int columns_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    bool closed_ = false;
    bool alt_screen_ = false;
    bool cursor_visible_ = true;
    bool alt_screen_seen_ = false;
    int bells_ = 0;
    bool first_screen_ = false;
    std::string output_;
};

// Predicates for wait_for.
PtyTerminal::Predicate has_text(std::string text);
PtyTerminal::Predicate text_at_is(int row, int column, std::string text);
PtyTerminal::Predicate alt_screen_is(bool on);
PtyTerminal::Predicate bells_at_least(int count);

}  // namespace zefra::test
