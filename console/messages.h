// Message output and the activity log. show_msg writes messages, warnings
// and questions; report_line writes activity lines, copies them into the
// log and pauses after each screenful under /M.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/message_screen.h"
#include "options/copy_options.h"
#include "platform/dos/dos.h"

#define ZEFRA_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace zefra {

// What ask_choice returns for Esc.
constexpr int kChoiceEsc = 11;

class Console {
  public:
    Console(const CopyOptions& options, Keys& keys) : options_(options), keys_(keys) {}

    void show_msg(const char* format, ...) ZEFRA_PRINTF(2, 3);
    void report_line(const char* format, ...) ZEFRA_PRINTF(2, 3);
    // An activity line whose text is taken as it stands (never as a format).
    void report_text(std::string_view text);
    // Clears the message window after a question; returns the key it is given.
    int clear_message_window(int key);

    // Prompts with the formatted text (when not empty) and waits for one of
    // the letters: returns its position, or kChoiceEsc for Esc.
    int ask_choice(const char* letters, const char* format, ...) ZEFRA_PRINTF(3, 4);

    // Text printed straight to standard output whatever the display mode
    // (the messages the design says are "printed").
    void print(std::string_view text);
    void printf(const char* format, ...) ZEFRA_PRINTF(2, 3);

    // The activity log: opened for appending by /LG, written until the end.
    bool open_log(platform::Dos& dos, const std::string& path);
    bool log_open() const { return log_ != nullptr; }
    // Writes straight into the log (header block); errors are ignored.
    void write_log(std::string_view text);

    Keys& keys() { return keys_; }
    // Where window mode writes (windows 6 and 7); none in plain mode.
    void set_screen(MessageScreen* screen) { screen_ = screen; }

    bool message_window_ready = false;  // the run screen exists
    bool highlight_next = false;        // next activity line in the highlight colour
    int more_line_count = 0;            // activity lines since the last /M pause
    bool stop_requested = false;        // Esc answered the /M pause

  private:
    void emit_report(std::string_view text, bool counts);
    void more_pause();

    const CopyOptions& options_;
    Keys& keys_;
    MessageScreen* screen_ = nullptr;
    std::unique_ptr<platform::File> log_;
};

// printf into a std::string, any length.
std::string format_text(const char* format, ...) ZEFRA_PRINTF(1, 2);

}  // namespace zefra
