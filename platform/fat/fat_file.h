// An open file on a mounted FAT volume, as a DOS handle.
#pragma once

#include <memory>

#include "platform/fat/fat_volume.h"

namespace zefra::platform {

std::unique_ptr<File> make_fat_file(std::shared_ptr<FatVolume> volume,
                                    std::shared_ptr<FileNode> node, OpenMode mode, bool deny_read,
                                    bool deny_write);

}  // namespace zefra::platform
