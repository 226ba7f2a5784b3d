// Reading a command line as COMMAND.COM does: redirections anywhere on the
// line, the command word, and the words of the rest.
#include <cstring>

#include "platform/codepage.h"
#include "platform/command/command_parts.h"
#include "platform/dos/dos_names.h"

namespace zefra::platform::command {
namespace {

// Only space and tab separate words; any other character, a comma included, stays part of a word.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Strips blanks from both ends of the body that parse_line built, so leading blanks and the blanks
// left where redirections were cut out do not count as a command.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// One word from `at`: quotes group and are removed; it ends at a blank or,
// outside quotes, at any of `stops`.
std::string take_word(std::string_view s, std::size_t& at, std::string_view stops) {
    std::string word;
    bool quoted = false;
    // `at` is left on the character that stopped the word, or at the end, so the caller continues
    // from there. For `"my file".txt rest` the word is `my file.txt` and `at` stops on the blank
    // before `rest`.
    for (; at < s.size(); ++at) {
        const char c = s[at];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (is_blank(c) || stops.find(c) != std::string_view::npos)) break;
        word.push_back(c);
    }
    return word;
}

}  // namespace

// Copies the line into `body` without its redirections, leaving a blank where each one stood. The
// command word is then read from `body`. For `DIR>OUT.TXT /W` the body is `DIR  /W` and the output
// path is `OUT.TXT`.
std::optional<ParsedLine> parse_line(std::string_view line, std::string& error) {
    ParsedLine p;
    std::string body;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        // Inside quotes, '>', '<' and '|' are kept literally as part of the body.
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '>' && c != '<' && c != '|')) {
            body.push_back(c);
            ++i;
            continue;
        }
        if (c == '|') {
            error = "Pipes are not supported\n";
            return std::nullopt;
        }
        // A second redirection of the same kind overwrites the first, so the last one written
        // wins.
        Redirect& r = c == '>' ? p.output : p.input;
        ++i;
        // This is reset so that a later plain '>' replaces an earlier '>>' completely.
        r.append = false;
        if (c == '>' && i < line.size() && line[i] == '>') {
            r.append = true;
            ++i;
        }
        while (i < line.size() && is_blank(line[i])) ++i;
        // The path stops at another redirection character, so `<IN>OUT` yields both an input and
        // an output path.
        r.path = take_word(line, i, "<>|");
        if (r.path.empty()) {
            error = "Syntax error\n";
            return std::nullopt;
        }
        r.present = true;
        // The blank keeps the words on either side of the redirection from joining.
        body.push_back(' ');
    }
    const std::string_view text = trim(body);
    // A line made only of blanks or redirections gives an empty name, with any redirections still
    // recorded.
    if (text.empty()) return p;

    // A bare drive letter such as `a:` becomes the internal command `A:`.
    if (text.size() == 2 && is_letter(text[0]) && text[1] == ':') {
        p.name = cp437_upper(text);
        p.internal = true;
        return p;
    }
    // Only the leading run of letters is tried as an internal name. For `CD\DOS`, n is 2, the word
    // is `CD` and the tail is `\DOS`.
    std::size_t n = 0;
    while (n < text.size() && is_letter(text[n])) ++n;
    const std::string word = cp437_upper(text.substr(0, n));
    // "CD\", "ECHO." and "DIR/W" are internal commands too.
    if (n > 0 && is_internal(word) &&
        (n == text.size() || std::strchr(" \t/\\.,;=+\"", text[n]) != nullptr)) {
        p.name = word;
        p.internal = true;
        p.tail = std::string(text.substr(n));
        return p;
    }
    // Otherwise the whole first word, with its quotes removed, is the name. The tail keeps its
    // leading blank: `pkunzip a.zip` gives `PKUNZIP` and ` a.zip`.
    std::size_t at = 0;
    p.name = cp437_upper(take_word(text, at, ""));
    p.tail = std::string(text.substr(at));
    return p;
}

std::vector<std::string> split_words(std::string_view tail, bool split_switches) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < tail.size()) {
        if (is_blank(tail[at])) {
            ++at;
            continue;
        }
        std::string word;
        // A leading '/' is taken before take_word, which then stops at the next '/'. This way
        // `/A/B` splits into `/A` and `/B`.
        if (split_switches && tail[at] == '/') {
            word.push_back('/');
            ++at;
        }
        word += take_word(tail, at, split_switches ? "/" : "");
        words.push_back(std::move(word));
    }
    return words;
}

// Backtracking wildcard match over the upper-cased strings. `star` remembers the last '*' and
// `mark` the name position it has taken up to. On a mismatch, that '*' takes one more character
// and matching resumes after it.
bool glob_match(std::string_view spec, std::string_view name) {
    const std::string s = cp437_upper(spec);
    const std::string n = cp437_upper(name);
    // "X.*" matches "X" as DOS matches it.
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".*") == 0 &&
        n.find('.') == std::string::npos && glob_match(s.substr(0, s.size() - 2), n))
        return true;
    std::size_t si = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (si < s.size() && (s[si] == '?' || s[si] == n[ni])) {
            ++si;
            ++ni;
        } else if (si < s.size() && s[si] == '*') {
            star = si++;
            mark = ni;
        } else if (star != std::string::npos) {
            si = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (si < s.size() && s[si] == '*') ++si;
    return si == s.size();
}

std::string rename_by_template(std::string_view name, std::string_view templ) {
    const auto split = [](std::string_view s) {
        const std::size_t dot = s.find('.');
        if (dot == std::string_view::npos) return std::pair{s, std::string_view{}};
        return std::pair{s.substr(0, dot), s.substr(dot + 1)};
    };
    const auto apply = [](std::string_view part, std::string_view t) {
        std::string out;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '*') {
                if (i < part.size()) out.append(part.substr(i));
                break;
            }
            if (t[i] == '?') {
                if (i < part.size()) out.push_back(part[i]);
            } else {
                out.push_back(t[i]);
            }
        }
        return out;
    };
    const auto [base, ext] = split(name);
    const auto [tbase, text] = split(templ);
    std::string out = apply(base, tbase);
    const std::string e = apply(ext, text);
    // An empty extension yields no trailing dot.
    if (!e.empty()) out += "." + e;
    return out;
}

// Only the text after the last '\' or ':' is checked. When that text is a device name, only its
// part before any dot is returned.
std::string device_of(std::string_view dos_path) {
    const std::size_t cut = dos_path.find_last_of("\\:");
    std::string name =
        cp437_upper(cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1));
    if (!is_device_name(name)) return "";
    return name.substr(0, name.find('.'));
}

// Sharing and lock violations share one message. Any code not listed here reads "General failure".
const char* dos_error_words(DosError error) {
    switch (error) {
        case kFileNotFound:
            return "File not found";
        case kPathNotFound:
            return "Path not found";
        case kAccessDenied:
            return "Access denied";
        case kInvalidDrive:
            return "Invalid drive specification";
        case kCurrentDirectory:
            return "Attempt to remove current directory";
        case kNotSameDevice:
            return "Not same device";
        case kWriteProtected:
            return "Write protect error";
        case kNotReady:
            return "Not ready error";
        case kSharingViolation:
        case kLockViolation:
            return "Sharing violation";
        case kDiskFull:
            return "Insufficient disk space";
        case kFileExists:
            return "File exists";
        default:
            return "General failure";
    }
}

}  // namespace zefra::platform::command
