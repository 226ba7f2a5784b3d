// What a DOS search finds, as one line, for the platform tests.
#pragma once

#include <string>

#include "platform/dos/dos.h"

namespace zefra::test {

// Names found by a search, joined by spaces; "error N" when none.
inline std::string search_names(platform::Dos& dos, const std::string& spec, std::uint8_t attr,
                                platform::SearchKind kind = platform::SearchKind::kHandle) {
    auto search = dos.find_first(spec, attr, kind);
    if (!search.ok()) return "error " + std::to_string(search.error());
    std::string out;
    for (auto e = (*search)->next(); e.ok(); e = (*search)->next()) {
        if (!out.empty()) out += ' ';
        out += e->name;
    }
    return out;
}

}  // namespace zefra::test
