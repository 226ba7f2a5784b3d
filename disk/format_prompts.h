// The seams through which formatting, mounting and erasing ask questions,
// read keys and end the program. The defaults go to the console, the
// keyboard and the process; tests give the answers and catch the end.
#pragma once

#include <functional>

#include "console/ask.h"
#include "console/keys.h"
#include "console/messages.h"
#include "platform/system.h"

namespace zefra {

struct DiskPrompts {
    AskChoice ask;                  // letters and prompt -> position, or kChoiceEsc
    std::function<int()> read_key;  // a plain key read (no help or DOS-command keys)
    std::function<int()> wait_key;  // the pause key read, F1 and F3 served
    std::function<bool()> key_waiting;
    // Ends the program with an exit code; in the program it never returns
    // (the screen is given back on the way out).
    std::function<void(int exit_code)> end_program;
};

inline DiskPrompts console_prompts(Console& console) {
    Keys& keys = console.keys();
    return DiskPrompts{console_ask(console), [&keys] { return keys.get_key(); },
                       [&keys] { return keys.wait_key(); }, [&keys] { return keys.key_waiting(); },
                       [](int code) { platform::end_program(code); }};
}

}  // namespace zefra
