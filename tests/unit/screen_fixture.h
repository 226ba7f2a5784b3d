// A window manager on an 80x25 cell array whose fatal errors throw, so a
// test can read the message and the exit code.
#pragma once

#include <string>

#include "platform/terminal/video.h"
#include "screen/windows.h"

namespace zefra::test {

struct FatalError {
    std::string text;
    int code;
};

inline FatalExit throwing_fatal() {
    return [](const std::string& text, int code) { throw FatalError{text, code}; };
}

// The characters of a row of cells.
inline std::string row_text(const platform::VideoBuffer& video, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c) text += static_cast<char>(video.cell(row, c).ch);
    return text;
}

struct WindowsFixture {
    platform::VideoBuffer video;
    WindowManager windows{video, throwing_fatal()};
};

}  // namespace zefra::test
