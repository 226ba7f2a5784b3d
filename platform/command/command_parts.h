// Inside the command processor: the parsed command line, where a command's
// output goes, and the commands themselves (one file per kind: internal
// commands, the archivers, host programs).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command/command.h"
#include "platform/dos/dos.h"

namespace zefra::platform::command {

// One redirection: "> file", ">> file" or "< file".
struct Redirect {
    bool present = false;
    bool append = false;
    std::string path;  // DOS path as written
};

// A command line cut into its parts.
struct ParsedLine {
    std::string name;  // command word, upper-cased ("DIR", "PKUNZIP.EXE", "C:")
    bool internal = false;
    std::string tail;  // everything after the command word, redirections removed
    Redirect input;
    Redirect output;
};

// Splits off the redirections and the command word. On a syntax fault
// (a redirection without a file, a pipe) returns nothing and a message.
std::optional<ParsedLine> parse_line(std::string_view line, std::string& error);

// Blank-separated words; double quotes group a word and are removed. With
// `split_switches` a '/' also starts a new word ("A.TXT/V" -> "A.TXT", "/V").
std::vector<std::string> split_words(std::string_view tail, bool split_switches);

// A glob match of a member name against a file spec, case-insensitive:
// '*' any run, '?' one character; "X.*" also matches a name without a dot.
bool glob_match(std::string_view spec, std::string_view name);

// DOS's REN template: '?' keeps the source character at its place, '*' the
// rest of the name part or of the extension.
std::string rename_by_template(std::string_view name, std::string_view templ);

// Where a command's standard output goes. `text` is generated text whose
// "\n" ends a line ("\r\n" in a file, as DOS writes text); `raw` is data.
class Output {
  public:
    enum class Kind { kConsole, kNul, kFile };
    virtual ~Output() = default;
    virtual Kind kind() const = 0;
    virtual void text(std::string_view cp437) = 0;
    virtual void raw(std::string_view bytes) = 0;
    virtual void clear_screen() {}
};

struct Context {
    Dos& dos;
    Output& out;
    const std::function<std::uint16_t()>& read_key;
};

// Internal commands; `name` is one of the names is_internal accepts.
bool is_internal(std::string_view name);
int run_internal(Context& context, const ParsedLine& line);

// PKUNZIP and PKZIP in process; false when `name` is neither.
bool is_archiver(std::string_view name);
int run_archiver(Context& context, const ParsedLine& line);

// A host program with the line's redirections (already checked).
CommandResult run_host_program(Context& context, const ParsedLine& line);

// The last component of a DOS path names a device: "NUL", "CON", ... or "".
std::string device_of(std::string_view dos_path);

// The messages of the internal commands.
inline constexpr const char* kBadCommandText = "Bad command or file name\n";
inline constexpr const char* kFileNotFoundText = "File not found\n";

// A DOS error as COMMAND.COM words it.
const char* dos_error_words(DosError error);

}  // namespace zefra::platform::command
