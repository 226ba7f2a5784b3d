#include "copy/target_output.h"

#include <cstdio>

namespace zefra {
namespace {

using platform::DosError;
using platform::Status;

// The part of a DOS path before its file name: "C:\DOCS\", "C:" or "".
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    if (slash != std::string::npos) return path.substr(0, slash + 1);
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return {};
}

int drive_of(const platform::Dos& dos, const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = path[0];
        if (letter >= 'A' && letter <= 'Z') return letter - 'A';
        if (letter >= 'a' && letter <= 'z') return letter - 'a';
    }
    return dos.current_drive();
}

// A delete that also takes a file whose attributes forbid it.
void remove_file(platform::Dos& dos, const std::string& path) {
    if (dos.remove(path).ok()) return;
    if (dos.set_attributes(path, 0).ok()) dos.remove(path);
}

constexpr int kTemporaryNames = 100000;

}  // namespace

std::string temporary_name(const std::string& directory, int number) {
    char name[16];
    std::snprintf(name, sizeof name, "ZFR%05d.$$$", number % kTemporaryNames);
    return directory + name;
}

TargetOutput::Kind TargetOutput::plan(const std::string& name, bool append) const {
    return plan_for(name, append, dos_.get_attributes(name));
}

TargetOutput::Kind TargetOutput::plan_for(const std::string& name, bool append,
                                          const platform::Result<std::uint8_t>& attr) const {
    if (append && attr.ok() && (*attr & platform::kAttrDirectory) == 0) return Kind::kAppend;
    if (dos_.drive_kind(drive_of(dos_, name)) == platform::DriveKind::kHostDirectory)
        return Kind::kTemporary;
    return Kind::kInPlace;
}

DosError TargetOutput::open(const std::string& name, bool append, bool protection_lifted,
                            std::string_view host_name) {
    abandon();
    host_name_ = host_name;
    const platform::Result<std::uint8_t> attr = dos_.get_attributes(name);
    kind_ = plan_for(name, append, attr);
    target_ = name;
    protection_lifted_ = protection_lifted;

    // Host files do not stop their owner (or root) from writing over them,
    // so DOS's refusals are made here, the same on every drive.
    if (attr.ok()) {
        const std::uint8_t guarded =
            kind_ == Kind::kAppend
                ? platform::kAttrReadOnly
                : platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;
        if ((*attr & platform::kAttrDirectory) != 0) return platform::kAccessDenied;
        if ((*attr & guarded) != 0 && !protection_lifted_) return platform::kAccessDenied;
    }

    platform::Result<std::unique_ptr<platform::File>> opened = platform::kInvalidFunction;
    switch (kind_) {
        case Kind::kAppend:
            written_ = name;
            opened = dos_.open(name, platform::OpenMode::kReadWrite);
            break;
        case Kind::kInPlace:
            written_ = name;
            opened = dos_.create(name, 0, host_name_);
            break;
        case Kind::kTemporary: {
            const std::string dir = directory_of(name);
            for (int n = 0; n < kTemporaryNames; ++n) {
                written_ = temporary_name(dir, n);
                opened = dos_.create_new(written_);
                if (opened.ok() || opened.error() != platform::kFileExists) break;
            }
            break;
        }
    }
    if (!opened.ok()) return opened.error();
    file_ = std::move(opened.value());
    active_ = true;
    if (kind_ == Kind::kAppend) {
        const auto stamp = file_->get_date_time();
        if (stamp.ok()) old_stamp_ = stamp.value();
    }
    return platform::kOk;
}

Status TargetOutput::lift_protection(const std::string& name, bool append) {
    if (plan(name, append) == Kind::kTemporary) return {};
    return dos_.set_attributes(name, 0);
}

void TargetOutput::set_append_start(std::uint64_t position, bool over_ctrl_z) {
    append_start_ = position;
    over_ctrl_z_ = over_ctrl_z;
}

Status TargetOutput::close() {
    if (!file_) return {};
    const Status status = file_->close();
    file_.reset();
    return status;
}

Status TargetOutput::commit() {
    if (!active_) return {};
    if (const Status closed = close(); !closed.ok()) return closed;
    if (kind_ == Kind::kTemporary) {
        Status put = dos_.replace(written_, target_, host_name_);
        if (!put.ok() && put.error() == platform::kAccessDenied && protection_lifted_ &&
            dos_.set_attributes(target_, 0).ok()) {
            put = dos_.replace(written_, target_, host_name_);
        }
        if (!put.ok()) return put;
    }
    reset();
    return {};
}

void TargetOutput::abandon() {
    if (!active_) {
        file_.reset();
        reset();
        return;
    }
    if (kind_ != Kind::kAppend) {
        file_.reset();
        remove_file(dos_, written_);
    } else if (append_start_) {
        if (!file_) {
            auto reopened = dos_.open(written_, platform::OpenMode::kReadWrite);
            if (reopened.ok()) file_ = std::move(reopened.value());
        }
        if (file_) {
            // Cut back to the old length first: putting the Ctrl-Z back then
            // needs no room on a full disk.
            const std::uint64_t start = *append_start_;
            file_->truncate(start + (over_ctrl_z_ ? 1 : 0));
            const auto at = static_cast<std::int64_t>(start);
            if (over_ctrl_z_ && file_->seek(at, platform::File::Whence::kStart).ok()) {
                file_->write("\x1A", 1);
            }
            if (old_stamp_) file_->set_date_time(old_stamp_->first, old_stamp_->second);
            file_->close();
        }
    }
    file_.reset();
    reset();
}

void TargetOutput::reset() {
    active_ = false;
    protection_lifted_ = false;
    append_start_.reset();
    over_ctrl_z_ = false;
    old_stamp_.reset();
}

}  // namespace zefra
