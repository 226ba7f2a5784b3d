#include "console/messages.h"

#include <cstdarg>
#include <cstdio>

#include "console/message_format.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/system.h"

namespace zefra {
namespace {

// A formatted message, made on the stack when it is short, as most are.
class Formatted {
  public:
    Formatted(const char* format, va_list args) {
        va_list copy;
        va_copy(copy, args);
        const int n = format_message(small_, sizeof small_, format, copy);
        va_end(copy);
        if (n < 0) return;
        const auto length = static_cast<std::size_t>(n);
        if (length < sizeof small_) {
            text_ = std::string_view(small_, length);
            return;
        }
        large_.assign(length + 1, '\0');
        std::vsnprintf(large_.data(), large_.size(), format, args);
        large_.resize(length);
        text_ = large_;
    }
    Formatted(const Formatted&) = delete;
    Formatted& operator=(const Formatted&) = delete;
    std::string_view text() const { return text_; }

  private:
    char small_[512];
    std::string large_;
    std::string_view text_;
};

std::string vformat(const char* format, va_list args) {
    return std::string(Formatted(format, args).text());
}

// Pages of activity lines before the /M pause.
constexpr int kWindowPage = 15;
constexpr int kPlainPage = 22;

}  // namespace

std::string format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

void Console::show_msg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    if (options_.display_mode == DisplayMode::kWindows) {
        // Before the run screen exists nothing is shown, as on the original.
        if (message_window_ready && screen_ != nullptr) screen_->message(text);
        // Why the run stopped must outlive the full screen: standard output
        // holds it until the user's screen is back.
        if (text.find("Processing terminated") != std::string::npos) platform::write_stdout(text);
        return;
    }
    platform::write_stdout(text);
}

void Console::report_line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const Formatted line(format, args);
    va_end(args);
    // A call counts once, and only for a newline in its format: newlines
    // inside the arguments do not end a screen line of the count.
    emit_report(line.text(), std::string_view(format).find('\n') != std::string_view::npos);
}

void Console::report_text(std::string_view text) {
    emit_report(text, text.find('\n') != std::string_view::npos);
}

void Console::emit_report(std::string_view text, bool counts) {
    const int page = options_.display_mode == DisplayMode::kWindows ? kWindowPage : kPlainPage;
    if (options_.display_mode == DisplayMode::kWindows) {
        if (screen_ != nullptr) screen_->activity(text, highlight_next);
        highlight_next = false;
    } else {
        platform::write_stdout(text);
    }
    if (options_.more && counts) ++more_line_count;
    if (options_.log_active) write_log(text);
    if (options_.more && more_line_count > page) more_pause();
}

void Console::more_pause() {
    clear_message_window(0);
    show_msg("  Press <ESC> to exit, <F3> to enter DOS cmd. any other key to continue.\n");
    platform::flush_stdout();
    if (keys_.wait_key() == kKeyEsc) stop_requested = true;
    clear_message_window(0);
    more_line_count = 0;
}

int Console::clear_message_window(int key) {
    if (options_.display_mode != DisplayMode::kPlain && screen_ != nullptr)
        screen_->clear_messages();
    return key;
}

int Console::ask_choice(const char* letters, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string prompt = vformat(format, args);
    va_end(args);
    if (!prompt.empty()) show_msg("%s", prompt.c_str());
    const std::string_view choices(letters);
    for (;;) {
        const int key = keys_.wait_key();
        if (key == kKeyEsc) {
            // Plain lines would run on into the next message otherwise.
            if (options_.display_mode != DisplayMode::kWindows && !prompt.empty())
                show_msg(" <Esc>\n");
            return clear_message_window(kChoiceEsc);
        }
        if (key <= 0 || key > 0xFF) continue;
        const char upper = static_cast<char>(platform::ascii_upper(key));
        const std::size_t at = choices.find(upper);
        if (at == std::string_view::npos) continue;
        show_msg(" %c\n", upper);
        clear_message_window(0);
        return static_cast<int>(at);
    }
}

void Console::print(std::string_view text) {
    platform::write_stdout(text);
}

void Console::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    platform::write_stdout(text);
}

bool Console::open_log(platform::Dos& dos, const std::string& path) {
    auto file = dos.open(path, platform::OpenMode::kWrite);
    if (!file.ok()) {
        if (file.error() != platform::kFileNotFound) return false;
        file = dos.create(path);
        if (!file.ok()) return false;
    }
    if (!file.value()->seek(0, platform::File::Whence::kEnd).ok()) return false;
    log_ = std::move(file.value());
    return true;
}

void Console::write_log(std::string_view text) {
    if (!log_) return;
    // The log is read on the host: it is kept in the host's UTF-8.
    const std::string utf8 = platform::cp437_to_utf8(text);
    log_->write(utf8.data(), utf8.size());
}

}  // namespace zefra
