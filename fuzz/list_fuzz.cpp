// List files and saved DIR listings: the input is C:\LISTS\LIST.TXT, read
// through to its end as a source list (its first byte odd: under /S, where
// its lines are patterns), and each of its lines as list_line_spec reads it.
#include "console/keys.h"
#include "console/messages.h"
#include "fuzz/fuzz_sandbox.h"
#include "select/drives.h"
#include "select/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra;
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    static bool made = false;
    if (!made) {
        for (const char* f :
             {"c/util/a.txt", "c/util/b.txt", "c/util/readme", "c/doc/x.txt", "c/util/sub/in.txt"})
            box.write(f, "x");
        made = true;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    box.write("c/lists/list.txt", text);
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        list_line_spec(text.substr(start, end - start));
        start = end + 1;
    }

    const std::unique_ptr<platform::Dos> dos = box.start("c/util");
    CopyOptions options;
    options.display_mode = DisplayMode::kPlain;
    options.subdirs = size > 0 && (data[0] & 1) != 0;
    Keys keys(options);
    Console console(options, keys);
    DriveProbe probe(*dos);
    SpecResolver resolver(*dos, console, options, probe);
    ListReader reader(*dos, console, options, resolver);
    reader.hooks.wait_key = [] { return 13; };
    reader.hooks.end_program = [](int) {};
    std::string dir = "C:\\LISTS\\";
    DirEntry entry;
    entry.name = "LIST.TXT";
    if (reader.file_list(ListRequest::kOpen, dir, entry) != ListResult::kOk) return 0;
    if (options.subdirs) {
        for (const char* name : {"A.TXT", "README", "X"}) reader.matches(name);
        return 0;
    }
    // A list names at most its lines' matches, a few files each here.
    for (int n = 0;
         n < 10000 && reader.file_list(ListRequest::kNext, dir, entry) == ListResult::kOk; ++n) {
    }
    reader.close();
    return 0;
}
