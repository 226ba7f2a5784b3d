/*
 * Reads, appends to and rewrites a directory's DESCRIPT.ION, and resets target attributes for /RT.
 * keep_description splits both paths, looks up the source's description, appends it to the
 * target's file through append_entry and, for a move, drops the source line with
 * remove_description. Reads go through read_file and text_lines, which give lines the way a
 * text-mode read does, and every line written ends in CR LF. remove_description writes a complete
 * work file and puts it in place of the original only when every step succeeded.
 */
#include "archive/descriptions.h"

#include <string_view>
#include <vector>

#include "platform/ascii.h"

namespace zefra {
namespace {

constexpr char kCtrlZ = 0x1A;

// "C:\DOCS" gives "C:\DOCS\DESCRIPT.ION", "C:" gives "C:DESCRIPT.ION", and an empty directory
// gives the bare name.
std::string in_directory(const std::string& directory, const char* file) {
    if (directory.empty() || directory.back() == '\\' || directory.back() == ':') {
        return directory + file;
    }
    return directory + '\\' + file;
}

// "C:\DOCS\A.TXT" -> "C:\DOCS" and "A.TXT"; "C:\A.TXT" -> "C:" and "A.TXT".
void split_path(const std::string& path, std::string& directory, std::string& name) {
    // With no separator the directory is empty; for "A:B.TXT" the colon stays with the directory
    // ("A:"), so in_directory adds no backslash.
    const std::size_t cut = path.find_last_of("\\:");
    if (cut == std::string::npos) {
        directory.clear();
        name = path;
    } else if (path[cut] == ':') {
        directory = path.substr(0, cut + 1);
        name = path.substr(cut + 1);
    } else {
        directory = path.substr(0, cut);
        name = path.substr(cut + 1);
    }
}

// The name of a line is the text before its first blank.
std::string_view line_name(std::string_view line) {
    // A line without a blank is all name.
    return line.substr(0, line.find(' '));
}

// Reads a whole file; false when it cannot be opened or read.
bool read_file(platform::Dos& dos, const std::string& path, std::string& data) {
    // Reads in 4096-byte chunks until a read returns 0; any open or read error gives false.
    auto opened = dos.open(path, platform::OpenMode::kRead);
    if (!opened.ok()) return false;
    data.clear();
    char chunk[4096];
    for (;;) {
        auto got = (*opened)->read(chunk, sizeof chunk);
        if (!got.ok()) return false;
        if (*got == 0) break;
        data.append(chunk, *got);
    }
    return true;
}

// Lines as a text-mode read gives them: CR LF or LF, up to a Ctrl-Z; a last
// line without its end counts.
std::vector<std::string> text_lines(std::string_view data) {
    // With no Ctrl-Z, find gives npos and all the data is kept.
    data = data.substr(0, data.find(kCtrlZ));
    std::vector<std::string> lines;
    // "A x\r\n\r\nB y" gives "A x", "" and "B y": inner blank lines stay as empty strings, but a
    // final line end adds no empty line.
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        data.remove_prefix(end + 1);
    }
    return lines;
}

bool write_all(platform::File& file, std::string_view text) {
    if (text.empty()) return true;
    auto put = file.write(text.data(), text.size());
    // A short write counts as a failure.
    return put.ok() && *put == text.size();
}

}  // namespace

void Descriptions::pause() {
    // A wait_key hook set by the caller takes the place of the console's key wait.
    if (wait_key) {
        wait_key();
    } else {
        console_.keys().wait_key();
    }
}

bool Descriptions::lookup_description(const std::string& directory, const std::string& name,
                                      std::string& description) {
    std::string data;
    if (!read_file(dos_, in_directory(directory, kDescriptionFile), data)) return false;
    for (const std::string& whole : text_lines(data)) {
        // Each line is cut to kDescriptionLineMax before the name is compared and the description
        // taken, and the first matching line wins.
        const std::string_view line = std::string_view(whole).substr(0, kDescriptionLineMax);
        if (!platform::ascii_same_ignoring_case(line_name(line), name)) continue;
        const std::size_t blank = line.find(' ');
        // A line holding only the name gives an empty description but still returns true.
        description =
            blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1));
        return true;
    }
    return false;
}

Descriptions::Added Descriptions::append_entry(const std::string& directory,
                                               const std::string& name,
                                               const std::string& description) {
    std::string existing;
    // Any existing entry leaves the file untouched; the lookup reads the whole file again.
    if (lookup_description(directory, name, existing)) return Added::kAlreadyDescribed;

    const std::string path = in_directory(directory, kDescriptionFile);
    std::string line = name + ' ' + description + "\r\n";
    std::unique_ptr<platform::File> file;
    std::uint64_t old_size = 0;
    // Reading the attributes is the existence test: an existing file is opened for appending, a
    // missing one is created.
    if (dos_.get_attributes(path).ok()) {
        auto opened = dos_.open(path, platform::OpenMode::kReadWrite);
        if (!opened.ok()) return Added::kWriteFailed;
        file = std::move(opened.value());
        // Seeking to the end returns the file's size.
        auto end = file->seek(0, platform::File::Whence::kEnd);
        if (!end.ok()) return Added::kWriteFailed;
        old_size = *end;
        if (old_size > 0) {
            // Appending in text mode drops a final Ctrl-Z, which would hide
            // the new line; a last line without its end gets one, so the
            // new entry does not run into it.
            char last = 0;
            if (!file->seek(-1, platform::File::Whence::kEnd).ok() || !file->read(&last, 1).ok()) {
                return Added::kWriteFailed;
            }
            // "A x\r\n" plus Ctrl-Z (6 bytes) is cut to 5 bytes and ends in '\n', so nothing is
            // prepended; "A x" plus Ctrl-Z ends in 'x', so the new line gets a CR LF in front; a
            // lone Ctrl-Z leaves an empty file and `before` stays '\n'.
            if (last == kCtrlZ) {
                --old_size;
                if (!file->truncate(old_size).ok()) return Added::kWriteFailed;
                char before = '\n';
                if (old_size > 0 && (!file->seek(-1, platform::File::Whence::kEnd).ok() ||
                                     !file->read(&before, 1).ok())) {
                    return Added::kWriteFailed;
                }
                last = before;
            }
            if (last != '\n') line.insert(0, "\r\n");
            // The write goes to the end, wherever the reads and truncate left the position.
            if (!file->seek(0, platform::File::Whence::kEnd).ok()) return Added::kWriteFailed;
        }
    } else {
        auto created = dos_.create(path);
        if (!created.ok()) return Added::kWriteFailed;
        file = std::move(created.value());
    }
    if (!write_all(*file, line)) {
        // No half line stays behind to spoil the file.
        file->truncate(old_size);
        file->close();
        return Added::kWriteFailed;
    }
    // A failed close also counts as a write failure.
    return file->close().ok() ? Added::kAdded : Added::kWriteFailed;
}

bool Descriptions::add_description(const std::string& directory, const std::string& name,
                                   const std::string& description) {
    // kAlreadyDescribed and kWriteFailed both come back as false.
    return append_entry(directory, name, description) == Added::kAdded;
}

bool Descriptions::remove_description(const std::string& directory, const std::string& name) {
    const std::string path = in_directory(directory, kDescriptionFile);
    const std::string work = in_directory(directory, kDescriptionWork);
    std::string data;
    // Without a readable DESCRIPT.ION, no work file is made.
    if (!read_file(dos_, path, data)) return false;
    auto created = dos_.create(work);
    if (!created.ok()) return false;
    std::unique_ptr<platform::File> out = std::move(created.value());

    std::string kept;
    bool dropped = false;
    // Every line of the name is dropped, each kept line is written whole with CR LF, and nothing
    // past a Ctrl-Z is carried over.
    for (const std::string& line : text_lines(data)) {
        if (platform::ascii_same_ignoring_case(line_name(line), name)) {
            dropped = true;
            continue;
        }
        kept += line;
        kept += "\r\n";
    }
    const bool written = write_all(*out, kept);
    const bool closed = out->close().ok();
    // The handle is released before the work file is renamed or deleted.
    out.reset();

    // Clears the work file's attributes so it can be deleted; both results are ignored.
    auto discard_work = [&] {
        dos_.set_attributes(work, 0);
        dos_.remove(work);
        return false;
    };
    // DESCRIPT.ION is replaced only by a complete copy.
    if (!dropped || !written || !closed) return discard_work();

    // The old attributes, for example hidden, are read before the replace and set again on the new
    // file; a failure of that last set still returns true.
    auto attr = dos_.get_attributes(path);
    if (!attr.ok()) return discard_work();
    if (!dos_.replace(work, path).ok()) return discard_work();
    dos_.set_attributes(path, *attr);
    return true;
}

void Descriptions::keep_description(const std::string& source_path,
                                    const std::string& target_path) {
    // Test mode changes no description file.
    if (options_.test) return;
    std::string source_dir, source_name, target_dir, target_name;
    split_path(source_path, source_dir, source_name);
    split_path(target_path, target_dir, target_name);

    std::string description;
    // An empty description is not carried.
    if (!lookup_description(source_dir, source_name, description) || description.empty()) {
        return;
    }
    const Added added = append_entry(target_dir, target_name, description);
    // kAlreadyDescribed also brings the message and the key wait.
    if (added != Added::kAdded) {
        console_.show_msg("Error adding %s to DESCRIPT.ION.  Press any key\n", description.c_str());
        pause();
    }
    // A description that could not be written to the target is not taken
    // from the source either, so it is never lost.
    if (options_.copy_mode != CopyMode::kMove || added == Added::kWriteFailed) return;
    if (!remove_description(source_dir, source_name)) {
        console_.show_msg("Error deleting %s from DESCRIPT.ION.  Press any key\n",
                          description.c_str());
        pause();
    }
}

bool Descriptions::attr_failed(platform::DosError error, const std::string& path) {
    console_.show_msg("ResetAttr:  Error %d setting attribute on %s", static_cast<int>(error),
                      path.c_str());
    return false;
}

bool Descriptions::reset_attr(const std::string& path) {
    auto read = dos_.get_attributes(path);
    if (!read.ok()) return attr_failed(read.error(), path);
    // The directory bit is never written back.
    std::uint8_t attr = *read & ~platform::kAttrDirectory;
    const bool hidden = (attr & platform::kAttrHidden) != 0;
    // A hidden file is first set to its read-only bit alone, which clears hidden and archive at
    // once: hidden|archive|read-only becomes read-only. A file that is not hidden takes a single
    // set, such as system|archive becoming system.
    if (hidden) {
        attr &= platform::kAttrReadOnly;
        const platform::Status st = dos_.set_attributes(path, attr);
        if (!st.ok()) return attr_failed(st.error(), path);
    }
    attr &= ~platform::kAttrArchive;
    platform::Status st = dos_.set_attributes(path, attr);
    if (!st.ok()) return attr_failed(st.error(), path);
    if (hidden) {
        attr &= ~platform::kAttrHidden;
        st = dos_.set_attributes(path, attr);
        if (!st.ok()) return attr_failed(st.error(), path);
    }
    return true;
}

}  // namespace zefra
