// What the fuzz targets share: a scratch tree made once per process (C: and
// D: as host directories, the program's home beside them), removed at exit,
// and the input cut into its text parts.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/setup.h"

namespace zefra::fuzz {

class Sandbox {
  public:
    // The process's one tree; the first call makes it.
    static Sandbox& get() {
        static Sandbox sandbox;
        return sandbox;
    }

    // Host path of a tree-relative path: "c/lists/list.txt".
    std::string path(const std::string& rel) const { return top_ + "/" + rel; }
    void write(const std::string& rel, std::string_view data) const {
        std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
        std::ofstream(path(rel), std::ios::binary | std::ios::trunc)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    // Empties a directory of the tree (made when missing).
    void clear(const std::string& rel) const {
        std::error_code ec;
        std::filesystem::remove_all(path(rel), ec);
        std::filesystem::create_directories(path(rel), ec);
    }
    // A fresh platform on the tree, C: current at `cwd` ("c"), with extra
    // ZEFRA_DRIVES entries; the DOS path of the program in `program_path`.
    std::unique_ptr<platform::Dos> start(const std::string& cwd = "c",
                                         const std::string& extra_drives = "",
                                         std::string* program_path = nullptr) const {
        std::string error;
        const std::string drives = "C=" + path("c") + ";D=" + path("d") + extra_drives;
        platform::HostSetup setup =
            platform::set_up_host(drives.c_str(), path("home"), path(cwd), error);
        if (!setup.dos) {
            std::fprintf(stderr, "fuzz sandbox: %s\n", error.c_str());
            std::abort();
        }
        if (program_path != nullptr) *program_path = setup.program_path;
        return std::move(setup.dos);
    }

  private:
    Sandbox() {
        const char* base = std::getenv("TMPDIR");
        std::string dir = std::string(base != nullptr ? base : "/tmp") + "/zefra_fuzz_XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr) std::abort();
        top_ = dir;
        for (const char* d : {"c", "d", "home"}) std::filesystem::create_directories(path(d));
        ::setenv("TZ", "UTC0", 1);
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }

    std::string top_;
};

// The input as a text, cut at its first '\n' into `first` and `rest`.
struct TwoParts {
    std::string first;
    std::string rest;
};
inline TwoParts split_input(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = text.find('\n');
    if (cut == std::string::npos) return {text, {}};
    return {text.substr(0, cut), text.substr(cut + 1)};
}

}  // namespace zefra::fuzz
