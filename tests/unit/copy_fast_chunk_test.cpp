// The in-kernel chunk move between host files, and its fallback through
// memory where the kernel cannot move the data (an appending target).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "copy/copy_state.h"
#include "platform/host_fast_copy.h"
#include "tests/support/temp_dir.h"

namespace zefra {
namespace {

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HostCopyChunk, MovesWholeFilesChunkByChunk) {
    const std::filesystem::path dir = test::make_temp_dir("chunk");
    ASSERT_FALSE(dir.empty());
    std::vector<unsigned char> buffer(kChunkSize);

    struct Case {
        std::size_t size;
        const char* target_mode;  // "wb" plain, "ab" appending (no in-kernel move)
        std::string prefix;       // already in the target
    };
    const Case cases[] = {
        {0, "wb", ""},
        {kChunkSize - 1, "wb", ""},
        {kChunkSize, "wb", ""},
        {2 * kChunkSize + 3, "wb", ""},
        {kChunkSize + 9, "ab", "head"},
    };
    for (const Case& c : cases) {
        std::string text(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i) text[i] = static_cast<char>(i * 31 + i / 977);
        std::ofstream(dir / "src", std::ios::binary) << text;
        std::ofstream(dir / "dst", std::ios::binary) << c.prefix;

        std::FILE* in = std::fopen((dir / "src").c_str(), "rb");
        std::FILE* out = std::fopen((dir / "dst").c_str(), c.target_mode);
        ASSERT_TRUE(in && out);
        std::size_t total = 0, chunks = 0;
        for (;;) {
            const platform::File::Transfer t =
                platform::host_copy_chunk(fileno(in), fileno(out), buffer.data(), kChunkSize);
            ASSERT_EQ(t.read_error, platform::kOk) << c.size;
            ASSERT_EQ(t.write_error, platform::kOk) << c.size;
            ASSERT_EQ(t.written, t.read) << c.size;
            total += t.read;
            ++chunks;
            if (t.read < kChunkSize) break;
        }
        std::fclose(in);
        std::fclose(out);
        EXPECT_EQ(total, c.size);
        EXPECT_EQ(chunks, c.size / kChunkSize + 1) << c.size;
        EXPECT_EQ(read_all(dir / "dst"), c.prefix + text) << c.size << c.target_mode;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zefra
