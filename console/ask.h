// The one seam through which the copy engine, the existing-target step and
// directory creation ask their questions: the answer letters and the prompt
// text in, the letter's position (or kChoiceEsc) out. The default asks the
// user through the console; tests give the answers.
#pragma once

#include <functional>
#include <string>

#include "console/messages.h"

namespace zefra {

using AskChoice = std::function<int(const char* letters, const std::string& prompt)>;

inline AskChoice console_ask(Console& console) {
    return [&console](const char* letters, const std::string& prompt) {
        return console.ask_choice(letters, "%s", prompt.c_str());
    };
}

}  // namespace zefra
