// The critical-error handler: explains a failing disk or device operation in
// words and lets the user ignore it, retry it or abort the program. The
// texts and the question are pure; the handler reaches the screen, the keys
// and the DOS error state through the hooks it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zefra {

// Texts of the DOS tables. Values outside a table use its row 0, except the
// critical-error code, whose rows past 15 read "(undefined)".
std::string_view critical_code_text(int code);       // low byte of the error word
std::string_view error_class_text(int error_class);  // function 59h, BH
std::string_view error_action_text(int action);      // function 59h, BL
std::string_view error_locus_text(int locus);        // function 59h, CH
std::string_view extended_error_text(int code);      // function 59h, AX

// What DOS function 59h reports about the last error.
struct ExtendedError {
    int code = 0;
    int error_class = 0;
    int action = 0;
    int locus = 0;
};

// The class, suggested action and locus DOS gives with an error code, for a
// platform that only knows the code (disk errors are block-device errors).
ExtendedError describe_dos_error(int code);

// The INT 24h register values of a failing disk operation: the error word's
// low byte is the critical-error code (DOS errors 19 to 34 are codes 0 to 15;
// anything else is a general failure), AX holds the drive (0 = A) in its low
// byte, bit 8 for a write and bit 15 for a device that is not a disk.
std::uint16_t critical_error_word(int dos_error);
std::uint16_t critical_ax(int drive, bool write, bool not_disk = false);

// The two lines the handler shows: `shown` at once (empty on DOS 2.x) and
// `prepared`, repeated before each question.
struct CriticalMessage {
    std::string shown;
    std::string prepared;
};
CriticalMessage critical_error_message(std::uint16_t error_word, std::uint16_t ax, int dos_version,
                                       const ExtendedError& extended);

// The user's answers, numbered as DOS numbers them.
enum class CriticalChoice { kIgnore = 0, kRetry = 1, kAbort = 2 };

// The exit code the platform ends the program with after an abort: the run
// failed, so never 0.
constexpr int kCriticalAbortExitCode = 1;

class CriticalErrorHandler {
  public:
    struct Hooks {
        std::function<void(const std::string&)> show_msg;
        // ask_choice: the letter's position, or 11 for Esc.
        std::function<int(const char* letters, const std::string& prompt)> ask_choice;
        std::function<void()> clear_message_window;
        // Shows the cursor and, in window mode, restores the DOS screen
        // saved at start-up.
        std::function<void()> restore_screen;
        // Writes straight to the console, not through the message window.
        std::function<void(const std::string&)> write_console;
        // DOS function 59h.
        std::function<ExtendedError()> extended_error;
        int dos_version = 622;  // major * 100 + minor
    };

    explicit CriticalErrorHandler(Hooks hooks) : hooks_(std::move(hooks)) {}

    // Mode 1 installs (once), mode 2 releases (the count only: once hooked,
    // the handler stays hooked until the program ends).
    void set_critical_handler(int mode);
    bool hooked() const { return hooked_; }
    int install_count() const { return install_count_; }

    // Called with the error word (DI) and AX of a failing operation;
    // answers kIgnore, kRetry or kAbort. On abort the caller ends the program
    // (kCriticalAbortExitCode) without the normal ending.
    CriticalChoice critical_error_handler(std::uint16_t error_word, std::uint16_t ax);

    // The last critical error.
    std::uint16_t last_ax() const { return last_ax_; }
    std::uint16_t last_error_word() const { return last_error_word_; }
    bool ran() const { return ran_; }

  private:
    Hooks hooks_;
    int install_count_ = 0;
    bool hooked_ = false;
    std::uint16_t last_ax_ = 0;
    std::uint16_t last_error_word_ = 0;
    bool ran_ = false;
};

}  // namespace zefra
