/*
 * Lists all of an archive's members with list_zip_members at open and then hands them out in order
 * from the kept listing. A damaged listing makes the end of the list a single kFailed.
 */
#include "archive/zip_members.h"

namespace zefra {

ZipResult ZipMembers::open(const std::string& path) {
    // An archive that was open before is forgotten first.
    close();
    path_ = path;
    auto listed = platform::list_zip_members(dos_, path);
    if (!listed.ok()) {
        console_.printf("QVZIPVU:  Open failed on %s\n", path.c_str());
        return ZipResult::kFailed;
    }
    listing_ = std::move(*listed);
    next_ = 0;
    open_ = true;
    return ZipResult::kDone;
}

ZipResult ZipMembers::next(platform::ZipMember& member) {
    if (!open_) return ZipResult::kNoMore;
    if (next_ < listing_.members.size()) {
        member = listing_.members[next_++];
        return ZipResult::kDone;
    }
    if (listing_.damaged) {
        // Said once: the members before the damage have been handed out.
        listing_.damaged = false;
        console_.printf("QVZIPVU:  File read error #2 on %s\n", path_.c_str());
        return ZipResult::kFailed;
    }
    return ZipResult::kNoMore;
}

ZipResult ZipMembers::close() {
    open_ = false;
    listing_ = {};
    next_ = 0;
    return ZipResult::kDone;
}

}  // namespace zefra
