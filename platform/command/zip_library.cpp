/*
 * Loads libzip with dlopen at first use and resolves every function in ZEFRA_ZIP_FUNCTIONS into
 * one ZipLibrary. The function-local static makes load run once. Its result, success or failure
 * with its reason, goes to every later caller, so a failed load is not retried.
 */
#include "platform/command/zip_library.h"

#include <dlfcn.h>

namespace zefra::platform {
namespace {

struct Loaded {
    ZipLibrary calls;
    std::string why;
    bool ok = false;
};

Loaded load() {
    Loaded out;
    // Kept open for the life of the process, as a linked library would be.
    void* handle = ::dlopen(ZEFRA_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        out.why = error != nullptr ? error : ZEFRA_LIBZIP_SONAME " cannot be loaded";
        return out;
    }
#define ZEFRA_ZIP_LOAD(name)                                                             \
    out.calls.name = reinterpret_cast<decltype(out.calls.name)>(::dlsym(handle, #name)); \
    if (out.calls.name == nullptr) {                                                     \
        out.why = ZEFRA_LIBZIP_SONAME " has no " #name;                                  \
        return out;                                                                      \
    }
    // Each expansion resolves one symbol; the first missing one returns with ok still false and
    // its name in why.
    ZEFRA_ZIP_FUNCTIONS(ZEFRA_ZIP_LOAD)
#undef ZEFRA_ZIP_LOAD
    out.ok = true;
    return out;
}

}  // namespace

const ZipLibrary* zip_library(std::string& why) {
    // C++ initialises this static once, even when callers race.
    static const Loaded loaded = load();
    why = loaded.why;
    return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace zefra::platform
