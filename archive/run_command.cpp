/*
 * Quotes names as arguments for the built-in command processor and runs finished lines through it.
 * Line builders pass each name through command_argument, then hand the line to run_command, which
 * reports a line the processor could not start.
 */
#include "archive/run_command.h"

namespace zefra {

// "A.TXT" stays as it is; "MY FILE" becomes "\"MY FILE\""; any text with a double quote gives
// nothing. Empty text becomes two quotes, because `plain` starts false. Characters such as '&' or
// '%' leave the text plain.
std::optional<std::string> command_argument(std::string_view text) {
    bool plain = !text.empty();
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || u < 0x20 || u == 0x7F) return std::nullopt;
        if (c == ' ' || c == '<' || c == '>' || c == '|') plain = false;
    }
    if (plain) return std::string(text);
    return "\"" + std::string(text) + "\"";
}

int run_command(Console& console, platform::CommandProcessor& commands, const std::string& line) {
    const platform::CommandResult result = commands.run(line);
    // Every status except -1 is the command's own result and is returned without a message.
    if (result.status != -1) return result.status;
    console.keys().play_sound(1);
    console.show_msg("System call \"%s\" failed:\n", line.c_str());
    switch (result.reason) {
        case platform::kRunNotFound:
            console.show_msg("Path or filename not found\n");
            break;
        case platform::kRunNoMemory:
            console.show_msg("Not enough core memory\n");
            break;
        case platform::kRunTooLong:
            console.show_msg("Argument list too long\n");
            break;
        case platform::kRunBadFormat:
            console.show_msg("Exec function formatted incorrected\n");
            break;
        default:
            console.show_msg("Unknown reason\n");
            break;
    }
    return -1;
}

}  // namespace zefra
