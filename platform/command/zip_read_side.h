// The read side of a libzip source over one DOS file handle: open, read,
// stat, seek and tell, with the source's error. The archive lister's source
// is this alone; the stand-in archiver's adds the write side around it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/command/zip_library.h"
#include "platform/dos/dos.h"

namespace zefra::platform::command {

class ZipReadSide {
  public:
    ZipReadSide(const ZipLibrary& zl, zip_error_t& error) : zl_(zl), error_(error) {}

    // The answer to a read command on `file` (null: no handle open), or
    // nothing when `cmd` is not one of them.
    std::optional<zip_int64_t> handle(File* file, void* data, zip_uint64_t len,
                                      zip_source_cmd_t cmd);
    // Sets the source's error; libzip's -1.
    zip_int64_t fail(int code);

  private:
    bool seek_to(File& file, std::uint64_t to);

    const ZipLibrary& zl_;
    zip_error_t& error_;
    std::uint64_t position_ = 0;
};

}  // namespace zefra::platform::command
