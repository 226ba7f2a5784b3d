// A fresh directory for one test under $TMPDIR (else /tmp).
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace zefra::test {

// "<tmp>/zefra_<tag>_XXXXXX" made anew; empty when it cannot be made.
inline std::string make_temp_dir(const std::string& tag) {
    const char* base = std::getenv("TMPDIR");
    std::string path = std::string(base != nullptr ? base : "/tmp") + "/zefra_" + tag + "_XXXXXX";
    return ::mkdtemp(path.data()) != nullptr ? path : std::string();
}

}  // namespace zefra::test
