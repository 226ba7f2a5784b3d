// The /CD: command mode: for each selected file one DOS command built from
// the template, shown in test mode, written to the /CF: command file, or
// run through the command processor (a ZIP member extracted first).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/zip_work.h"
#include "console/messages.h"
#include "options/copy_options.h"
#include "platform/command/command.h"
#include "platform/command/zip_directory.h"
#include "platform/dos/dos.h"

namespace zefra {

// Results of command_mode_file.
enum class CommandResult {
    kDone,
    kFailed,      // the run takes the command-error exit
    kFileFailed,  // this file failed (message shown); the run goes on
};

// The file a command is made for.
struct CommandSubject {
    std::string source_dir;   // its directory, ending in '\'
    std::string name;         // its DOS name
    std::string target_file;  // its target path
    std::uint64_t size = 0;
    // A ZIP member under /IZ: its archive and the member; none otherwise.
    const std::string* zip_path = nullptr;
    const platform::ZipMember* member = nullptr;
};

// The template made into a command line: '#' the file's full path, '$' its
// name, '@' the target path, '[' a blank, ']' a backslash, '}' a slash, any
// other character itself. Each substituted name is one argument. Nothing,
// with the name in `refused`, when a name cannot be one.
std::optional<std::string> build_command_line(std::string_view templ, std::string_view path,
                                              std::string_view name, std::string_view target,
                                              std::string& refused);

class CommandStep {
  public:
    CommandStep(platform::Dos& dos, Console& console, platform::CommandProcessor& commands,
                const CopyOptions& options, ZipWork& work)
        : dos_(dos), console_(console), commands_(commands), options_(options), work_(work) {}

    CommandResult command_mode_file(const CommandSubject& file);

  private:
    CommandResult handle(const CommandSubject& file);
    // The line for the file whose copy is `path`; nothing after a message.
    std::optional<std::string> line_for(const CommandSubject& file, const std::string& path,
                                        const std::string& name);
    CommandResult write_to_command_file(const std::string& line);
    CommandResult execute(const CommandSubject& file);

    platform::Dos& dos_;
    Console& console_;
    platform::CommandProcessor& commands_;
    const CopyOptions& options_;
    ZipWork& work_;
    // The /CF: file, made at the first command of the run and kept open.
    std::unique_ptr<platform::File> command_file_;
};

}  // namespace zefra
