// DESCRIPT.ION: the input is C:\SRC\DESCRIPT.ION, looked up, added to and
// dropped from, and carried to D:\DST with a file.
#include "archive/descriptions.h"
#include "console/keys.h"
#include "console/messages.h"
#include "fuzz/fuzz_sandbox.h"

// The C:\SRC and D:\DST trees are emptied first, so nothing an earlier input wrote is left for
// this one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra;
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.clear("c/src");
    box.clear("d/dst");
    box.write("c/src/report.txt", "x");
    box.write("c/src/descript.ion", std::string_view(reinterpret_cast<const char*>(data), size));
    // D:\DST starts with the same fuzzed bytes, so the description carried over lands in a file
    // that is damaged too.
    box.write("d/dst/descript.ion", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::unique_ptr<platform::Dos> dos = box.start();
    CopyOptions options;
    options.display_mode = DisplayMode::kPlain;
    Keys keys(options);
    Console console(options, keys);
    Descriptions descriptions(*dos, console, options);
    // Every prompt is answered with 13, Enter, so no run waits on a keyboard.
    descriptions.wait_key = [] { return 13; };
    std::string found;
    descriptions.lookup_description("C:\\SRC\\", "REPORT.TXT", found);
    descriptions.add_description("C:\\SRC\\", "NEW.TXT", "A new file");
    // Kept before removed: the description reaches D: while C:'s file still holds it, and the last
    // lookup reads it back there.
    descriptions.keep_description("C:\\SRC\\REPORT.TXT", "D:\\DST\\REPORT.TXT");
    descriptions.remove_description("C:\\SRC\\", "REPORT.TXT");
    descriptions.lookup_description("D:\\DST\\", "REPORT.TXT", found);
    return 0;
}
