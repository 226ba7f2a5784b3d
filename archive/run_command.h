// The external command runner: one DOS command line through the built-in
// command processor, with the report of a line that cannot be run, and the
// rules by which the program builds such lines from names it does not
// control.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/messages.h"
#include "platform/command/command.h"

namespace zefra {

// The longest command line: DOS's 256-character buffer with its end mark.
inline constexpr std::size_t kCommandLineMax = 255;

// `text` as one argument of the built-in command processor: as it stands
// when nothing in it means anything to the processor, else in double
// quotes, so blanks and redirections stay part of it. Nothing when it holds
// a double quote or a control character, which no quoting carries.
std::optional<std::string> command_argument(std::string_view text);

// What is shown when a name cannot be one argument, and when a line would
// pass the limit: such a line is never cut (a cut DEL acts on another path)
// but refused.
inline constexpr const char* kNameNotArgument = "Name %s cannot be passed to a command\n";
inline constexpr const char* kCommandTooLong =
    "Command for %s is longer than %d characters; not run\n";

// Runs a command line. The command's own result, or -1 when the processor
// could not start it (after the alert, "System call \"%s\" failed:" and
// the reason).
int run_command(Console& console, platform::CommandProcessor& commands, const std::string& line);

}  // namespace zefra
