// The exclude file: the input is ZEFRA.EXC in the program's directory,
// loaded and tested against a few paths.
#include "console/keys.h"
#include "console/messages.h"
#include "fuzz/fuzz_sandbox.h"
#include "select/exclude.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra;
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    // The file goes into the home tree given to set_up_host, where program_path points, so
    // ZEFRA.EXC is found beside the program.
    box.write("home/zefra.exc", std::string_view(reinterpret_cast<const char*>(data), size));
    std::string program_path;
    const std::unique_ptr<platform::Dos> dos = box.start("c", "", &program_path);
    CopyOptions options;
    options.display_mode = DisplayMode::kPlain;
    options.exclude_on = true;
    options.exclude_file = "ZEFRA.EXC";
    Keys keys(options);
    Console console(options, keys);
    ExcludeFile exclude(*dos, console, options, program_path,
                        ExcludeHooks{.clear_screen = [] {}, .fatal_exit = [](int) {}});
    // A bare name, a root file, nested directories, another drive and a name ending in a dot.
    for (const char* path : {"X.X", "C:\\A.BAK", "C:\\OLD\\SUB\\README", "D:\\X\\Y\\Z.TXT",
                             "C:\\DOS\\COMMAND.COM", "C:\\NAME."})
        exclude.exclude_test(path);
    return 0;
}
