// Setting up the platform from the host: the drive table from ZEFRA_DRIVES,
// the program's own directory from ZEFRA_HOME, the start-up drive and
// directory from the host's working directory.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos/dos.h"

namespace zefra::platform {

struct HostSetup {
    std::unique_ptr<Dos> dos;
    // DOS path of the program as it sees itself: the DOS path of ZEFRA_HOME
    // followed by "\ZEFRA.EXE" ("C:\ROOT\.CONFIG\ZEFRA\ZEFRA.EXE").
    std::string program_path;
    std::string home_host_path;  // ZEFRA_HOME as a host path
    // A host path (absolute, "~/..." or relative to the working directory)
    // as the DOS path that names it under the drive map; nothing when no
    // drive holds it. For telling a user who typed one what to type.
    std::function<std::optional<std::string>(const std::string&)> dos_form;
};

// Makes ZEFRA_HOME and its parents when they do not exist yet (the program's
// directory is made on first write, not at start).
Status make_program_directory(const HostSetup& setup);

// Reads ZEFRA_DRIVES, ZEFRA_HOME (else $XDG_CONFIG_HOME/zefra, else
// ~/.config/zefra) and the working directory. On failure returns nullptr dos
// and a clear message in `error` (malformed ZEFRA_DRIVES entry, working
// directory outside every drive or unreadable).
HostSetup set_up_host(std::string& error);

// The same from explicit texts, for tests: `drives` is the ZEFRA_DRIVES text
// (nullptr = unset), `home` the resolved home directory, `cwd` the host
// working directory.
HostSetup set_up_host(const char* drives, const std::string& home, const std::string& cwd,
                      std::string& error);

}  // namespace zefra::platform
