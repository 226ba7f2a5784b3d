// The per-file words: why a file was skipped, the target's state and what
// was done, as the activity line and /WH report them.
#pragma once

#include <string>

namespace zefra {

struct FileWords {
    std::string skip_reason;  // empty = not skipped ("Not new", "Itself", ...)
    std::string state_word;   // target state ("New", "Newer file", ...)
    std::string result_word;  // "Copied", "Moved", "Deleted", led by '*' in test mode
};

}  // namespace zefra
