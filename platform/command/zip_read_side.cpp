/*
 * Answers libzip's read-side source commands over a DOS File. position_ mirrors the handle's
 * offset: every seek sets it and every read advances it. TELL can therefore answer without the
 * file, and STAT and SEEK can return to that offset after seeking to the end to learn the size.
 * Errors go into the shared zip_error_t through fail, and libzip later reads them with the ERROR
 * command.
 */
#include "platform/command/zip_read_side.h"

namespace zefra::platform::command {

zip_int64_t ZipReadSide::fail(int code) {
    zl_.zip_error_set(&error_, code, 0);
    return -1;
}

bool ZipReadSide::seek_to(File& file, std::uint64_t to) {
    if (!file.seek(static_cast<std::int64_t>(to), File::Whence::kStart).ok()) return false;
    position_ = to;
    return true;
}

std::optional<zip_int64_t> ZipReadSide::handle(File* file, void* data, zip_uint64_t len,
                                               zip_source_cmd_t cmd) {
    // Commands needing no file are answered first, so they work even when file is null.
    switch (cmd) {
        case ZIP_SOURCE_ERROR:
            return zl_.zip_error_to_data(&error_, data, len);
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(position_);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            // The handle stays open; its owner closes it.
            return 0;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_STAT:
        case ZIP_SOURCE_SEEK:
            break;
        default:
            return std::nullopt;
    }
    if (file == nullptr) return fail(ZIP_ER_INTERNAL);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            return seek_to(*file, 0) ? 0 : fail(ZIP_ER_SEEK);
        case ZIP_SOURCE_READ: {
            auto got = file->read(data, static_cast<std::size_t>(len));
            if (!got.ok()) return fail(ZIP_ER_READ);
            position_ += *got;
            return static_cast<zip_int64_t>(*got);
        }
        case ZIP_SOURCE_STAT: {
            // libzip's buffer must hold a whole zip_stat_t.
            if (len < sizeof(zip_stat_t)) return fail(ZIP_ER_INVAL);
            auto end = file->seek(0, File::Whence::kEnd);
            // Seeking to the end moves the handle, so it is put back at position_.
            if (!end.ok() || !seek_to(*file, position_)) return fail(ZIP_ER_SEEK);
            auto* st = static_cast<zip_stat_t*>(data);
            zl_.zip_stat_init(st);
            st->size = *end;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        default: {  // ZIP_SOURCE_SEEK
            auto end = file->seek(0, File::Whence::kEnd);
            if (!end.ok()) return fail(ZIP_ER_SEEK);
            const zip_int64_t to =
                zl_.zip_source_seek_compute_offset(position_, *end, data, len, &error_);
            if (to < 0) return -1;
            return seek_to(*file, static_cast<std::uint64_t>(to)) ? 0 : fail(ZIP_ER_SEEK);
        }
    }
}

}  // namespace zefra::platform::command
