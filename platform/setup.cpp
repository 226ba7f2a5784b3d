/*
 * Turns the drive table, the program's home directory and the working directory into a ready
 * DosMachine. set_up_host parses ZEFRA_DRIVES, or maps the host root alone, and builds the drives.
 * It then finds the home directory on one of them, or adds a host drive for it on the highest free
 * letter. The working directory must lie on a host-directory drive and becomes the start. Host
 * paths are cleaned lexically and then resolved through links as far as they exist before they are
 * looked up.
 */
#include "platform/setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/dos/dos_machine.h"
#include "platform/drive_table.h"
#include "platform/host/host_errors.h"

namespace zefra::platform {
namespace {

// Lexically absolute and clean: no "." or ".." or doubled '/'.
std::string clean_host_path(const std::string& path, const std::string& cwd) {
    // A relative path is taken from cwd: "a/../b//./c" under "/home/u" gives "/home/u/b/c".
    const std::string full = !path.empty() && path[0] == '/' ? path : cwd + "/" + path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= lets the part after the last slash be read; an empty one is skipped.
    while (start <= full.size()) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        const std::string part = full.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." above the root stays at the root: "/../x" gives "/x".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string clean;
    for (const std::string& part : parts) clean += "/" + part;
    return clean.empty() ? "/" : clean;
}

// The path with links resolved as far as it exists; the missing tail is
// kept as written (the program's directory is made on first write).
std::string resolve_existing(const std::string& path) {
    std::string head = path;
    std::string tail;
    for (;;) {
        char buffer[PATH_MAX];
        if (::realpath(head.c_str(), buffer) != nullptr) {
            std::string resolved = buffer;
            // Avoids a doubled slash when only the root resolves, since the tail already starts
            // with '/'.
            if (resolved == "/" && !tail.empty()) return tail;
            return resolved + tail;
        }
        const std::size_t slash = head.rfind('/');
        // When nothing resolves, not even the root, the path is returned as it came.
        if (slash == std::string::npos || head == "/") return path;
        // Moves the last part onto tail and tries the parent: for "/home/u/.config/zefra" with
        // zefra missing, the result is the resolved "/home/u/.config" plus "/zefra".
        tail = head.substr(slash) + tail;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

std::string default_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored; without HOME the directory falls under the root.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/zefra";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "/") + "/.config/zefra";
}

std::string drive_text(int drive, const DosPath& path) {
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + join_path(path);
}

}  // namespace

Status make_program_directory(const HostSetup& setup) {
    const std::string& path = setup.home_host_path;
    // Makes each prefix in turn, parents first, and expects an absolute path: for "/a/b" it makes
    // "/a", then "/a/b". An existing directory is no error, and the loop ends after the whole
    // path.
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = path.find('/', slash + 1);
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return dos_error_from_errno(errno, kPathNotFound);
    }
    return {};
}

HostSetup set_up_host(const char* drives, const std::string& home, const std::string& cwd,
                      std::string& error) {
    // setup.dos is set only at the end, so every early return leaves it empty.
    HostSetup setup;
    std::vector<DriveConfig> table;
    if (drives == nullptr || drives[0] == '\0') {
        // Without a table, drive index 2 (C:, since drive_text writes 'A' + drive) maps the host
        // root.
        table.push_back(DriveConfig{2, "/", false, 1440, false});
    } else {
        auto parsed = parse_drive_table(drives, error);
        if (!parsed) return setup;
        table = std::move(*parsed);
    }

    auto flags = std::make_shared<MachineFlags>();
    // A lambda because the drives are built again when the home drive must be added, and every
    // build shares the one flags object.
    const auto build_drives = [&] {
        DosMachine::DriveArray array;
        for (const DriveConfig& config : table) {
            array[config.drive] =
                config.image ? make_image_drive(config, flags)
                             : make_host_drive(clean_host_path(config.host_path, cwd), flags);
        }
        return array;
    };
    setup.home_host_path = clean_host_path(home, cwd);
    auto machine = std::make_unique<DosMachine>(build_drives(), flags);

    // The program's own directory: on the drive that holds it, else on the
    // highest free letter.
    const std::string home_real = resolve_existing(setup.home_host_path);
    auto [home_drive, home_dos] = machine->locate_host_path(home_real);
    if (home_drive < 0) {
        int free_letter = -1;
        // Searches down from index 25, so the highest free letter wins.
        for (int i = 25; i >= 0 && free_letter < 0; --i) {
            if (machine->drive(i) == nullptr) free_letter = i;
        }
        if (free_letter < 0) {
            error = "No free drive letter for the program's directory " + setup.home_host_path;
            return setup;
        }
        DosMachine::DriveArray again = build_drives();
        again[free_letter] = make_host_drive(setup.home_host_path, flags);
        machine = std::make_unique<DosMachine>(std::move(again), flags);
        home_drive = free_letter;
        // The added drive is rooted at the home directory, so its DOS path is the root.
        home_dos.clear();
    }
    setup.program_path = drive_text(home_drive, home_dos);
    // At a drive's root drive_text already ends in a backslash; elsewhere one is added before the
    // file name.
    if (setup.program_path.back() != '\\') setup.program_path += '\\';
    setup.program_path += "ZEFRA.EXE";

    char buffer[PATH_MAX];
    // Unlike home, the working directory is resolved fully and must exist.
    if (::realpath(cwd.c_str(), buffer) == nullptr) {
        error = "Cannot read the working directory " + cwd;
        return setup;
    }
    auto [start_drive, start_dir] = machine->locate_host_path(buffer);
    if (start_drive < 0 || machine->drive_kind(start_drive) != DriveKind::kHostDirectory) {
        error = std::string("The working directory ") + buffer +
                " lies outside every drive in ZEFRA_DRIVES";
        return setup;
    }
    machine->set_start(start_drive, std::move(start_dir));
    const DosMachine* map = machine.get();
    // map points at the machine moved into setup.dos below; moving the unique_ptr leaves the
    // object in place, so dos_form stays valid only while setup.dos lives.
    setup.dos_form = [map, cwd](const std::string& path) -> std::optional<std::string> {
        const std::string full = resolve_existing(clean_host_path(expand_home(path), cwd));
        auto [drive, dos] = map->locate_host_path(full);
        if (drive < 0) return std::nullopt;
        return drive_text(drive, dos);
    };
    setup.dos = std::move(machine);
    return setup;
}

HostSetup set_up_host(std::string& error) {
    const char* home = std::getenv("ZEFRA_HOME");
    char buffer[PATH_MAX];
    const char* cwd = ::getcwd(buffer, sizeof buffer);
    if (cwd == nullptr) {
        error = "Cannot read the working directory";
        return {};
    }
    // An empty ZEFRA_HOME counts as unset.
    return set_up_host(std::getenv("ZEFRA_DRIVES"),
                       home != nullptr && home[0] != '\0' ? home : default_home(), cwd, error);
}

}  // namespace zefra::platform
