// What a Linux user types first: --help and --version answered the way
// other commands answer them, and a host path given where a DOS path or a
// switch belongs explained with its DOS form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/setup.h"

namespace zefra {

// The short usage text or the version line when the only argument asks for
// one (--help, -h, -?, --version); nothing otherwise.
std::optional<std::string> info_request_answer(const std::vector<std::string>& args);

// Whether an argument is a host path: it starts with "/", "~/", "./" or
// "../" and is no switch, or it holds a '/' and names an existing entry.
bool is_host_path_argument(const std::string& utf8_arg);

// The one-line explanation for the first argument that is a host path
// ("/srv/data is C:\SRV\DATA here; ..."); nothing when none is.
std::optional<std::string> host_path_notice(const std::vector<std::string>& utf8_args,
                                            const platform::HostSetup& setup);

// The refusal for a source specification, or the directory part of a
// target, holding a character code page 437 lacks, which would otherwise
// become '?', a wildcard; nothing when all can be held.
std::optional<std::string> unholdable_name_notice(const std::vector<std::string>& utf8_args);

}  // namespace zefra
