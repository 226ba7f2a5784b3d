#include "copy/target_output.h"

#include <vector>

#include "platform/host/work_files.h"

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

}  // namespace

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
    const bool give_old_up = give_old_up_;
    give_old_up_ = false;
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
        case Kind::kTemporary:
            opened = create_work_file(directory_of(name));
            break;
    }
    if (!opened.ok()) return opened.error();
    file_ = std::move(opened.value());
    active_ = true;
    if (give_old_up && kind_ == Kind::kInPlace && attr.ok()) {
        if (const Status cut = file_->truncate(0); !cut.ok()) return cut.error();
    }
    if (kind_ == Kind::kAppend) {
        const auto stamp = file_->get_date_time();
        if (stamp.ok()) old_stamp_ = stamp.value();
        old_exact_ = file_->exact_time();
    }
    return platform::kOk;
}

platform::Result<std::unique_ptr<platform::File>> TargetOutput::create_work_file(
    const std::string& dir) {
    sweep(dir);
    platform::Result<std::unique_ptr<platform::File>> opened = platform::kFileExists;
    for (int n = 0; n < platform::kWorkFileNames; ++n) {
        written_ = platform::work_file_name(dir, n);
        opened = dos_.create_new(written_);
        if (opened.ok() || opened.error() != platform::kFileExists) break;
    }
    // Where it cannot be held the copy still works; only a signal or a
    // kill may then leave the file behind.
    if (opened.ok()) opened.value()->hold_as_work_file();
    return opened;
}

// Work files are held by the run that writes them; one nobody holds was left
// by a run that was killed. Each directory is looked at once per run.
void TargetOutput::sweep(const std::string& dir) {
    if (!swept_.insert(dir).second) return;
    auto search = dos_.find_first(dir + platform::kWorkFilePattern,
                                  platform::kAttrHidden | platform::kAttrSystem,
                                  platform::SearchKind::kHandle);
    if (!search.ok()) return;
    std::vector<std::string> left;
    for (auto e = (*search)->next(); e.ok(); e = (*search)->next()) {
        // Only the program's own names, as it makes them on the host.
        if (e->kind == platform::EntryKind::kRegular && (e->attr & platform::kAttrDirectory) == 0 &&
            platform::is_work_file_name(e->name) && e->host_name == e->name)
            left.push_back(e->name);
    }
    for (const std::string& name : left) {
        const std::string path = dir + name;
        auto file = dos_.open(path, platform::OpenMode::kRead);
        // A sharing conflict, like a lock refused, means a live run has it.
        if (!file.ok() || !file.value()->held_by_no_one_else()) continue;
        remove_file(dos_, path);
    }
}

Status TargetOutput::lift_protection(const std::string& name, bool append) {
    if (plan(name, append) == Kind::kTemporary) return {};
    return dos_.set_attributes(name, 0);
}

void TargetOutput::set_append_start(std::uint64_t position, bool over_ctrl_z) {
    append_start_ = position;
    over_ctrl_z_ = over_ctrl_z;
}

Status TargetOutput::set_date_time(std::uint16_t date, std::uint16_t time) {
    if (!file_ || closed_) return platform::kInvalidHandle;
    if (exact_ && file_->set_exact_time(*exact_).ok()) return {};
    return file_->set_date_time(date, time);
}

Status TargetOutput::close() {
    if (!file_ || closed_) return {};
    closed_ = true;
    return file_->close();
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
        reset();
        return;
    }
    if (kind_ != Kind::kAppend) {
        // A target made over an old one that is still there keeps it.
        if (!closed_ && file_ && file_->discard()) {
            reset();
            return;
        }
        close();
        // Removed while still held, so no other run takes it for left over.
        remove_file(dos_, written_);
    } else if (append_start_) {
        if (closed_) {
            file_.reset();
            closed_ = false;
        }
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
            if (!(old_exact_ && file_->set_exact_time(*old_exact_).ok()) && old_stamp_)
                file_->set_date_time(old_stamp_->first, old_stamp_->second);
            file_->close();
        }
    }
    reset();
}

void TargetOutput::reset() {
    file_.reset();
    closed_ = false;
    exact_.reset();
    old_exact_.reset();
    active_ = false;
    protection_lifted_ = false;
    append_start_.reset();
    over_ctrl_z_ = false;
    old_stamp_.reset();
}

}  // namespace zefra
