// A fresh host tree for the copy and disk tests: C: is a new temporary
// directory (the run starts at its root), the program's home lies beside it,
// and the console writes plain lines. FaultyDos wraps the real DOS to make
// creates, writes, closes and free space fail on demand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/messages.h"
#include "options/copy_options.h"
#include "platform/setup.h"
#include "tests/support/temp_dir.h"

namespace zefra::copy_test {

// DOS packed date and time.
constexpr std::uint16_t dos_date(int year, int month, int day) {
    // Packs the year as an offset from 1980 in the bits from 9 up, the month in bits 5 to 8 and
    // the day in bits 0 to 4. For example, 2001-06-15 packs to (21<<9)|(6<<5)|15 = 10959.
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t dos_time(int hour, int minute, int second) {
    // Seconds are stored halved, so 12:00:58 and 12:00:59 pack alike, to 24576|29 = 24605. Noon
    // packs to 24576.
    return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Each test gets its own temporary top directory with C: mapped to top/c and home at top/home. The
// tree is removed in TearDown.
class HostTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // Forces UTC, so local dates and times come out the same on every machine. tzset applies
        // the new TZ at once.
        setenv("TZ", "UTC0", 1);
        tzset();
        // An empty path means the directory could not be made, and the assert stops the setup.
        top_ = test::make_temp_dir("copy");
        ASSERT_FALSE(top_.empty());
        std::filesystem::create_directories(top_ / "c");
        std::string error;
        // The drive map takes the form "C=<host path>".
        const std::string drives = "C=" + (top_ / "c").string();
        // C:'s root is given as the starting directory. On failure dos stays null and error holds
        // the reason shown by the assert.
        setup_ = platform::set_up_host(drives.c_str(), (top_ / "home").string(),
                                       (top_ / "c").string(), error);
        ASSERT_NE(setup_.dos, nullptr) << error;
        // Plain lines and sound 'N' keep console output to predictable text for captured-output
        // checks.
        options_.display_mode = DisplayMode::kPlain;
        options_.sound = 'N';
    }
    void TearDown() override {
        // The DOS is dropped before the tree it maps is deleted.
        setup_.dos.reset();
        std::error_code ignored;
        // Gives the owner back full rights on C: first, so a test that removed them cannot block
        // the cleanup. The error_code overloads keep failures from throwing here.
        std::filesystem::permissions(top_ / "c", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(top_, ignored);
    }

    // Valid only after SetUp has passed its null check.
    platform::Dos& dos() { return *setup_.dos; }

    // Host path below C: ("DIR/A.TXT").
    std::filesystem::path host(const std::string& rel) const { return top_ / "c" / rel; }
    // Creates missing parent directories, so nested paths like "DIR/A.TXT" work, and replaces any
    // existing content.
    void write(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories(host(rel).parent_path());
        std::ofstream(host(rel), std::ios::binary) << text;
    }
    // A missing file reads as an empty string.
    std::string read(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The path is relative to C:'s host directory, as with host().
    bool exists(const std::string& rel) const { return std::filesystem::exists(host(rel)); }
    // Names in a host directory below C:, sorted.
    std::vector<std::string> names(const std::string& rel = "") const {
        // Directory iteration has no set order, so the names are sorted before returning.
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(host(rel)))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Sets a DOS file's date and time through DOS.
    void stamp(const std::string& dos_path, std::uint16_t date, std::uint16_t time) {
        // The ASSERTs stop this helper at the first failing step, because it returns void.
        auto file = dos().open(dos_path, platform::OpenMode::kReadWrite);
        ASSERT_TRUE(file.ok()) << dos_path;
        ASSERT_TRUE(file.value()->set_date_time(date, time).ok());
        ASSERT_TRUE(file.value()->close().ok());
    }
    // Uses EXPECT rather than ASSERT because the helper returns a value. On failure it returns a
    // zero date and time.
    std::pair<std::uint16_t, std::uint16_t> stamp_of(const std::string& dos_path) {
        auto file = dos().open(dos_path, platform::OpenMode::kRead);
        EXPECT_TRUE(file.ok()) << dos_path;
        if (!file.ok()) return {};
        return file.value()->get_date_time().value();
    }
    // Returns 0 when the attributes cannot be read, after recording the failure.
    std::uint8_t attributes(const std::string& dos_path) {
        auto attr = dos().get_attributes(dos_path);
        EXPECT_TRUE(attr.ok()) << dos_path;
        return attr.ok() ? *attr : 0;
    }

    // Members are built in declaration order. options_ must come before keys_, and both before
    // console_, which take them in their initializers.
    std::filesystem::path top_;
    platform::HostSetup setup_;
    CopyOptions options_;
    Keys keys_{options_};
    Console console_{options_, keys_};
};

// The real DOS with faults on demand.
class FaultyDos : public platform::Dos {
  public:
    // Holds a reference only, so the wrapped DOS must outlive this object.
    explicit FaultyDos(platform::Dos& inner) : inner_(inner) {}

    // Each fault is off while its optional is empty. Tests may set or clear one between calls, and
    // open files see the change because they read these fields live.
    std::optional<platform::DosError> create_error;  // create and create_new answer this
    std::optional<std::uint64_t> write_room;         // bytes writable before kDiskFull
    std::optional<platform::DosError> close_error;   // close of a written file answers this
    std::optional<std::uint64_t> free_bytes;         // disk_space's free bytes

    // Calls with no fault hook go straight to the wrapped DOS.
    int current_drive() const override { return inner_.current_drive(); }
    platform::Status set_current_drive(int d) override { return inner_.set_current_drive(d); }
    platform::DriveKind drive_kind(int d) const override { return inner_.drive_kind(d); }
    platform::Result<std::string> current_directory(int d) const override {
        return inner_.current_directory(d);
    }
    platform::Status change_directory(const std::string& p) override {
        return inner_.change_directory(p);
    }
    platform::Status make_directory(const std::string& p, std::string_view host = {}) override {
        return inner_.make_directory(p, host);
    }
    platform::Status remove_directory(const std::string& p) override {
        return inner_.remove_directory(p);
    }
    platform::Result<std::string> true_name(const std::string& p) const override {
        return inner_.true_name(p);
    }
    platform::Result<std::unique_ptr<platform::DirSearch>> find_first(
        const std::string& spec, std::uint8_t attributes, platform::SearchKind kind) override {
        return inner_.find_first(spec, attributes, kind);
    }
    platform::Result<std::unique_ptr<platform::File>> open(
        const std::string& p, platform::OpenMode mode,
        platform::ShareMode share = platform::ShareMode::kCompat) override {
        // Opened files are wrapped too, so write and close faults also apply to existing files.
        return wrap(inner_.open(p, mode, share));
    }
    platform::Result<std::unique_ptr<platform::File>> create(const std::string& p,
                                                             std::uint8_t attr = 0,
                                                             std::string_view host = {}) override {
        // A set create_error returns that error without calling the wrapped DOS, so no file is
        // made.
        if (create_error) return *create_error;
        return wrap(inner_.create(p, attr, host));
    }
    platform::Result<std::unique_ptr<platform::File>> create_new(
        const std::string& p, std::uint8_t attr = 0, std::string_view host = {}) override {
        if (create_error) return *create_error;
        return wrap(inner_.create_new(p, attr, host));
    }
    platform::Status replace(const std::string& from, const std::string& to,
                             std::string_view host = {}) override {
        return inner_.replace(from, to, host);
    }
    platform::Result<std::string> carried_name(const std::string& dir, std::string_view host,
                                               const std::string& dos_name) override {
        return inner_.carried_name(dir, host, dos_name);
    }
    platform::Result<std::string> host_name(const std::string& p) const override {
        return inner_.host_name(p);
    }
    platform::Status copy_link(const std::string& from, const std::string& to,
                               std::string_view host = {}) override {
        return inner_.copy_link(from, to, host);
    }
    platform::Result<std::uint8_t> get_attributes(const std::string& p) const override {
        return inner_.get_attributes(p);
    }
    platform::Status set_attributes(const std::string& p, std::uint8_t attr) override {
        return inner_.set_attributes(p, attr);
    }
    platform::Status rename(const std::string& from, const std::string& to,
                            std::string_view host = {}) override {
        return inner_.rename(from, to, host);
    }
    platform::Status remove(const std::string& p) override { return inner_.remove(p); }
    // Free space is replaced only when the real query succeeded, so real errors still show.
    platform::Result<platform::DiskSpace> disk_space(int d) const override {
        auto space = inner_.disk_space(d);
        if (space.ok() && free_bytes) space->free_bytes = *free_bytes;
        return space;
    }
    bool verify() const override { return inner_.verify(); }
    void set_verify(bool on) override { inner_.set_verify(on); }
    int version() const override { return inner_.version(); }

  private:
    // Wraps one file and holds its owning FaultyDos, so each call checks the owner's current fault
    // settings.
    class File : public platform::File {
      public:
        File(std::unique_ptr<platform::File> inner, FaultyDos& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        platform::Result<std::size_t> read(void* b, std::size_t n) override {
            return inner_->read(b, n);
        }
        // Any write marks the file as written, even one that fails, which arms close_error.
        platform::Result<std::size_t> write(const void* b, std::size_t n) override {
            written_ = true;
            // For example, with room 100, a 150-byte write stores the first 100 bytes, sets room
            // to 0 and answers kDiskFull. A 60-byte write instead leaves 40. Once the room is 0,
            // every non-empty write fails and stores nothing.
            if (owner_.write_room && n > *owner_.write_room) {
                inner_->write(b, static_cast<std::size_t>(*owner_.write_room));
                *owner_.write_room = 0;
                return platform::kDiskFull;
            }
            if (owner_.write_room) *owner_.write_room -= n;
            return inner_->write(b, n);
        }
        platform::Result<std::uint64_t> seek(std::int64_t o, Whence w) override {
            return inner_->seek(o, w);
        }
        // Cutting a file back frees its room.
        platform::Status truncate(std::uint64_t n) override {
            // Truncating clears the limit entirely rather than adding the cut bytes back.
            owner_.write_room.reset();
            return inner_->truncate(n);
        }
        platform::Result<std::pair<std::uint16_t, std::uint16_t>> get_date_time() override {
            return inner_->get_date_time();
        }
        platform::Status set_date_time(std::uint16_t d, std::uint16_t t) override {
            return inner_->set_date_time(d, t);
        }
        platform::Status close() override {
            // The real file is closed before any injected error is returned, so the host handle is
            // released either way.
            const platform::Status s = inner_->close();
            // Files only read never get close_error.
            if (written_ && owner_.close_error) return *owner_.close_error;
            return s;
        }

      private:
        std::unique_ptr<platform::File> inner_;
        FaultyDos& owner_;
        bool written_ = false;
    };

    // Failed results pass through unchanged. Successful ones are wrapped with this object as
    // owner.
    platform::Result<std::unique_ptr<platform::File>> wrap(
        platform::Result<std::unique_ptr<platform::File>> r) {
        if (!r.ok()) return r.error();
        return std::unique_ptr<platform::File>(std::make_unique<File>(std::move(r.value()), *this));
    }

    // The DOS every call ends up in, held by reference.
    platform::Dos& inner_;
};

}  // namespace zefra::copy_test
