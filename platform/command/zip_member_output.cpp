#include "platform/command/zip_member_output.h"

#include "platform/codepage.h"
#include "platform/dos/dos_names.h"
#include "platform/host/host_attrs.h"
#include "platform/host/work_files.h"

namespace zefra::platform::command {
namespace {

int drive_of(const Dos& dos, const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = static_cast<char>(path[0] & ~0x20);
        if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    }
    return dos.current_drive();
}

}  // namespace

DosError MemberOutput::open(const std::string& dir, const std::string& name, std::uint64_t size) {
    abandon();
    if (auto dos_name = valid_dos_name(name)) {
        target_ = dir + *dos_name;
        host_name_.clear();
    } else {
        // The entry that already carries this long name, else the alias a
        // new one will get.
        host_name_ = cp437_to_utf8(name);
        auto carried = dos_.carried_name(dir, host_name_, name);
        if (!carried.ok()) return carried.error();
        target_ = dir + *carried;
    }
    // Host files do not stop their owner (or root) from writing over them,
    // so DOS's refusals are made here, as copies make them.
    if (auto attr = dos_.get_attributes(target_); attr.ok()) {
        if ((*attr & (kAttrDirectory | kAttrReadOnly | kAttrHidden | kAttrSystem)) != 0)
            return kAccessDenied;
    }
    // The old file stays until the new one is whole, so the room is for all
    // of it; what a member declares is all it may write.
    if (auto space = dos_.disk_space(drive_of(dos_, dir)); space.ok() && space->free_bytes < size)
        return kDiskFull;
    Result<std::unique_ptr<File>> made = kFileExists;
    // The names copies give their work files, so a later run's sweep
    // removes one that a killed extraction left behind, and scans pass it
    // over.
    for (int n = 0; n < kWorkFileNames; ++n) {
        work_ = work_file_name(dir, n);
        // Made new: a link, dangling or not, holds the name and is skipped.
        made = dos_.create_new(work_);
        if (made.ok() || made.error() != kFileExists) break;
    }
    if (!made.ok()) {
        work_.clear();
        return made.error();
    }
    file_ = std::move(*made);
    file_->hold_as_work_file();
    return kOk;
}

bool MemberOutput::write(const char* data, std::size_t size) {
    if (!file_) return false;
    auto put = file_->write(data, size);
    return put.ok() && *put == size;
}

DosError MemberOutput::commit(std::time_t mtime) {
    if (!file_) return kInvalidHandle;
    const DosStamp stamp = dos_stamp(mtime);
    file_->set_date_time(stamp.date, stamp.time);
    if (const Status closed = file_->close(); !closed.ok()) return closed.error();
    // A link under the target's name is replaced itself, never followed.
    const Status put = dos_.replace(work_, target_, host_name_);
    if (!put.ok()) return put.error();
    file_.reset();
    work_.clear();
    return kOk;
}

void MemberOutput::abandon() {
    if (work_.empty()) return;
    if (file_) file_->close();
    // Removed while still held, so no other run takes it for left over.
    dos_.remove(work_);
    file_.reset();
    work_.clear();
}

}  // namespace zefra::platform::command
