/*
 * Reads the exclude file once and then answers, for each full path, whether to keep it. load looks
 * for the file beside the program, reads all of it, reads it as DOS text and parses each line into
 * a SEL or exclude entry using split_spec; any failure prints a message, drops the entries and
 * calls fatal_exit. exclude_test splits the path the same way and walks the entries in file order.
 */
#include "select/exclude.h"

#include <string_view>

#include "options/text.h"
#include "select/match.h"

namespace zefra {
namespace {

// A line is read in pieces of at most this many characters, its end
// included; the rest of a longer line is read as a line of its own.
constexpr std::size_t kPieceLength = 100;
constexpr char kCtrlZ = '\x1A';

// What the file reads as in DOS text mode: CR LF is one line end and Ctrl-Z
// ends the text.
std::string text_mode(const std::string& raw) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == kCtrlZ) break;
        // Only a CR just before an LF is dropped and a lone CR stays: "A\r\nB" gives "A\nB".
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += c;
    }
    return text;
}

std::string trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool is_comment(std::string_view line) {
    if (line.empty()) return false;
    if (line[0] == ';') return true;
    // "*COMMENT" is a comment, "*.BAK" an entry.
    return line[0] == '*' && (line.size() < 2 || line[1] != '.');
}

}  // namespace

SpecParts split_spec(const std::string& spec) {
    SpecParts parts;
    std::string_view rest = spec;
    if (rest.size() >= 2 && rest[1] == ':') {
        parts.drive = std::string(rest.substr(0, 2));
        rest.remove_prefix(2);
    }
    // The last '\' divides directory from name and stays with the directory: "C:\A\B\X.TXT" gives
    // dir "\A\B\" and leaves "X.TXT".
    const std::size_t slash = rest.rfind('\\');
    if (slash != std::string_view::npos) {
        parts.dir = std::string(rest.substr(0, slash + 1));
        rest.remove_prefix(slash + 1);
    }
    // A final "." or ".." is a directory reference, not a name with an extension, so it joins dir
    // and wildcards stays false.
    if (rest == "." || rest == "..") {
        parts.dir += rest;
        return parts;
    }
    const std::size_t dot = rest.rfind('.');
    if (dot != std::string_view::npos) {
        parts.ext = std::string(rest.substr(dot));
        rest = rest.substr(0, dot);
    }
    parts.name = std::string(rest);
    parts.wildcards = (parts.name + parts.ext).find_first_of("*?") != std::string::npos;
    return parts;
}

std::string ExcludeFile::file_path() const {
    const std::string& name = options_.exclude_file;
    if (name.find_first_of(":\\") != std::string::npos) return name;
    const std::string& program = program_path_;
    const bool rooted = program.size() >= 3 && program[1] == ':' && program[2] == '\\';
    if (!rooted) return name;
    // program[2] is '\' here, so rfind always finds one: "C:\TOOLS\ZEFRA.EXE" with name "X.LST"
    // gives "C:\TOOLS\X.LST".
    return program.substr(0, program.rfind('\\') + 1) + name;
}

int ExcludeFile::fail(int code) {
    state_ = State::kFailed;
    entries_.clear();
    has_select_ = false;
    hooks_.fatal_exit(code);
    return code;
}

int ExcludeFile::load() {
    if (!options_.exclude_on || state_ != State::kNotLoaded) return 0;
    const std::string path = file_path();
    std::string raw;
    if (const int code = read_text(path, raw); code != 0) return code;
    return parse(path, text_mode(raw));
}

int ExcludeFile::read_text(const std::string& path, std::string& text) {
    auto opened = dos_.open(path, platform::OpenMode::kRead);
    if (!opened.ok()) {
        hooks_.clear_screen();
        console_.printf("Exclude file %s not found on disk.  Processing terminated\n",
                        path.c_str());
        return fail(kExcludeExitNotFound);
    }
    platform::File& file = **opened;
    const auto size = file.seek(0, platform::File::Whence::kEnd);
    if (!size.ok() || !file.seek(0, platform::File::Whence::kStart).ok()) {
        // If the end seek worked, the failure was the rewind, which reports no DOS code of its
        // own, so kSeekError is shown.
        const int error = size.ok() ? platform::kSeekError : size.error();
        console_.printf("QEXCL - fseek error %d\n", error);
        return fail(kExcludeExitNotFound);
    }
    if (*size == 0) {
        hooks_.clear_screen();
        console_.print("QEXCL - exclude file empty or insufficient memory\n");
        return fail(kExcludeExitEmpty);
    }
    char buffer[16384];
    for (;;) {
        const auto got = file.read(buffer, sizeof buffer);
        if (!got.ok()) {
            hooks_.clear_screen();
            console_.printf("Exclude file %s cannot be read (error %d).  Processing terminated\n",
                            path.c_str(), static_cast<int>(got.error()));
            return fail(kExcludeExitNotFound);
        }
        if (*got == 0) break;
        text.append(buffer, *got);
    }
    file.close();
    return 0;
}

int ExcludeFile::parse(const std::string& path, const std::string& text) {
    int line_number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // One piece: up to the line end or kPieceLength characters.
        const std::size_t end = text.find('\n', at);
        // A piece runs to its '\n', included, or to the end of the text, and is capped at 100
        // characters: a 250-character line plus '\n' gives pieces of 100, 100 and 51, each parsed
        // and numbered as a line.
        std::size_t length = (end == std::string::npos ? text.size() : end + 1) - at;
        if (length > kPieceLength) length = kPieceLength;
        std::string_view piece(text.data() + at, length);
        at += length;

        // A bare line end is skipped before counting, so blank lines do not advance the line
        // number shown in error messages.
        if (piece == "\n") continue;
        ++line_number;
        // Comments are tested while the '\n' is still there, so "*\n" has a second character that
        // is not '.', and it is a comment.
        if (is_comment(piece)) continue;
        if (!piece.empty() && piece.back() == '\n') piece.remove_suffix(1);
        // A NUL ends the line's text, as it ends a C string.
        piece = piece.substr(0, piece.find('\0'));

        std::string line(piece);
        upper_and_fold(line);
        std::string_view spec = line;
        Entry entry;
        // A line with neither prefix is an exclude entry; one SEL line turns the whole file into a
        // selection list through has_select_.
        if (spec.starts_with("SEL ")) {
            entry.select = true;
            has_select_ = true;
            spec.remove_prefix(4);
        } else if (spec.starts_with("EXC ")) {
            spec.remove_prefix(4);
        }
        entry.parts = split_spec(trim_blanks(spec));
        // A line that is blank after its prefix splits into no parts and ends the load as a syntax
        // error.
        if (!entry.parts.any()) {
            hooks_.clear_screen();
            console_.printf("QEXCL -- Exclude file %s specification error on line %d\n",
                            path.c_str(), line_number);
            console_.printf("QEXCL -- Line %d = (%s)\n", line_number, line.c_str());
            return fail(kExcludeExitSyntax);
        }
        entry.pattern = entry.parts.name + entry.parts.ext;
        entries_.push_back(std::move(entry));
    }
    state_ = State::kLoaded;
    return 0;
}

ExcludeResult ExcludeFile::exclude_test(const std::string& path) {
    if (!options_.exclude_on) return ExcludeResult::kKeep;
    // A failed load leaves kFailed, so this and every later test returns kKeep.
    if (state_ == State::kNotLoaded) load();
    if (state_ != State::kLoaded) return ExcludeResult::kKeep;

    std::string upper = path;
    upper_and_fold(upper);
    const SpecParts file = split_spec(upper);
    const std::string file_name = file.name + file.ext;

    bool selected = false;
    for (const Entry& entry : entries_) {
        const Meets meets = test_entry(entry, file, file_name);
        if (meets == Meets::kNo) continue;
        // A subtree entry ends the directory at once, but only when it leaves
        // files out: a SEL subtree entry selects like any other SEL line.
        if (meets == Meets::kWholeTree && !entry.select) {
            return ExcludeResult::kRestOfDirectory;
        }
        // A SEL hit only records the choice and goes on, so a later exclude entry can still leave
        // the file out.
        if (has_select_ && entry.select) {
            selected = true;
            continue;
        }
        return ExcludeResult::kLeaveOut;
    }
    // With SEL lines, a file that no SEL entry met is left out: "SEL *.TXT" and "*.BAK" keep
    // "C:\A\X.TXT" and drop "C:\A\X.DOC".
    return has_select_ && !selected ? ExcludeResult::kLeaveOut : ExcludeResult::kKeep;
}

ExcludeFile::Meets ExcludeFile::test_entry(const Entry& entry, const SpecParts& file,
                                           const std::string& file_name) const {
    const SpecParts& spec = entry.parts;
    if (!spec.any()) return Meets::kNo;
    // Only the first character of the drive is compared, and a spec with a drive never meets a
    // path without one.
    if (!spec.drive.empty() && (file.drive.empty() || spec.drive[0] != file.drive[0])) {
        return Meets::kNo;
    }
    if (!spec.dir.empty()) {
        // Without "**\" the directories must be equal, so "\OLD\" does not meet "\OLD\SUB\". With
        // it, only the text before "**\" must begin the file's directory: "\OLD\**\" meets
        // "\OLD\SUB\".
        const std::size_t tree = spec.dir.find("**\\");
        if (tree == std::string::npos) {
            if (spec.dir != file.dir) return Meets::kNo;
        } else {
            if (!file.dir.starts_with(std::string_view(spec.dir).substr(0, tree))) {
                return Meets::kNo;
            }
            // Only "*.*" below a tree directory gives kWholeTree; any other name goes on to the
            // name tests below.
            if (spec.name == "*" && spec.ext == ".*") return Meets::kWholeTree;
        }
    }
    if (spec.name.empty() && spec.ext.empty()) return Meets::kYes;
    if (!spec.wildcards) {
        const bool same = spec.name == file.name && spec.ext == file.ext;
        return same ? Meets::kYes : Meets::kNo;
    }
    const bool matches = match_name(file_name, entry.pattern) == NameMatch::kMatches;
    return matches ? Meets::kYes : Meets::kNo;
}

}  // namespace zefra
