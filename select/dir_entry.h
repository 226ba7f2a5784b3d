// DirEntry: one found file, as the directory search delivers it and the run
// carries it from selection to transfer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

namespace zefra {

struct DirEntry {
    std::uint8_t attr = 0;          // DOS attribute byte
    std::uint16_t time = 0;         // DOS packed time of last write
    std::uint16_t date = 0;         // DOS packed date of last write
    std::uint16_t access_date = 0;  // last-access date kept by the access tracker; 0 = none
    std::uint64_t size = 0;         // bytes; host files pass 4 GiB
    std::string name;               // 8.3 name, upper case, no '.' when the extension is blank
    std::string access_program;     // last-access program, up to 8 characters, upper case
    // The entry's own name (host bytes, or an image's long name): a copy that
    // keeps the name makes its target under it.
    std::string host_name;
    platform::EntryKind kind = platform::EntryKind::kRegular;
    platform::FileId id;  // as the search looked at it
};

}  // namespace zefra
