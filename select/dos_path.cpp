/*
 * Helpers that turn drive letters into DOS drive numbers (0 = A) and back, test for a "D:" prefix,
 * end a path with '\', build a drive's full current directory from a DOS query and fold text to
 * upper case. None of them keeps any state.
 */
#include "select/dos_path.h"

#include "platform/codepage.h"

namespace zefra {

std::string& add_backslash(std::string& path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

bool has_drive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':';
}

int drive_number(char letter) {
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    return -1;
}

char drive_letter(int drive) {
    return static_cast<char>('A' + drive);
}

char path_drive(std::string_view path, char fallback) {
    // The letter goes through its number and back, which gives upper case: "d:\X" gives 3, then
    // 'D'.
    return has_drive(path) ? drive_letter(drive_number(path[0])) : fallback;
}

platform::Result<std::string> full_current_directory(const platform::Dos& dos, int drive) {
    auto dir = dos.current_directory(drive);
    if (!dir.ok()) return dir.error();
    std::string full{drive_letter(drive), ':', '\\'};
    full += *dir;
    return full;
}

std::string dos_upper(std::string_view text) {
    return platform::cp437_upper(text);
}

}  // namespace zefra
