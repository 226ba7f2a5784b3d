// The command processor DOS would start through COMSPEC: a small built-in
// DOS-style shell for the F3 box, the per-file commands and the archiver
// command lines. Internal commands work on DOS paths through the Dos facade;
// PKUNZIP and PKZIP are carried out in process; any other command is a host
// program started directly with an argument vector, never through a host
// shell, so no file name can change what runs or with which arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/dos/dos.h"

namespace zefra::platform {

// Why a program could not be started, numbered as DOS's C library numbers
// its errors.
enum : int {
    kRunUnknownReason = 0,
    kRunNotFound = 2,
    kRunNoMemory = 8,
    kRunTooLong = 20,
    kRunBadFormat = 21,
};

struct CommandResult {
    // The command's exit status (0 success); -1 when a program was found but
    // could not be started.
    int status = 0;
    int reason = kRunUnknownReason;  // with status -1
};

class CommandProcessor {
  public:
    struct Io {
        // Standard output, given code page 437 text (default: the process's).
        std::function<void(std::string_view)> write_stdout;
        // A key, for DEL's question before it empties a directory (default:
        // the keyboard).
        std::function<std::uint16_t()> read_key;
    };

    explicit CommandProcessor(Dos& dos, Io io = {});

    // Runs one command line (code page 437, usually upper-cased):
    //   DEL/ERASE, COPY, REN/RENAME, TYPE, MD/MKDIR, RD/RMDIR, CD/CHDIR, DIR,
    //   ECHO, CLS, VER, EXIT and "X:" to change the current drive;
    //   PKUNZIP archive [member...] [dir\]  extracts members (paths dropped);
    //   PKZIP archive member... -d          deletes members;
    //   anything else runs a host program found on PATH (case-insensitively).
    // Redirection: "> file", ">> file", "< file"; NUL discards, CON is the
    // console. Internal commands print their errors to their output, as
    // COMMAND.COM does; an unknown command prints "Bad command or file name".
    CommandResult run(std::string_view command_line);

  private:
    Dos& dos_;
    Io io_;
};

}  // namespace zefra::platform
