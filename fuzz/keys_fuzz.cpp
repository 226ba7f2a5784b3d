// Terminal input bytes through the key decoder: once as a whole, and fed
// byte by byte with a timeout wherever a 0xFF byte stands.
#include <string_view>

#include "fuzz/fuzz_sandbox.h"
#include "platform/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra::platform;
    decode_keys(std::string_view(reinterpret_cast<const char*>(data), size));
    KeyDecoder decoder;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            decoder.finish();
            if (decoder.pending()) __builtin_trap();  // a timeout ends every sequence
        } else {
            decoder.feed(data[i]);
        }
        while (decoder.has_key()) decoder.take_key();
    }
    decoder.finish();
    return 0;
}
