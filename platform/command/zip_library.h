// libzip, opened the first time an archive is touched. Most runs never
// open one, and loading it with the compression and crypto libraries
// behind it at start-up costs every run more than a small copy takes.
#pragma once

#include <zip.h>

#include <string>

namespace zefra::platform {

// clang-format off
#define ZEFRA_ZIP_FUNCTIONS(X) \
    X(zip_close) \
    X(zip_delete) \
    X(zip_discard) \
    X(zip_error_fini) \
    X(zip_error_init) \
    X(zip_error_set) \
    X(zip_error_strerror) \
    X(zip_error_to_data) \
    X(zip_fclose) \
    X(zip_fopen_index) \
    X(zip_fread) \
    X(zip_get_name) \
    X(zip_get_num_entries) \
    X(zip_open_from_source) \
    X(zip_source_free) \
    X(zip_source_function_create) \
    X(zip_source_make_command_bitmap) \
    X(zip_source_seek_compute_offset) \
    X(zip_stat_index) \
    X(zip_stat_init) \
    X(zip_strerror)
// clang-format on

// The libzip calls the program makes, under their own names.
struct ZipLibrary {
#define ZEFRA_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    ZEFRA_ZIP_FUNCTIONS(ZEFRA_ZIP_MEMBER)
#undef ZEFRA_ZIP_MEMBER
};

// The library, loaded once; nullptr with the loader's reason in `why` when
// it is missing or lacks a call.
const ZipLibrary* zip_library(std::string& why);

}  // namespace zefra::platform
