// The archive member walker and extractor: the input is C:\ARC.ZIP, whose
// members are extracted into C:\OUT, then a member deleted from it.
#include "fuzz/fuzz_sandbox.h"
#include "platform/command/command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra::platform;
    zefra::fuzz::Sandbox& box = zefra::fuzz::Sandbox::get();
    box.clear("c");
    box.clear("c/out");
    box.write("c/arc.zip", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::unique_ptr<Dos> dos = box.start();
    CommandProcessor::Io io;
    io.write_stdout = [](std::string_view) {};
    io.read_key = [] { return std::uint16_t{0x011B}; };
    CommandProcessor shell(*dos, io);
    shell.run("PKUNZIP ARC.ZIP OUT");
    shell.run("PKZIP ARC.ZIP *.TXT -d");
    return 0;
}
