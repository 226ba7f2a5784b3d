// The members of a ZIP archive as /IZ delivers them: name, DOS date and
// time and uncompressed size of each, in archive order. The sizes come from
// the central directory, so members written to a pipe (sizes in a data
// descriptor after the data) and ZIP64 members list right; only where the
// central directory cannot be read are the local headers walked, and that
// walk ends at the first member whose sizes it cannot know.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace zefra::platform {

struct ZipMember {
    // The whole name as stored (raw bytes, path included): it names this
    // member and no other to the archivers.
    std::string stored_name;
    // The last part of the name as UTF-8: the member's own name, under which
    // a copy of it is made on a host drive.
    std::string host_name;
    // The 8.3 name DOS sees: the own name upper-cased when it is a valid DOS
    // name, else an alias made from it as a host directory makes one.
    std::string dos_name;
    std::uint16_t date = 0;  // DOS packed date and time of last write
    std::uint16_t time = 0;
    std::uint64_t size = 0;  // uncompressed
};

struct ZipListing {
    std::vector<ZipMember> members;
    // The listing stopped at a member whose name ran past the end of the
    // archive: the members before it are listed.
    bool damaged = false;
};

// Lists the file members of the archive at a DOS path (directories left
// out). An archive that does not begin with a local header (an empty
// archive, a self-extracting program, any other file) lists no member.
// The error is the one opening the file gave.
Result<ZipListing> list_zip_members(Dos& dos, const std::string& path);

// Reads up to `size` bytes at `offset` of an archive; fewer at its end.
using ZipReadAt = std::function<std::size_t(std::uint64_t offset, void* data, std::size_t size)>;

// The walk along the local headers from the start of an archive, for
// archives whose central directory is missing or damaged. A header cut
// short or without its signature ends the walk; a member whose sizes are
// not in its header (written to a pipe, or ZIP64) ends it too, as the next
// header's place is not known. Names of any length are read whole.
ZipListing walk_local_headers(const ZipReadAt& read_at);

// A member name that stays inside the directory it is extracted to: no
// ".." part, no root, no drive, no control characters, a real last part.
bool zip_member_name_is_safe(std::string_view stored_name);

// The host name the archiver gives the copy of a member it extracts: its
// own name upper-cased when that is a valid DOS name, else the stored last
// part read as code page 437.
std::string extracted_member_name(std::string_view stored_name);

}  // namespace zefra::platform
