// Disk images for the image-drive tests: a fresh directory, images made by
// mkfs.fat, checks with fsck.fat -n, and files put and fetched with mtools,
// so what the drive writes is judged by other tools.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/setup.h"
#include "tests/support/search_names.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace zefra::platform {

// Deterministic bytes for file contents.
inline std::string test_bytes(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

class FatImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::make_temp_dir("fat");
        ASSERT_FALSE(dir_.empty());
        std::filesystem::create_directory(dir_ + "/c");
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        dos_.reset();
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs a shell command line made only of fixed words and our own
    // temporary paths; returns its output and exit code. The image holds
    // what the drive has written so far, as when the program pauses.
    std::string run(const std::string& command, int* rc = nullptr) {
        settle();
        return test::run_shell(command, rc);
    }
    void settle() {
        if (dos_ != nullptr) (void)dos_->flush_buffers();
    }
    static std::string q(const std::string& s) { return test::shell_quote(s); }

    // Makes an image with mkfs.fat: `kb` 1 KB blocks, extra options.
    std::string make_image(const std::string& name, int kb, const std::string& options = "") {
        const std::string img = path(name);
        int rc = 0;
        const std::string out =
            run("mkfs.fat -C " + options + " " + q(img) + " " + std::to_string(kb), &rc);
        EXPECT_EQ(rc, 0) << out;
        return img;
    }

    // Maps C: on the temporary directory and A: on the image entry.
    Dos& mount(const std::string& a_entry) {
        std::string error;
        const std::string drives = "C=" + path("c") + ";A=" + a_entry;
        HostSetup setup = set_up_host(drives.c_str(), path("home"), path("c"), error);
        EXPECT_EQ(error, "");
        dos_ = std::move(setup.dos);
        return *dos_;
    }

    std::string fsck(const std::string& img, int* rc) { return run("fsck.fat -n " + q(img), rc); }
    void expect_clean(const std::string& img) {
        int rc = 0;
        const std::string out = fsck(img, &rc);
        EXPECT_EQ(rc, 0) << out;
    }
    // A file's bytes as mtools reads them.
    std::string mread(const std::string& img, const std::string& dos_path) {
        const std::string host = path("mread.out");
        std::filesystem::remove(host);
        int rc = 0;
        const std::string out =
            run("mcopy -n -i " + q(img) + " " + q("::" + dos_path) + " " + q(host), &rc);
        EXPECT_EQ(rc, 0) << dos_path << ": " << out;
        return slurp(host);
    }
    void mput(const std::string& img, const std::string& name, const std::string& content,
              const std::string& to = "::") {
        const std::string host = path(name);
        std::ofstream(host, std::ios::binary) << content;
        int rc = 0;
        const std::string out = run("mcopy -i " + q(img) + " " + q(host) + " " + q(to), &rc);
        EXPECT_EQ(rc, 0) << out;
    }
    std::string mdir(const std::string& img, const std::string& where = "::") {
        return run("mdir -a -i " + q(img) + " " + q(where));
    }

    std::string slurp(const std::string& host) {
        settle();
        std::ifstream in(host, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void spit(const std::string& host, const std::string& bytes) {
        settle();
        std::ofstream(host, std::ios::binary) << bytes;
    }

    // Writes a whole file through the DOS services.
    static DosError put_file(Dos& dos, const std::string& dos_path, const std::string& content) {
        auto f = dos.create(dos_path);
        if (!f.ok()) return f.error();
        if (!content.empty()) {
            auto w = (*f)->write(content.data(), content.size());
            if (!w.ok()) return w.error();
        }
        return (*f)->close().error();
    }
    static std::string get_file(Dos& dos, const std::string& dos_path, DosError* err = nullptr) {
        auto f = dos.open(dos_path, OpenMode::kRead);
        if (err != nullptr) *err = f.ok() ? kOk : f.error();
        if (!f.ok()) return "";
        std::string out;
        char buf[7000];  // not a multiple of a sector
        for (;;) {
            auto r = (*f)->read(buf, sizeof buf);
            if (!r.ok()) {
                if (err != nullptr) *err = r.error();
                return out;
            }
            if (*r == 0) break;
            out.append(buf, *r);
        }
        return out;
    }
    static std::string names(Dos& dos, const std::string& spec, std::uint8_t attr) {
        return test::search_names(dos, spec, attr);
    }
    static std::string pattern(std::size_t size, unsigned seed) { return test_bytes(size, seed); }

    std::string dir_;
    std::unique_ptr<Dos> dos_;
};

}  // namespace zefra::platform
