/*
 * Turns the drive table text into drive settings: entries split on ';', each LETTER=PATH followed
 * by optional comma-separated diskette sizes in KB. Each path is checked with stat to tell a host
 * directory from an image drive. A path with one %d-style disk-number field is treated as numbered
 * images and is not stat'ed itself. The first bad entry ends parsing with a message quoting it.
 */
#include "platform/drive_table.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdlib>

#include "platform/ascii.h"

namespace zefra::platform {
namespace {

// These are the only accepted options, matched as exact text, so "1.44M" or "1440K" is rejected.
constexpr std::array<int, 5> kDisketteKinds = {360, 720, 1200, 1440, 2880};

// Always gives at least one part: "a,,b" gives "a", "", "b", and "" gives one empty part, so
// parse_entry may read fields[0] unchecked.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find(sep, start);
        parts.push_back(text.substr(start, pos == std::string_view::npos ? pos : pos - start));
        if (pos == std::string_view::npos) return parts;
        start = pos + 1;
    }
}

// Blanks around the separators are the user's layout, not part of a name.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string kinds_list() {
    std::string list;
    for (int kb : kDisketteKinds) list += (list.empty() ? "" : ", ") + std::to_string(kb);
    return list;
}

// A missing path reads as an image still to be made when it names a file
// ("disk.img") in an existing directory; a missing directory is an error.
bool names_a_file(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last =
        std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = last.rfind('.');
    // The last component needs a dot that is neither first nor last: "disk.img" passes, ".img" and
    // "disk." do not.
    return dot != std::string_view::npos && dot > 0 && dot + 1 < last.size();
}

std::string parent_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Checks one entry; returns an empty text when it is good.
std::string parse_entry(std::string_view entry, DriveConfig& config) {
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) return "no '=' (expected LETTER=PATH)";
    const std::string_view letter = trimmed(entry.substr(0, eq));
    if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])))
        return "the drive must be one letter A to Z";
    config.drive = ascii_upper(letter[0]) - 'A';

    const auto fields = split(entry.substr(eq + 1), ',');
    config.host_path = expand_home(trimmed(fields[0]));
    if (config.host_path.empty()) return "the host path is empty";

    bool kind_given = false;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        bool known = false;
        const std::string_view option = trimmed(fields[i]);
        for (int kb : kDisketteKinds) {
            // Every size is compared, so when several are given the last one wins.
            if (option == std::to_string(kb)) {
                config.image_kb = kb;
                known = kind_given = true;
            }
        }
        if (!known)
            return "unknown option \"" + std::string(option) +
                   "\" (diskette kinds: " + kinds_list() + ")";
    }

    bool field_valid = true;
    // Checked before the stat: a numbered path names several images and is never tested as a
    // directory.
    config.numbered = has_disk_number_field(config.host_path, field_valid);
    if (!field_valid) return "the disk-number field must be one %d or %0Nd";

    struct stat st {};
    if (!config.numbered && ::stat(config.host_path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (kind_given) return "a diskette kind is an option of image drives only";
            return {};
        }
        // Character devices, FIFOs and sockets are refused; regular files and block devices become
        // images.
        if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
            return "not a directory, image file or block device";
        config.image = true;
        return {};
    }
    // A missing image is an empty drive, but only where an image was meant.
    if (!config.numbered && !kind_given && !names_a_file(config.host_path))
        return "the directory does not exist";
    // Reached for a numbered path, a given diskette kind or a file-like name; only the parent must
    // exist: "/tmp/new.img" needs "/tmp".
    if (!is_directory(parent_of(config.host_path)))
        return "the directory of the image does not exist";
    config.image = true;
    return {};
}

}  // namespace

std::string expand_home(std::string_view path) {
    // Only "~" alone or "~/..." is expanded; "~user/x" comes back unchanged.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return std::string(path);
    const char* home = std::getenv("HOME");
    std::string expanded = home != nullptr ? home : "/";
    // With HOME "/home/u/", "~/a" gives "/home/u/a" and "~" alone gives "/home/u/"; with HOME
    // unset, "~/a" gives "/a".
    if (!expanded.empty() && expanded.back() == '/' && path.size() > 1) expanded.pop_back();
    return expanded + std::string(path.substr(1));
}

bool has_disk_number_field(std::string_view path, bool& valid) {
    valid = true;
    int fields = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') continue;
        std::size_t j = i + 1;
        if (j < path.size() && path[j] == '%') {
            i = j;
            continue;
        }
        while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j]))) ++j;
        // At most two digits may stand between '%' and 'd': "%d" and "%03d" pass, "%123d" and a
        // trailing lone '%' fail.
        if (j >= path.size() || path[j] != 'd' || j - i - 1 > 2) {
            valid = false;
            return false;
        }
        ++fields;
        i = j;
    }
    // With two fields, valid turns false and the result is false, so parse_entry reports the field
    // error.
    if (fields > 1) valid = false;
    return fields == 1;
}

std::optional<std::vector<DriveConfig>> parse_drive_table(std::string_view text,
                                                          std::string& error) {
    std::vector<DriveConfig> table;
    std::array<bool, 26> seen{};
    for (std::string_view part : split(text, ';')) {
        const std::string_view entry = trimmed(part);
        if (entry.empty()) continue;
        DriveConfig config;
        std::string problem = parse_entry(entry, config);
        // Duplicates are checked only once the entry itself parses, so a malformed repeat reports
        // its own problem.
        if (problem.empty() && seen[config.drive]) problem = "the drive letter is given twice";
        if (!problem.empty()) {
            error = "ZEFRA_DRIVES entry \"" + std::string(entry) + "\": " + problem;
            return std::nullopt;
        }
        seen[config.drive] = true;
        table.push_back(std::move(config));
    }
    return table;
}

}  // namespace zefra::platform
