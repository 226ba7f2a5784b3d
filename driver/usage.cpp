/*
 * Handles what can be answered before the run starts. A lone help or version argument gets its
 * text. An argument shaped like a host path gets its DOS form, or a note that no drive holds it. A
 * source or target name that utf8_to_cp437_exact refuses gets a notice to use the DOS alias. Each
 * function returns nullopt when it has nothing to say.
 */
#include "driver/usage.h"

#include "driver/run.h"
#include "platform/codepage.h"
#include "platform/system.h"

namespace zefra {
namespace {

constexpr const char* kUsage =
    "Usage: zefra from_spec [to_spec] [/switches]\n"
    "  Paths are DOS paths on the drives of ZEFRA_DRIVES (\"C=/;A=~/disk%02d.img,1440\";\n"
    "  unset, C: is /). Quote them in the shell: zefra 'C:\\DOCS\\*.TXT' 'A:' /S\n"
    "  zefra /? shows the twelve help pages; zefra alone opens the option menus.\n";

// rfind from position 0 can match only at the very start.
bool starts_with(const std::string& text, const char* head) {
    return text.rfind(head, 0) == 0;
}

// The title line without its leading blank.
std::string version_line() {
    std::string line = kProgramTitle;
    line.erase(0, line.find_first_not_of(' '));
    return line + "\n";
}

}  // namespace

std::optional<std::string> info_request_answer(const std::vector<std::string>& args) {
    // Only a lone argument is an info request; "--help" beside any other argument gives nothing
    // here.
    if (args.size() != 1) return std::nullopt;
    const std::string& arg = args[0];
    if (arg == "--help" || arg == "-h" || arg == "-?") return std::string(kUsage);
    if (arg == "--version") return version_line();
    return std::nullopt;
}

bool is_host_path_argument(const std::string& arg) {
    // These relative forms count as host paths without asking the host.
    if (starts_with(arg, "~/") || starts_with(arg, "./") || starts_with(arg, "../")) return true;
    const std::size_t last = arg.rfind('/');
    if (last == std::string::npos) return false;
    if (platform::host_entry_exists(arg)) return true;
    // A target not made yet still shows by its directory (/srv/out); glued
    // switches (/S/U) have none, as no host directory is named like one.
    return arg[0] == '/' && last > 0 && platform::host_entry_exists(arg.substr(0, last));
}

std::optional<std::string> host_path_notice(const std::vector<std::string>& args,
                                            const platform::HostSetup& setup) {
    for (const std::string& arg : args) {
        if (!is_host_path_argument(arg)) continue;
        const std::string shown = platform::utf8_to_cp437(arg);
        // Without a dos_form function the argument counts as outside every drive; only the first
        // host-like argument is reported.
        const std::optional<std::string> dos = setup.dos_form ? setup.dos_form(arg) : std::nullopt;
        const std::string where = dos ? "is " + *dos + " here" : "lies outside every drive here";
        return shown + " " + where + "; DOS paths use \\ and switches start with /\n";
    }
    return std::nullopt;
}

std::optional<std::string> unholdable_name_notice(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size() && i < 2; ++i) {
        const std::string& arg = args[i];
        // A second argument starting with '/' is a switch, so the target check is skipped.
        if (i == 1 && !arg.empty() && arg[0] == '/') break;
        // Text from the first '/' on is glued switches, not part of the name.
        std::string spec = arg.substr(0, arg.find('/'));
        // A target's own name may be made as typed; its directories must exist.
        if (i == 1) spec = spec.substr(0, spec.find_last_of("\\:") + 1);
        if (platform::utf8_to_cp437_exact(spec)) continue;
        return platform::utf8_to_cp437(spec) +
               ": a character there has no DOS form and is never taken as a wildcard; "
               "name the file by its DOS alias\n";
    }
    return std::nullopt;
}

}  // namespace zefra
