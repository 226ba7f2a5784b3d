/*
 * Lists the file members of a ZIP archive read through a DOS handle, and judges and names members
 * for extraction. list_zip_members opens the file and checks that it starts with a local header.
 * It then asks libzip for the central directory through a ReadSource, which answers libzip's
 * source callbacks with ZipReadSide. When libzip cannot be loaded or opens nothing,
 * walk_local_headers reads the headers one after another through the same ZipReadAt. Either path
 * fills a ZipListing, and name_members then gives every member its DOS name from the whole set.
 */
#include "platform/command/zip_directory.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/command/zip_library.h"
#include "platform/command/zip_read_side.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/short_names.h"
#include "platform/host/host_attrs.h"

namespace zefra::platform {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
// Fixed part of a local header; the name and the extra field follow it.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;  // sizes follow the data
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint32_t kZip64Size = 0xFFFFFFFF;

// Little-endian: bytes 0x34 0x12 give 0x1234, the byte order of every ZIP header field.
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Everything after the last slash or backslash: "dir/sub/a.txt" gives "a.txt", and "a/" gives an
// empty view.
std::string_view last_part(std::string_view name) {
    const std::size_t cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool is_directory_name(std::string_view name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Reads the archive through one DOS handle for libzip, read-only.
class ReadSource {
  public:
    // read_ is built with a reference to error_ before the body initialises it; ZipReadSide's
    // constructor only stores that reference.
    ReadSource(const ZipLibrary& zl, File& file) : zl_(zl), file_(file), read_(zl, error_) {
        zl_.zip_error_init(&error_);
    }
    ~ReadSource() { zl_.zip_error_fini(&error_); }
    ReadSource(const ReadSource&) = delete;
    ReadSource& operator=(const ReadSource&) = delete;

    // The plain function libzip calls, with self being the ReadSource given to
    // zip_source_function_create.
    static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        return static_cast<ReadSource*>(self)->handle(data, len, cmd);
    }

  private:
    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        // Offers only the commands ZipReadSide answers, plus SUPPORTS itself.
        if (cmd == ZIP_SOURCE_SUPPORTS)
            return zl_.zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, -1);
        // Every other command gets ZIP_ER_OPNOTSUPP and -1.
        if (auto answer = read_.handle(&file_, data, len, cmd)) return *answer;
        return read_.fail(ZIP_ER_OPNOTSUPP);
    }

    const ZipLibrary& zl_;
    File& file_;
    zip_error_t error_;
    command::ZipReadSide read_;
};

// The central directory through libzip; false when it cannot be read.
bool read_central_directory(const ZipLibrary& zl, File& file, ZipListing& out) {
    // source must outlive zip: the callback points at it until zip_discard below.
    ReadSource source(zl, file);
    zip_error_t error;
    zl.zip_error_init(&error);
    zip_t* zip = nullptr;
    if (zip_source_t* src = zl.zip_source_function_create(ReadSource::callback, &source, &error)) {
        zip = zl.zip_open_from_source(src, ZIP_RDONLY, &error);
        // On success the archive owns src; only when the open fails is it freed here.
        if (zip == nullptr) zl.zip_source_free(src);
    }
    zl.zip_error_fini(&error);
    if (zip == nullptr) return false;
    StampMemo stamp;
    const zip_int64_t count = zl.zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // The raw name keeps the stored bytes for stored_name; the guessed one is libzip's UTF-8
        // reading of them, used for host_name.
        const char* raw = zl.zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        const char* guessed = zl.zip_get_name(zip, index, ZIP_FL_ENC_GUESS);
        zip_stat_t st;
        zl.zip_stat_init(&st);
        // An entry whose name or stat libzip cannot give is skipped, and the listing goes on.
        if (raw == nullptr || guessed == nullptr || zl.zip_stat_index(zip, index, 0, &st) != 0)
            continue;
        if (is_directory_name(raw)) continue;
        ZipMember m;
        m.stored_name = raw;
        m.host_name = std::string(last_part(guessed));
        // Fields libzip leaves invalid keep ZipMember's zero defaults.
        if ((st.valid & ZIP_STAT_SIZE) != 0) m.size = st.size;
        if ((st.valid & ZIP_STAT_MTIME) != 0) {
            const DosStamp dos = stamp(st.mtime);
            m.date = dos.date;
            m.time = dos.time;
        }
        out.members.push_back(std::move(m));
    }
    // Frees the archive without writing anything back to the file.
    zl.zip_discard(zip);
    return true;
}

// DOS names for the members, as one host directory holding them would list
// them: the same name always gets the same alias.
void name_members(ZipListing& listing) {
    std::vector<std::string> names;
    names.reserve(listing.members.size());
    for (const ZipMember& m : listing.members) names.push_back(m.host_name);
    // Built from all names at once, so clashes between members are settled across the whole
    // archive.
    const ShortListing dos_view(std::move(names));
    for (ZipMember& m : listing.members) m.dos_name = dos_view.name_for(m.host_name);
}

}  // namespace

ZipListing walk_local_headers(const ZipReadAt& read_at) {
    ZipListing out;
    std::uint64_t at = 0;
    for (;;) {
        unsigned char h[kLocalHeaderSize];
        // A short read or any other signature, such as the central directory's, ends the walk
        // without marking damage.
        if (read_at(at, h, sizeof h) != sizeof h || le32(h) != kLocalSignature) break;
        // Offsets follow the ZIP local header layout: flags at 6, time and date at 10 and 12,
        // packed and unpacked sizes at 18 and 22, name and extra lengths at 26 and 28.
        const std::uint16_t flags = le16(h + 6);
        const std::uint32_t packed = le32(h + 18);
        const std::uint32_t size = le32(h + 22);
        const std::uint16_t name_length = le16(h + 26);
        const std::uint16_t extra_length = le16(h + 28);
        std::string name(name_length, '\0');
        // Only a name cut short marks the listing damaged.
        if (read_at(at + sizeof h, name.data(), name.size()) != name.size()) {
            out.damaged = true;
            break;
        }
        // Without its sizes the member's data has no known end.
        if ((flags & kFlagDataDescriptor) != 0 || packed == kZip64Size || size == kZip64Size) break;
        if (!is_directory_name(name)) {
            ZipMember m;
            m.stored_name = name;
            const std::string_view own = last_part(name);
            // Without the UTF-8 flag the name bytes are read as code page 437.
            m.host_name = (flags & kFlagUtf8) != 0 ? std::string(own) : cp437_to_utf8(own);
            m.time = le16(h + 10);
            m.date = le16(h + 12);
            m.size = size;
            out.members.push_back(std::move(m));
        }
        // The next header follows the data: a 30-byte header, an 8-byte name, no extra field and
        // 100 packed bytes put it 138 bytes further on.
        at += sizeof h + name_length + extra_length + std::uint64_t{packed};
    }
    return out;
}

Result<ZipListing> list_zip_members(Dos& dos, const std::string& path) {
    auto opened = dos.open(path, OpenMode::kRead, ShareMode::kDenyNone);
    if (!opened.ok()) return opened.error();
    File& file = **opened;
    // Seeks on every call, so it does not depend on where the last read left the handle; a failed
    // seek reads nothing.
    const ZipReadAt read_at = [&file](std::uint64_t offset, void* data, std::size_t size) {
        if (!file.seek(static_cast<std::int64_t>(offset), File::Whence::kStart).ok())
            return std::size_t{0};
        std::size_t total = 0;
        // Loops because one read may return fewer bytes; a zero or failed read ends it with what
        // was read.
        while (total < size) {
            auto got = file.read(static_cast<char*>(data) + total, size - total);
            if (!got.ok() || *got == 0) break;
            total += *got;
        }
        return total;
    };
    ZipListing listing;
    unsigned char signature[4];
    // The members are found from the start of the file, as a reader of the
    // local headers finds them: a program in front lists none.
    if (read_at(0, signature, sizeof signature) != sizeof signature ||
        le32(signature) != kLocalSignature)
        return listing;
    std::string why;
    // Loaded only now, after the signature check, so a file that is not an archive never loads
    // libzip.
    const ZipLibrary* zl = zip_library(why);
    if (zl == nullptr || !read_central_directory(*zl, file, listing)) {
        // Replaces the listing whole; read_central_directory returns false only before adding any
        // member.
        listing = walk_local_headers(read_at);
    }
    name_members(listing);
    return listing;
}

bool zip_member_name_is_safe(std::string_view name) {
    // A leading slash or backslash is a root; the check next refuses a drive such as "C:x".
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    // Splits on both separators, and <= lets the last part be checked even when it is empty:
    // "a/../b" fails at its second part.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    // Control bytes below 0x20 and DEL are refused anywhere in the name.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    const std::string_view own = last_part(name);
    // A trailing separator leaves an empty last part, so "dir/" is refused.
    return !own.empty() && own != "." && own != "..";
}

std::string extracted_member_name(std::string_view stored_name) {
    const std::string_view own = last_part(stored_name);
    // A name that is already a valid DOS name is used as valid_dos_name returns it; any other is
    // decoded from code page 437 to UTF-8.
    if (auto dos_name = valid_dos_name(own)) return *dos_name;
    return cp437_to_utf8(own);
}

}  // namespace zefra::platform
