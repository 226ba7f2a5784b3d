// The saved-profiles file: the input is ZEFRA.DAT's bytes. A table that
// decodes must encode to a file that decodes to the same table, and each of
// its profiles is applied to options as the menus apply it at F10.
#include <cstdlib>

#include "fuzz/quiet_switches.h"
#include "menu/profile_options.h"
#include "menu/profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra;
    const std::optional<ProfileTable> table =
        ProfileTable::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!table) return 0;
    const std::array<std::uint8_t, kProfileFileSize> again = table->encode();
    const std::optional<ProfileTable> reread = ProfileTable::decode(
        std::string_view(reinterpret_cast<const char*>(again.data()), again.size()));
    if (!reread || reread->count() != table->count()) std::abort();
    for (int i = 0; i < table->count(); ++i) {
        if (!(reread->slot(i) == table->slot(i))) std::abort();
        SwitchContext context = fuzz::quiet_switch_context();
        CopyOptions options;
        ProfileSpecs specs;
        apply_profile(table->slot(i), options, context, specs);
    }
    return 0;
}
