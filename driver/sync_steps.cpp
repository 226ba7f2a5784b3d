// The run's /DY steps: the source of an item read before anything is
// deleted, and under /S the target directories without a source
// counterpart removed before the scan starts.
#include "driver/main_run.h"
#include "driver/target_path.h"
#include "select/dos_path.h"

namespace zefra {

MainRun::Flow MainRun::sync_start() {
    const std::string start = opt_.subdirs ? scanner_.tree_start(run_.source_dir) : run_.source_dir;
    // The copy's own placement, so a target directory is judged against the
    // source directories whose files it receives.
    sync_.start(start, opt_.subdirs, [this](const std::string& source_dir) {
        return build_target_dir(run_.target_dir, source_dir, opt_.dir_copy_mode,
                                scanner_.ds_base_length());
    });
    if (opt_.subdirs && path_drive(run_.source_dir, 0) != path_drive(run_.target_dir, 0) &&
        sync_.sync_delete_dirs(run_.target_dir) == SyncResult::kStopped) {
        return Flow::kEnding;
    }
    return Flow::kNextFile;
}

}  // namespace zefra
