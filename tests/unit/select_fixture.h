// A fresh host tree for the selection tests: C: and D: are directories of a
// new temporary folder, the program's home lies outside both, and the run
// starts in C:\UTIL.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "console/keys.h"
#include "console/messages.h"
#include "options/copy_options.h"
#include "platform/setup.h"

namespace zefra::testing_tree {

// Makes a new, empty directory under the system's temporary folder.
inline std::filesystem::path make_temp_dir(const char* tag) {
    const auto base = std::filesystem::temp_directory_path();
    std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (;;) {
        auto dir = base / (std::string(tag) + std::to_string(random()));
        if (std::filesystem::create_directory(dir)) return dir;
    }
}

class SelectTree : public ::testing::Test {
  protected:
    void SetUp() override {
        top_ = make_temp_dir("zefra_select_");
        std::filesystem::create_directories(top_ / "c" / "util");
        std::filesystem::create_directories(top_ / "d");
    }
    void TearDown() override {
        dos_.reset();
        std::filesystem::remove_all(top_);
    }

    // Host path of a DOS-side relative path: "c/util/a.txt".
    std::filesystem::path host(const std::string& rel) const { return top_ / rel; }
    void dir(const std::string& rel) const { std::filesystem::create_directories(host(rel)); }
    void file(const std::string& rel, const std::string& text = "x") const {
        std::filesystem::create_directories(host(rel).parent_path());
        std::ofstream(host(rel)) << text;
    }

    // Starts the platform on the tree as it stands.
    void start(const std::string& cwd = "c/util") {
        std::string error;
        const std::string drives = "C=" + host("c").string() + ";D=" + host("d").string();
        platform::HostSetup setup =
            platform::set_up_host(drives.c_str(), host("home").string(), host(cwd).string(), error);
        ASSERT_EQ(error, "");
        ASSERT_NE(setup.dos, nullptr);
        dos_ = std::move(setup.dos);
        options_.display_mode = DisplayMode::kPlain;
    }

    platform::Dos& dos() { return *dos_; }

    std::filesystem::path top_;
    std::unique_ptr<platform::Dos> dos_;
    CopyOptions options_;
    Keys keys_{options_};
    Console console_{options_, keys_};
};

}  // namespace zefra::testing_tree
