// Diskette images for the formatting, mounting and erasing tests: a fresh
// directory with C: on a host folder and A: on a numbered image series,
// scripted answers to every prompt, an end of the program that is caught,
// and the outside tools (fsck.fat, mtools) that judge what was written.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/messages.h"
#include "disk/format_prompts.h"
#include "options/copy_options.h"
#include "platform/setup.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace zefra::disk_test {

// Thrown by the scripted end of the program.
struct ProgramEnded {
    int code;
};

class DiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        tzset();
        top_ = test::make_temp_dir("disk");
        ASSERT_FALSE(top_.empty());
        std::filesystem::create_directories(top_ / "c");
        options_.display_mode = DisplayMode::kPlain;
        options_.sound = 'N';
    }
    void TearDown() override {
        setup_.dos.reset();
        std::error_code ignored;
        for (const auto& e : std::filesystem::directory_iterator(top_, ignored)) {
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(top_, ignored);
    }

    // Maps C: and A: (a series "diskNN.img" of the kind, or one image
    // "disk.img"). The first disk of a series is there, blank.
    platform::Dos& mount(int kb, bool numbered = true) {
        std::string error;
        const std::string a =
            numbered ? (top_ / "disk%02d.img").string() : (top_ / "disk.img").string();
        const std::string drives =
            "C=" + (top_ / "c").string() + ";A=" + a + "," + std::to_string(kb);
        if (numbered && !std::filesystem::exists(image(1))) std::ofstream(image(1));
        setup_ = platform::set_up_host(drives.c_str(), (top_ / "home").string(),
                                       (top_ / "c").string(), error);
        EXPECT_NE(setup_.dos, nullptr) << error;
        return *setup_.dos;
    }
    platform::Dos& dos() { return *setup_.dos; }

    std::string image(int number) const {
        char name[32];
        std::snprintf(name, sizeof name, "disk%02d.img", number);
        return (top_ / name).string();
    }
    std::string single_image() const { return (top_ / "disk.img").string(); }
    std::filesystem::path host(const std::string& rel) const { return top_ / "c" / rel; }

    // Prompts answered from the scripts: `answers_` for questions, `keys_`
    // for key reads (Esc once they run out), `on_key_` run before each key.
    // Each answer resets the disks, as the program's key reads do.
    DiskPrompts scripted() {
        DiskPrompts p;
        p.ask = [this](const char* letters, const std::string& prompt) {
            asked_.push_back(std::string(letters) + "|" + prompt);
            return wait_for(on_ask_, answers_, kChoiceEsc);
        };
        p.read_key = [this] { return next_key(); };
        p.wait_key = [this] { return next_key(); };
        p.key_waiting = [this] { return waiting_ > 0 && waiting_-- > 0; };
        p.end_program = [](int code) { throw ProgramEnded{code}; };
        return p;
    }
    int next_key() {
        ++keys_read_;
        return wait_for(on_key_, keys_, kKeyEsc);
    }
    // A wait for the user, as the program's key reads make it: the disks
    // flushed first, `during` while waiting, a disk reset after, then the
    // next scripted answer (`none` once they run out).
    int wait_for(const std::function<void()>& during, std::deque<int>& script, int none) {
        settle();
        if (during) during();
        dos().disk_reset();
        if (script.empty()) return none;
        const int next = script.front();
        script.pop_front();
        return next;
    }

    // Runs a command line made of fixed words and our own temporary paths.
    // The images hold what the drives have written so far, as when the
    // program pauses.
    std::string run(const std::string& command, int* rc = nullptr) {
        settle();
        return test::run_shell(command, rc);
    }
    void settle() {
        if (setup_.dos != nullptr) (void)setup_.dos->flush_buffers();
    }
    static std::string q(const std::string& s) { return test::shell_quote(s); }
    void expect_clean(const std::string& img) {
        int rc = 0;
        const std::string out = run("fsck.fat -n " + q(img), &rc);
        EXPECT_EQ(rc, 0) << img << "\n" << out;
    }
    std::string mdir(const std::string& img, int* rc = nullptr) {
        return run("mdir -i " + q(img) + " ::", rc);
    }
    std::vector<std::uint8_t> bytes(const std::string& file) {
        settle();
        std::ifstream in(file, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void patch(const std::string& file, std::size_t at, std::uint8_t value) {
        settle();
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(at));
        f.put(static_cast<char>(value));
    }
    // A 12-bit FAT entry of the first FAT of a diskette image.
    static unsigned fat12(const std::vector<std::uint8_t>& img, unsigned cluster,
                          unsigned fat_start = 512) {
        const std::size_t at = fat_start + cluster + cluster / 2;
        const unsigned pair = img[at] | img[at + 1] << 8;
        return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    }
    // Writes a whole file through DOS.
    void put_file(const std::string& path, const std::string& content) {
        auto f = dos().create(path);
        ASSERT_TRUE(f.ok()) << path << " " << f.error();
        ASSERT_TRUE((*f)->write(content.data(), content.size()).ok());
        ASSERT_TRUE((*f)->close().ok());
    }
    bool dos_exists(const std::string& path) { return dos().get_attributes(path).ok(); }

    std::filesystem::path top_;
    platform::HostSetup setup_;
    CopyOptions options_;
    Keys keys_in_{options_};
    Console console_{options_, keys_in_};

    std::deque<int> answers_;
    std::vector<std::string> asked_;
    std::function<void()> on_ask_;
    std::deque<int> keys_;
    std::function<void()> on_key_;
    int keys_read_ = 0;
    int waiting_ = 0;
};

}  // namespace zefra::disk_test
