// Where a text file's line begins, for /SPL:: the file is read as DOS reads
// text, one line per read of at most 255 characters, so a longer line
// counts as several.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace zefra {

// Counts lines in bytes fed in order. Line 1 begins at offset 0.
class LineCounter {
  public:
    explicit LineCounter(std::int64_t wanted) : wanted_(wanted), found_(wanted <= 1) {}

    // Takes the next bytes; true once the wanted line's start is known.
    bool feed(std::string_view bytes);
    bool found() const { return found_; }
    std::uint64_t offset() const { return start_; }

  private:
    std::int64_t wanted_;
    std::int64_t line_ = 1;       // the line being read
    std::uint64_t at_ = 0;        // offset of the next byte
    std::uint64_t start_ = 0;     // where the line being read began
    std::size_t taken_ = 0;       // characters of this line in the current read
    bool pending_start_ = false;  // a line ended: the next byte (if any) starts one
    bool ended_ = false;          // Ctrl-Z: the text ends
    bool found_ = false;
};

// Results of line_offset.
enum class LineOffset { kFound, kBeyondEnd, kNoFile };

// kFound with the byte offset at which line `line` of `path` begins;
// kBeyondEnd when the file ends before it; kNoFile when the file cannot be
// opened or read.
LineOffset line_offset(platform::Dos& dos, const std::string& path, std::int64_t line,
                       std::uint64_t& offset);

}  // namespace zefra
