/*
 * Manages the ZEFRA.TMP work directory, extracts one member into it with a PKUNZIP line and
 * deletes a member from its archive with a PKZIP line. Every name is quoted by command_argument,
 * and archiver output goes to NUL or, under /DZ, to a file in the program's directory. prepare
 * must run before extract, because it sets dir_. remove_dir and remove_zip_work_dirs remove the
 * directories only when they are empty.
 */
#include "archive/zip_work.h"

#include "archive/run_command.h"
#include "disk/free_space.h"

namespace zefra {
namespace {

// Deletes a file; when DOS refuses, clears its attributes and tries again.
platform::Status delete_file(platform::Dos& dos, const std::string& path) {
    platform::Status gone = dos.remove(path);
    // Only an access-denied error, such as on a read-only file, leads to clearing the attributes
    // and trying again.
    if (gone.ok() || gone.error() != platform::kAccessDenied) return gone;
    dos.set_attributes(path, 0);
    return dos.remove(path);
}

std::string without_backslash(std::string dir) {
    // "C:\ZEFRA.TMP\" becomes "C:\ZEFRA.TMP", but the root "C:\" keeps its backslash, since "C:"
    // alone means the current directory.
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    return dir;
}

}  // namespace

ZipWork::ZipWork(platform::Dos& dos, Console& console, platform::CommandProcessor& commands,
                 const CopyOptions& options, std::string program_path)
    : dos_(dos),
      console_(console),
      commands_(commands),
      options_(options),
      program_path_(std::move(program_path)) {}

std::string ZipWork::program_dir() const {
    const std::size_t cut = program_path_.find_last_of('\\');
    // "C:\TOOLS\ZEFRA.EXE" gives "C:\TOOLS\"; a path without a backslash gives empty, which
    // prepare treats as failure.
    return cut == std::string::npos ? std::string() : program_path_.substr(0, cut + 1);
}

bool ZipWork::make_dir(const std::string& dir) {
    const std::string path = without_backslash(dir);
    const auto attr = dos_.get_attributes(path);
    // An existing file of that name that is not a directory gives false and is left alone.
    if (attr.ok()) return (*attr & platform::kAttrDirectory) != 0;
    return dos_.make_directory(path).ok();
}

bool ZipWork::prepare(std::uint64_t size) {
    // The root of the current drive, as DOS programs expect; where that
    // cannot be written (the host's root for a user), the program's own
    // directory, which the program can always write.
    const std::string root =
        std::string(1, static_cast<char>('A' + dos_.current_drive())) + ":\\" + kZipWorkName + "\\";
    if (make_dir(root)) {
        dir_ = root;
    } else {
        if (make_program_dir) make_program_dir();
        const std::string own = program_dir() + kZipWorkName + "\\";
        if (program_dir().empty() || !make_dir(own)) {
            console_.show_msg("Erorr making the ZEFRA temporary directory\n");
            return false;
        }
        dir_ = own;
    }
    // dir_[0] is the drive letter of whichever directory was chosen; dir_ stays set even when the
    // space check fails.
    if (size > drive_free_bytes(dos_, dir_[0])) {
        console_.show_msg("Insufficient space to extract zip file on drive %c\n", dir_[0]);
        return false;
    }
    return true;
}

std::optional<std::string> ZipWork::output_to(const char* debug_file) const {
    if (!options_.zip_debug) return std::string(" > NUL");
    if (make_program_dir) make_program_dir();
    // The debug file must itself be quotable, or no line is built.
    const auto file = command_argument(program_dir() + debug_file);
    if (!file) return std::nullopt;
    return " > " + *file;
}

int ZipWork::run_archiver(const std::string& line, const std::string& what) {
    if (line.size() > kCommandLineMax) {
        console_.show_msg(kCommandTooLong, what.c_str(), static_cast<int>(kCommandLineMax));
        return -1;
    }
    return run_command(console_, commands_, line);
}

std::optional<std::string> ZipWork::extract(const std::string& zip_path,
                                            const platform::ZipMember& member) {
    // The copy is known by the name the archiver gives it, which the work
    // directory may list under another alias than the archive does.
    const std::string own = platform::extracted_member_name(member.stored_name);
    auto copy_path = [&] {
        auto name = dos_.carried_name(dir_, own, member.dos_name);
        return dir_ + (name.ok() ? *name : member.dos_name);
    };
    std::string copy = copy_path();
    // A stale copy that cannot be deleted stops the extraction with an alert.
    if (dos_.get_attributes(copy).ok() && !delete_file(dos_, copy).ok()) {
        console_.keys().play_sound(1);
        console_.show_msg("Error deleting %s\n", copy.c_str());
        return std::nullopt;
    }
    const auto archive = command_argument(zip_path);
    const auto stored = command_argument(member.stored_name);
    const auto dir = command_argument(without_backslash(dir_));
    const auto output = output_to("RPT1");
    if (!archive || !stored || !dir || !output) {
        // The message names the archive when it cannot be quoted, else the member's stored name.
        console_.show_msg(kNameNotArgument, (archive ? member.stored_name : zip_path).c_str());
        return std::nullopt;
    }
    // For example: PKUNZIP C:\A.ZIP DOC.TXT C:\ZEFRA.TMP > NUL.
    const std::string line = "PKUNZIP " + *archive + " " + *stored + " " + *dir + *output;
    const int status = run_archiver(line, member.stored_name);
    // The copy's name is looked up again now that the archiver has run; when carried_name fails,
    // the member's DOS name is used.
    copy = copy_path();
    if (status != 0 || !dos_.get_attributes(copy).ok()) {
        // A positive status means the archiver ran and failed, so any partial copy is removed. At
        // -1 a message was already shown, and only status 0 with the copy missing or status above
        // 0 adds the extraction message.
        if (status > 0) (void)dos_.remove(copy);
        if (status >= 0) {
            console_.show_msg("Error extracting %s from %s\n", member.stored_name.c_str(),
                              zip_path.c_str());
        }
        return std::nullopt;
    }
    return copy;
}

bool ZipWork::remove_copy(const std::string& path) {
    if (delete_file(dos_, path).ok()) return true;
    console_.keys().play_sound(1);
    console_.show_msg("Error deleting %s\n", path.c_str());
    return false;
}

bool ZipWork::delete_member(const std::string& zip_path, const platform::ZipMember& member) {
    const auto archive = command_argument(zip_path);
    const auto stored = command_argument(member.stored_name);
    const auto output = output_to("RTP2");
    // Starting at 1 makes a line that cannot be built or is too long a failure. Running through
    // commands_ directly shows no start-failure report, and -1 also fails.
    int status = 1;
    if (archive && stored && output) {
        const std::string line = "PKZIP " + *archive + " " + *stored + " -d" + *output;
        if (line.size() <= kCommandLineMax) status = commands_.run(line).status;
    }
    if (status == 0) return true;
    console_.show_msg("Error deleting %s from %s\n", member.stored_name.c_str(), zip_path.c_str());
    return false;
}

void ZipWork::remove_dir() {
    // Nothing is done until prepare has set dir_.
    if (!dir_.empty()) (void)dos_.remove_directory(without_backslash(dir_));
}

void remove_zip_work_dirs(platform::Dos& dos, const std::string& program_path) {
    (void)dos.remove_directory(std::string("\\") + kZipWorkName);
    const std::size_t cut = program_path.find_last_of('\\');
    if (cut != std::string::npos)
        (void)dos.remove_directory(program_path.substr(0, cut + 1) + kZipWorkName);
}

}  // namespace zefra
