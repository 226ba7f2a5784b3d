// The FAT reader on a damaged image: the input, padded with zeros to a
// 160 KB diskette, is mounted, walked, read, and written a little (a file
// made, one removed, one renamed under a long name). Every call must
// answer; the image file never grows.
#include <filesystem>

#include "fuzz/fuzz_sandbox.h"
#include "platform/dos/drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zefra::platform;
    zefra::fuzz::Sandbox& box = zefra::fuzz::Sandbox::get();
    constexpr std::size_t kImage = 160 * 1024;
    std::string bytes(reinterpret_cast<const char*>(data), std::min(size, kImage));
    bytes.resize(kImage, '\0');
    box.write("a.img", bytes);

    DriveConfig config;
    config.host_path = box.path("a.img");
    config.image = true;
    config.image_kb = 160;
    auto drive = make_image_drive(config, std::make_shared<MachineFlags>());
    std::vector<DosPath> dirs = {{}};
    std::vector<DosPath> files;
    for (std::size_t d = 0; d < dirs.size() && d < 16; ++d) {
        auto search = drive->find_first(dirs[d], "*.*", 0x16, SearchKind::kDirectoryEntry);
        if (!search.ok()) continue;
        for (int n = 0; n < 1000; ++n) {
            auto e = (*search)->next();
            if (!e.ok()) break;
            if (e->name == "." || e->name == "..") continue;
            DosPath p = dirs[d];
            p.push_back(e->name);
            ((e->attr & kAttrDirectory) != 0 ? dirs : files).push_back(p);
        }
    }
    char buffer[4096];
    for (std::size_t i = 0; i < files.size() && i < 64; ++i) {
        auto f = drive->open(files[i], OpenMode::kRead, ShareMode::kCompat);
        if (!f.ok()) continue;
        for (int n = 0; n < 64; ++n) {
            auto got = (*f)->read(buffer, sizeof buffer);
            if (!got.ok() || *got == 0) break;
        }
    }
    const std::string text(3000, 'z');
    if (auto f = drive->create({"NEW.TXT"}, 0); f.ok()) {
        (*f)->write(text.data(), text.size());
        (*f)->close();
    }
    if (!files.empty()) drive->remove(files.front());
    if (files.size() > 1) drive->rename(files.back(), {"RENAMED"}, "A long new name.txt");
    drive->make_directory({"MD"}, "A long directory");
    drive->disk_space();
    drive.reset();
    // Whatever the image held, the drive never grows or cuts the file.
    std::error_code error;
    if (std::filesystem::file_size(config.host_path, error) != kImage || error) __builtin_trap();
    return 0;
}
