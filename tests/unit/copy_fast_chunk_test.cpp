// The in-kernel chunk move between host files, its fallback through memory
// where the kernel cannot move the data (an appending target), and the
// holes of sparse files kept as holes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "copy/copy_state.h"
#include "platform/host/host_fast_copy.h"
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

// The end the source was seen to have at its open saves the call that
// would find it; a file that grew or shrank since is still copied whole.
TEST(HostCopyChunk, AnEndSeenAtOpenStillCopiesWhatIsThere) {
    const std::filesystem::path dir = test::make_temp_dir("known_end");
    ASSERT_FALSE(dir.empty());
    std::vector<unsigned char> buffer(kChunkSize);
    struct Case {
        std::size_t size;    // what the source holds at the copy
        std::uint64_t seen;  // what its look at open said
    };
    const Case cases[] = {
        {5000, 5000}, {5000, 3000}, {3000, 5000}, {0, 0}, {2 * kChunkSize + 1, 2 * kChunkSize + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " seen as " + std::to_string(c.seen));
        const std::string text(c.size, 'q');
        std::ofstream(dir / "src", std::ios::binary) << text;
        const int src = ::open((dir / "src").c_str(), O_RDONLY);
        const int dst = ::open((dir / "dst").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_TRUE(src >= 0 && dst >= 0);
        const platform::File::Transfer t = platform::host_copy(src, dst, buffer.data(), kChunkSize,
                                                               c.size + kChunkSize, false, c.seen);
        EXPECT_EQ(t.read, c.size);
        EXPECT_EQ(t.written, c.size);
        EXPECT_EQ(::lseek(src, 0, SEEK_CUR), static_cast<off_t>(c.size));
        ::close(src);
        ::close(dst);
        EXPECT_TRUE(read_all(dir / "dst") == text);
    }
    std::filesystem::remove_all(dir);
}

// Whether two files hold the same bytes, read a block at a time.
bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
    std::vector<char> block_a(1 << 20), block_b(1 << 20);
    for (;;) {
        in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
        in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
        if (in_a.gcount() != in_b.gcount()) return false;
        if (!std::equal(block_a.begin(), block_a.begin() + in_a.gcount(), block_b.begin()))
            return false;
        if (in_a.gcount() == 0) return true;
    }
}

// Holes stay holes, whether the file goes in one request or chunk by chunk,
// wherever the data lies; the bytes read back the same.
TEST(HostCopySparse, KeepsHolesAndBytes) {
    const std::filesystem::path dir = test::make_temp_dir("sparse");
    ASSERT_FALSE(dir.empty());
    std::vector<unsigned char> buffer(kChunkSize);
    constexpr off_t kSize = 64 << 20;
    struct Case {
        const char* name;
        std::vector<off_t> bytes_at;  // one byte each; the rest is hole
    };
    const Case cases[] = {
        {"a byte at each end", {0, kSize - 1}},
        {"data first, hole last", {0}},
        {"hole first", {kSize - 1}},
        {"data in the middle", {kSize / 2, kSize / 2 + 70000}},
    };
    for (const Case& c : cases) {
        for (const bool by_chunk : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (by_chunk ? ", chunk by chunk" : ""));
            const int src = ::open((dir / "src").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(src, 0);
            ASSERT_EQ(::ftruncate(src, kSize), 0);
            for (const off_t at : c.bytes_at) ASSERT_EQ(::pwrite(src, "Z", 1, at), 1);
            if (!platform::has_holes(src)) GTEST_SKIP() << "no holes on this file system";
            const int dst = ::open((dir / "dst").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(dst, 0);
            std::uint64_t total = 0;
            for (;;) {
                const std::uint64_t request = by_chunk ? kChunkSize : kSize + 1;
                const platform::File::Transfer t =
                    platform::host_copy(src, dst, buffer.data(), kChunkSize, request);
                ASSERT_EQ(t.read_error, platform::kOk);
                ASSERT_EQ(t.write_error, platform::kOk);
                ASSERT_EQ(t.written, t.read);
                total += t.read;
                if (t.read < request) break;
            }
            EXPECT_EQ(total, static_cast<std::uint64_t>(kSize));
            struct stat st {};
            ASSERT_EQ(::fstat(dst, &st), 0);
            EXPECT_EQ(st.st_size, kSize);
            EXPECT_LE(st.st_blocks * 512, 1 << 20);
            ::close(src);
            ::close(dst);
            EXPECT_TRUE(same_bytes(dir / "dst", dir / "src"));
        }
    }
    std::filesystem::remove_all(dir);
}

// A target that writes only at its end cannot skip a hole: the source goes
// straight through, after what the target held.
TEST(HostCopySparse, AppendingTargetGetsEveryByte) {
    const std::filesystem::path dir = test::make_temp_dir("sparse_append");
    ASSERT_FALSE(dir.empty());
    std::vector<unsigned char> buffer(kChunkSize);
    constexpr off_t kSize = 4 << 20;
    const int src = ::open((dir / "src").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(src, 0);
    ASSERT_EQ(::ftruncate(src, kSize), 0);
    ASSERT_EQ(::pwrite(src, "Z", 1, kSize - 1), 1);
    std::ofstream(dir / "dst", std::ios::binary) << "head";
    const int dst = ::open((dir / "dst").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(dst, 0);
    const platform::File::Transfer t =
        platform::host_copy(src, dst, buffer.data(), kChunkSize, kSize + 1);
    EXPECT_EQ(t.read, static_cast<std::size_t>(kSize));
    EXPECT_EQ(t.written, t.read);
    ::close(src);
    ::close(dst);
    std::string expected = "head" + std::string(kSize - 1, '\0') + "Z";
    EXPECT_TRUE(read_all(dir / "dst") == expected);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zefra
