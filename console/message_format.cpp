/*
 * Implements a small printf subset with the contract of snprintf: output is cut to fit the buffer,
 * but the return value is the full length. format_message walks the format, copying literal runs
 * and handling %%, %s, %c, %d, %i and %u with the - and 0 flags, a width and up to two l
 * modifiers, through Output and put_field. At the first conversion it does not handle, it drops
 * its work and lets vsnprintf format the whole text from a saved copy of the arguments.
 */
#include "console/message_format.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace zefra {
namespace {

class Output {
  public:
    Output(char* out, std::size_t size) : out_(out), size_(size) {}
    // Characters past the buffer are counted but not stored, keeping one byte for the terminating
    // NUL, so length_ can exceed size_.
    void put(char c) {
        if (length_ + 1 < size_) out_[length_] = c;
        ++length_;
    }
    void put(const char* text, std::size_t n) {
        if (length_ + n < size_) {
            std::memcpy(out_ + length_, text, n);
            length_ += n;
            return;
        }
        for (std::size_t i = 0; i < n; ++i) put(text[i]);
    }
    void fill(char c, std::size_t n) {
        if (length_ + n < size_) {
            std::memset(out_ + length_, c, n);
            length_ += n;
            return;
        }
        for (std::size_t i = 0; i < n; ++i) put(c);
    }
    int finish() {
        // When the text was cut, the NUL goes in the last byte; a size of 0 writes nothing yet
        // still returns the full length.
        if (size_ > 0) out_[length_ < size_ ? length_ : size_ - 1] = '\0';
        return static_cast<int>(length_);
    }

  private:
    char* out_;
    std::size_t size_;
    std::size_t length_ = 0;
};

struct Spec {
    bool left = false;
    bool zero = false;
    std::size_t width = 0;
    // Number of l modifiers, at most two: 0 reads int, 1 reads long and 2 reads long long.
    int longs = 0;
};

// Puts `text` padded to the width; zeros go after a sign.
void put_field(Output& out, const Spec& spec, const char* text, std::size_t n, bool number) {
    const std::size_t pad = spec.width > n ? spec.width - n : 0;
    if (spec.left) {
        out.put(text, n);
        out.fill(' ', pad);
    } else if (spec.zero && number) {
        // The sign goes before the zeros and counts toward the width, so "%05d" of -42 gives
        // -0042.
        if (n > 0 && text[0] == '-') {
            out.put('-');
            ++text;
            --n;
        }
        out.fill('0', pad);
        out.put(text, n);
    } else {
        out.fill(' ', pad);
        out.put(text, n);
    }
}

}  // namespace

int format_message(char* out_buffer, std::size_t size, const char* format, va_list args) {
    // Copied before any va_arg, so the vsnprintf fallback can restart from the first argument
    // after args has been partly consumed.
    va_list again;
    va_copy(again, args);
    Output out(out_buffer, size);
    bool handled = true;
    for (const char* p = format; handled && *p != '\0'; ++p) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const std::size_t run =
                next != nullptr ? static_cast<std::size_t>(next - p) : std::strlen(p);
            out.put(p, run);
            // Minus one because the loop's ++p then steps past the run's last character.
            p += run - 1;
            continue;
        }
        ++p;
        if (*p == '%') {
            out.put('%');
            continue;
        }
        Spec spec;
        for (;; ++p) {
            if (*p == '-') {
                spec.left = true;
            } else if (*p == '0') {
                spec.zero = true;
            } else {
                break;
            }
        }
        while (*p >= '0' && *p <= '9')
            spec.width = spec.width * 10 + static_cast<std::size_t>(*p++ - '0');
        while (*p == 'l' && spec.longs < 2) {
            ++spec.longs;
            ++p;
        }
        char digits[24];
        // A %s or %c with a 0 flag or an l modifier is left to vsnprintf.
        if (*p == 's' && !spec.zero && spec.longs == 0) {
            const char* text = va_arg(args, const char*);
            handled = text != nullptr;  // vsnprintf has its own text for that
            if (handled) put_field(out, spec, text, std::strlen(text), false);
        } else if (*p == 'c' && !spec.zero && spec.longs == 0) {
            digits[0] = static_cast<char>(va_arg(args, int));
            put_field(out, spec, digits, 1, false);
        } else if (*p == 'd' || *p == 'i') {
            const long long value = spec.longs == 0   ? va_arg(args, int)
                                    : spec.longs == 1 ? va_arg(args, long)
                                                      : va_arg(args, long long);
            // 24 bytes hold any 64-bit value with its sign, so to_chars has room here.
            const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            put_field(out, spec, digits, static_cast<std::size_t>(end - digits), true);
        } else if (*p == 'u') {
            const unsigned long long value = spec.longs == 0   ? va_arg(args, unsigned)
                                             : spec.longs == 1 ? va_arg(args, unsigned long)
                                                               : va_arg(args, unsigned long long);
            const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            put_field(out, spec, digits, static_cast<std::size_t>(end - digits), true);
        } else {
            handled = false;
        }
    }
    // A conversion not handled here: the whole text from vsnprintf.
    const int length = handled ? out.finish() : std::vsnprintf(out_buffer, size, format, again);
    va_end(again);
    return length;
}

}  // namespace zefra
