/*
 * Builds one DOS command line per selected file from the /CD: template and then shows it, appends
 * it to the /CF: command file, or runs it. command_mode_file prepares the ZIP work directory for a
 * member, calls handle, and afterwards tries to remove that directory. handle runs the file
 * through execute unless test mode or the command file is on; in those modes it builds the line
 * with line_for and prints it or writes it. line_for wraps build_command_line, showing a message
 * when a name is refused or the line is too long. The command file is created by the first
 * write_to_command_file call and kept open in command_file_.
 */
#include "archive/command_step.h"

#include "archive/run_command.h"

namespace zefra {
namespace {

// The part of the template that is read.
constexpr std::size_t kTemplateMax = 80;

}  // namespace

// Worked example: template "COPY #[@" with path "C:\MY DOCS\A.TXT" and target "D:\B" gives COPY
// "C:\MY DOCS\A.TXT" D:\B. Template characters are copied without quoting, and each '#', '$' or
// '@' is substituted again every time it appears.
std::optional<std::string> build_command_line(std::string_view templ, std::string_view path,
                                              std::string_view name, std::string_view target,
                                              std::string& refused) {
    std::string line;
    // Substitutes one name through command_argument; on refusal it records the text in `refused`
    // and returns false, and the partly built line is dropped.
    auto add = [&](std::string_view text) {
        const auto argument = command_argument(text);
        if (!argument) {
            refused = std::string(text);
            return false;
        }
        line += *argument;
        return true;
    };
    // Only the first kTemplateMax characters are read, so a longer template is cut silently; an
    // empty template yields an empty line.
    for (const char c : templ.substr(0, kTemplateMax)) {
        switch (c) {
            case '#':
                if (!add(path)) return std::nullopt;
                break;
            case '$':
                if (!add(name)) return std::nullopt;
                break;
            case '@':
                if (!add(target)) return std::nullopt;
                break;
            case '[':
                line += ' ';
                break;
            case ']':
                line += '\\';
                break;
            case '}':
                line += '/';
                break;
            default:
                line += c;
                break;
        }
    }
    return line;
}

CommandResult CommandStep::command_mode_file(const CommandSubject& file) {
    // Only a ZIP member under /IZ needs the work directory; a plain file skips prepare.
    const bool member = options_.in_zips && file.member != nullptr;
    if (member && !work_.prepare(file.size)) return CommandResult::kFileFailed;
    const CommandResult result = handle(file);
    // Also reached for plain files under /IZ; a failed prepare has already returned, so it never
    // gets here.
    if (options_.in_zips) work_.remove_dir();
    return result;
}

CommandResult CommandStep::handle(const CommandSubject& file) {
    const bool member = options_.in_zips && file.member != nullptr;
    if (!options_.test && !options_.command_file_on) return execute(file);
    // Shown or written, a member's command names the copy it would run on.
    const std::string path = member ? work_.dir() + file.name : file.source_dir + file.name;
    // For a member, '$' also gets the full work path, which matches what execute substitutes.
    const auto line = line_for(file, path, member ? path : file.name);
    if (!line) return CommandResult::kFileFailed;
    if (options_.test) {
        console_.printf("Would build cmd: ===> %s <===\n", line->c_str());
        return CommandResult::kDone;
    }
    return write_to_command_file(*line);
}

std::optional<std::string> CommandStep::line_for(const CommandSubject& file,
                                                 const std::string& path, const std::string& name) {
    std::string refused;
    auto line = build_command_line(options_.command_text, path, name, file.target_file, refused);
    if (!line) {
        console_.show_msg(kNameNotArgument, refused.c_str());
        return std::nullopt;
    }
    // The limit is checked after substitution and quoting; a long line is refused, not cut, and
    // the run goes on with kFileFailed.
    if (line->size() > kCommandLineMax) {
        console_.show_msg(kCommandTooLong, path.c_str(), static_cast<int>(kCommandLineMax));
        return std::nullopt;
    }
    return line;
}

CommandResult CommandStep::write_to_command_file(const std::string& line) {
    // A failed create leaves command_file_ null, so the next file tries to create it again.
    if (!command_file_) {
        auto created = dos_.create(options_.command_file);
        if (!created.ok()) {
            console_.printf("Error creating cmd file %s\n", options_.command_file.c_str());
            return CommandResult::kFailed;
        }
        command_file_ = std::move(*created);
    }
    // A batch file's lines end as DOS text lines do.
    const std::string text = line + "\r\n";
    if (!command_file_->write(text.data(), text.size()).ok()) {
        console_.printf("Error writing cmd file %s\n", options_.command_file.c_str());
        return CommandResult::kFailed;
    }
    return CommandResult::kDone;
}

CommandResult CommandStep::execute(const CommandSubject& file) {
    const bool member = options_.in_zips && file.member != nullptr;
    std::string path = file.source_dir + file.name;
    std::string name = file.name;
    if (member) {
        // The copy is made before the line, so '#' and '$' name it where
        // it really is.
        auto copy = work_.extract(*file.zip_path, *file.member);
        // A failed extraction ends the run with kFailed, while a refused line only fails this
        // file.
        if (!copy) return CommandResult::kFailed;
        path = name = *copy;
    }
    const auto line = line_for(file, path, name);
    CommandResult result = CommandResult::kFileFailed;
    if (line) {
        console_.printf("Executing ===> %s <===\n", line->c_str());
        // Any non-zero status, including -1 when the processor could not start the line, becomes
        // kFailed.
        result = run_command(console_, commands_, *line) == 0 ? CommandResult::kDone
                                                              : CommandResult::kFailed;
    }
    if (member) {
        // After a successful command, a copy that cannot be deleted turns the result into kFailed;
        // after a failure the copy is removed quietly and the result stands.
        if (result == CommandResult::kDone) {
            if (!work_.remove_copy(path)) result = CommandResult::kFailed;
        } else {
            (void)dos_.remove(path);
        }
    }
    return result;
}

}  // namespace zefra
