#include "copy/split_lines.h"

#include <array>

namespace zefra {
namespace {

// One read of a text line takes at most this many characters (a 255-byte
// buffer with its terminating zero). CR is not counted: text mode drops it
// before LF.
constexpr std::size_t kLineRead = 254;
constexpr char kCtrlZ = 0x1A;

}  // namespace

bool LineCounter::feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && !found_ && !ended_; ++i) {
        const char c = bytes[i];
        if (c == kCtrlZ) {
            ended_ = true;
            break;
        }
        if (pending_start_) {
            pending_start_ = false;
            ++line_;
            start_ = at_;
            taken_ = 0;
            if (line_ >= wanted_) {
                found_ = true;
                break;
            }
        }
        ++at_;
        if (c == '\r') continue;
        ++taken_;
        if (c == '\n' || taken_ == kLineRead) pending_start_ = true;
    }
    return found_;
}

LineOffset line_offset(platform::Dos& dos, const std::string& path, std::int64_t line,
                       std::uint64_t& offset) {
    auto opened = dos.open(path, platform::OpenMode::kRead);
    if (!opened.ok()) return LineOffset::kNoFile;
    LineCounter counter(line);
    std::array<char, 16384> buffer;
    while (!counter.found()) {
        const auto got = opened.value()->read(buffer.data(), buffer.size());
        if (!got.ok()) return LineOffset::kNoFile;
        if (*got == 0) break;
        counter.feed(std::string_view(buffer.data(), *got));
    }
    if (!counter.found()) return LineOffset::kBeyondEnd;
    offset = counter.offset();
    return LineOffset::kFound;
}

}  // namespace zefra
