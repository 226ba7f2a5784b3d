// A file handle whose failing calls first ask the critical-error handler, as
// DOS asks INT 24h before a read or write on a failing disk fails.
#pragma once

#include <memory>

#include "platform/dos/dos.h"

namespace zefra::platform {

class GuardedFile final : public File {
  public:
    GuardedFile(std::unique_ptr<File> inner, const CriticalHandler& handler, int drive)
        : inner_(std::move(inner)), handler_(handler), drive_(drive) {}

    Result<std::size_t> read(void* buffer, std::size_t size) override {
        return guard(false, [&] { return inner_->read(buffer, size); });
    }
    Result<std::size_t> write(const void* buffer, std::size_t size) override {
        return guard(true, [&] { return inner_->write(buffer, size); });
    }
    Result<std::uint64_t> seek(std::int64_t offset, Whence whence) override {
        return inner_->seek(offset, whence);
    }
    Status truncate(std::uint64_t size) override {
        return guard(true, [&] { return inner_->truncate(size); });
    }
    Result<std::pair<std::uint16_t, std::uint16_t>> get_date_time() override {
        return inner_->get_date_time();
    }
    Status set_date_time(std::uint16_t date, std::uint16_t time) override {
        return inner_->set_date_time(date, time);
    }
    Status close() override {
        return guard(true, [&] { return inner_->close(); });
    }
    std::optional<ExactTime> exact_time() override { return inner_->exact_time(); }
    Status set_exact_time(const ExactTime& time) override { return inner_->set_exact_time(time); }
    bool hold_as_work_file() override { return inner_->hold_as_work_file(); }
    bool held_by_no_one_else() override { return inner_->held_by_no_one_else(); }
    bool discard() override { return inner_->discard(); }
    Transfer copy_from(File& source, void* buffer, std::size_t size) override {
        File& from = unwrap(source);
        return guard_transfer(source, [&] { return inner_->copy_from(from, buffer, size); });
    }
    Transfer copy_many(File& source, void* buffer, std::size_t chunk, std::uint64_t size) override {
        File& from = unwrap(source);
        return guard_transfer(source, [&] { return inner_->copy_many(from, buffer, chunk, size); });
    }

  private:
    // The handle the drive made, so that drive-to-drive fast paths still see
    // their own kind of file.
    static File& unwrap(File& file) {
        auto* guarded = dynamic_cast<GuardedFile*>(&file);
        return guarded != nullptr ? *guarded->inner_ : file;
    }

    template <class Call>
    auto guard(bool writing, Call call) -> decltype(call()) {
        for (;;) {
            auto result = call();
            if (result.ok() || !is_critical_error(result.error()) || !handler_ ||
                handler_(result.error(), drive_, writing) != CriticalAnswer::kRetry) {
                return result;
            }
        }
    }

    // A read error belongs to the source's drive, not to this one.
    template <class Call>
    Transfer guard_transfer(File& source, Call call) {
        const auto* guarded = dynamic_cast<GuardedFile*>(&source);
        const int source_drive = guarded != nullptr ? guarded->drive_ : drive_;
        for (;;) {
            Transfer t = call();
            const bool writing = t.write_error != kOk;
            const DosError e = writing ? t.write_error : t.read_error;
            const int drive = writing ? drive_ : source_drive;
            // Only a call that moved nothing can simply be made again.
            if (e == kOk || t.read != 0 || t.written != 0 || !is_critical_error(e) || !handler_ ||
                handler_(e, drive, writing) != CriticalAnswer::kRetry) {
                return t;
            }
        }
    }

    std::unique_ptr<File> inner_;
    const CriticalHandler& handler_;
    int drive_;
};

}  // namespace zefra::platform
