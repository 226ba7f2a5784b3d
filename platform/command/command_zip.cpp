// The archivers' two command lines, carried out in process with libzip:
//   PKUNZIP archive [member...] [dir\]   extracts members, paths dropped;
//   PKZIP archive member... -d           deletes members.
// The archive is read and rewritten through the Dos facade, so archives on
// any drive work. A member is written only under its own name in the
// directory it is extracted to; a name that tries to climb out or start at
// a root is refused, and its data takes that name only whole and checked
// (zip_member_output.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/codepage.h"
#include "platform/command/command_parts.h"
#include "platform/command/zip_directory.h"
#include "platform/command/zip_library.h"
#include "platform/command/zip_member_output.h"
#include "platform/command/zip_read_side.h"

namespace zefra::platform::command {
namespace {

// A libzip source over a DOS file: reads the archive through one handle and
// writes a replacement beside it, put in its place on commit.
class DosZipSource {
  public:
    // read_ is handed a reference to error_, which the body initialises before libzip can call
    // back into this object.
    DosZipSource(const ZipLibrary& zl, Dos& dos, std::string path)
        : zl_(zl), dos_(dos), path_(std::move(path)), read_(zl, error_) {
        zl_.zip_error_init(&error_);
    }
    ~DosZipSource() { zl_.zip_error_fini(&error_); }
    DosZipSource(const DosZipSource&) = delete;
    DosZipSource& operator=(const DosZipSource&) = delete;

    // `self` is the DosZipSource passed as user data to zip_source_function_create. This static
    // function forwards each libzip command to that object.
    static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        return static_cast<DosZipSource*>(self)->handle(data, len, cmd);
    }

  private:
    // The failure code goes through read_, which was built on error_. The source's write side and
    // read side therefore report one shared error.
    zip_int64_t fail(int code) { return read_.fail(code); }

    // Write-side commands and removal are answered here. OPEN and STAT only make sure the archive
    // is open, then fall through to read_, which answers them along with reading, seeking and
    // closing. Commands that neither side handles are refused.
    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
            case ZIP_SOURCE_SUPPORTS:
                // The bitmap lists every command this source answers; -1 ends the list.
                return zl_.zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                    ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                    ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                    ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                    ZIP_SOURCE_REMOVE, -1);
            // The archive is opened at the first look at it.
            case ZIP_SOURCE_OPEN:
                if (!open_reader()) return fail(ZIP_ER_OPEN);
                break;
            case ZIP_SOURCE_STAT:
                if (!open_reader()) return fail(ZIP_ER_NOENT);
                break;
            case ZIP_SOURCE_BEGIN_WRITE:
                return begin_write() ? 0 : fail(ZIP_ER_TMPOPEN);
            case ZIP_SOURCE_WRITE: {
                auto put = writer_->write(data, static_cast<std::size_t>(len));
                if (!put.ok()) return fail(ZIP_ER_WRITE);
                // write_size_ keeps the highest offset reached, so a seek from the end is still
                // right after libzip seeks back to patch earlier bytes.
                write_position_ += *put;
                write_size_ = std::max(write_size_, write_position_);
                return static_cast<zip_int64_t>(*put);
            }
            case ZIP_SOURCE_SEEK_WRITE: {
                // The offset is computed from the whence and offset that libzip passes in `data`.
                // A bad request returns -1 with error_ already set.
                const zip_int64_t to = zl_.zip_source_seek_compute_offset(
                    write_position_, write_size_, data, len, &error_);
                if (to < 0) return -1;
                if (!writer_->seek(to, File::Whence::kStart).ok()) return fail(ZIP_ER_SEEK);
                write_position_ = static_cast<std::uint64_t>(to);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE:
                return static_cast<zip_int64_t>(write_position_);
            case ZIP_SOURCE_COMMIT_WRITE: {
                // The writer is closed before the replace so that all of its data is in the file.
                // The reader is dropped because its file, opened deny-write, is the one being
                // replaced. If either step fails, the temporary file is deleted.
                const Status closed = writer_->close();
                writer_.reset();
                reader_.reset();
                if (!closed.ok() || !dos_.replace(temp_, path_).ok()) {
                    dos_.remove(temp_);
                    return fail(ZIP_ER_RENAME);
                }
                return 0;
            }
            case ZIP_SOURCE_ROLLBACK_WRITE:
                writer_.reset();
                dos_.remove(temp_);
                return 0;
            // The reader is released first so the archive's own file can be deleted.
            case ZIP_SOURCE_REMOVE:
                reader_.reset();
                return dos_.remove(path_).ok() ? 0 : fail(ZIP_ER_REMOVE);
            default:
                break;
        }
        if (auto answer = read_.handle(reader_.get(), data, len, cmd)) return *answer;
        return fail(ZIP_ER_OPNOTSUPP);
    }

    // The archive is opened once, on first need. The deny-write share mode keeps other writers out
    // while it is read.
    bool open_reader() {
        if (reader_) return true;
        auto file = dos_.open(path_, OpenMode::kRead, ShareMode::kDenyWrite);
        if (!file.ok()) return false;
        reader_ = std::move(*file);
        return true;
    }

    // The new archive is written beside the old one under a free name.
    bool begin_write() {
        // `dir` keeps its separator, so `C:\ARC\A.ZIP` gives `C:\ARC\`. Names ZIPTMP00.$$$ to
        // ZIPTMP99.$$$ are tried in turn. Only kFileExists moves on to the next name; any other
        // error ends the search.
        const std::size_t cut = path_.find_last_of("\\:");
        const std::string dir = cut == std::string::npos ? "" : path_.substr(0, cut + 1);
        for (int n = 0; n < 100; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "ZIPTMP%02d.$$$", n);
            auto file = dos_.create_new(dir + name);
            if (file.ok()) {
                temp_ = dir + name;
                writer_ = std::move(*file);
                write_position_ = write_size_ = 0;
                return true;
            }
            if (file.error() != kFileExists) return false;
        }
        return false;
    }

    const ZipLibrary& zl_;
    Dos& dos_;
    std::string path_;
    std::string temp_;
    std::unique_ptr<File> reader_;
    std::unique_ptr<File> writer_;
    std::uint64_t write_position_ = 0;
    std::uint64_t write_size_ = 0;
    // Declared before read_, so it exists by the time read_ is constructed with a reference to it.
    zip_error_t error_;
    ZipReadSide read_;
};

// An open archive; discarded unless closed.
class Archive {
  public:
    // On success, the zip handle owns `src`. If the open fails, `src` is freed here instead, and
    // the handle stays null with the library's message kept.
    Archive(const ZipLibrary& zl, Dos& dos, const std::string& path, bool read_only)
        : zl_(zl), source_(zl, dos, path) {
        zip_error_t error;
        zl_.zip_error_init(&error);
        zip_source_t* src =
            zl_.zip_source_function_create(DosZipSource::callback, &source_, &error);
        if (src != nullptr) {
            zip_ = zl_.zip_open_from_source(src, read_only ? ZIP_RDONLY : 0, &error);
            if (zip_ == nullptr) zl_.zip_source_free(src);
        }
        if (zip_ == nullptr) message_ = zl_.zip_error_strerror(&error);
        zl_.zip_error_fini(&error);
    }
    // Discarding drops any pending changes, so deletions reach the disk only through close().
    ~Archive() {
        if (zip_ != nullptr) zl_.zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_t* get() const { return zip_; }
    const std::string& message() const { return message_; }
    // Writes the changes; false with the reason in message().
    bool close() {
        if (zl_.zip_close(zip_) == 0) {
            zip_ = nullptr;
            return true;
        }
        message_ = zl_.zip_strerror(zip_);
        return false;
    }

  private:
    const ZipLibrary& zl_;
    DosZipSource source_;  // outlives zip_, which calls into it
    zip_t* zip_ = nullptr;
    std::string message_;
};

// Either kind of slash ends a directory part: `DOCS/README.TXT` gives `README.TXT`.
std::string base_name(std::string_view name) {
    const std::size_t cut = name.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// Extracts one member under `name` into `dir`. Only as many bytes as the
// archive declares are written: a member that inflates past its declared
// size is stopped there and refused, as is one whose data fails its check.
bool extract(const ZipLibrary& zl, Context& c, zip_t* zip, zip_uint64_t index,
             const std::string& dir, const std::string& name) {
    zip_stat_t st;
    zl.zip_stat_init(&st);
    // The size must be known because it bounds everything that is written.
    if (zl.zip_stat_index(zip, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        c.out.text("Cannot extract " + name + ": " + zl.zip_strerror(zip) + "\n");
        return false;
    }
    const std::uint64_t declared = st.size;
    MemberOutput output(c.dos);
    if (const DosError error = output.open(dir, name, declared); error != kOk) {
        c.out.text(std::string(dos_error_words(error)) + " - " + dir + cp437_upper(name) + "\n");
        return false;
    }
    zip_file_t* member = zl.zip_fopen_index(zip, index, 0);
    if (member == nullptr) {
        c.out.text("Cannot extract " + name + ": " + zl.zip_strerror(zip) + "\n");
        return false;
    }
    c.out.text(" Extracting: " + name + "\n");
    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    const char* fault = nullptr;
    for (;;) {
        const zip_int64_t got = zl.zip_fread(member, buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            fault = "the data is damaged";
            break;
        }
        const auto size = static_cast<std::uint64_t>(got);
        // Written as `declared - total` because total never exceeds declared, so the subtraction
        // cannot wrap. With 100 declared, 96 written and 8 more read, 8 > 4 and the member is
        // refused.
        if (size > declared - total) {
            fault = "the member is larger than the archive says";
            break;
        }
        total += size;
        if (!output.write(buffer.data(), static_cast<std::size_t>(size))) {
            fault = "the disk is full";
            break;
        }
    }
    // A CRC mismatch shows here.
    if (zl.zip_fclose(member) != 0 && fault == nullptr) fault = "the data is damaged";
    // Data that ends short of the declared size also counts as damaged.
    if (fault == nullptr && total != declared) fault = "the data is damaged";
    // Without a stored modification time, the member takes the current time.
    const std::time_t mtime = (st.valid & ZIP_STAT_MTIME) != 0 ? st.mtime : std::time(nullptr);
    if (fault == nullptr) {
        if (const DosError error = output.commit(mtime); error != kOk) {
            output.abandon();
            c.out.text(std::string(dos_error_words(error)) + " - " + output.target() + "\n");
            return false;
        }
        return true;
    }
    output.abandon();
    c.out.text("Cannot extract " + name + ": " + fault + "\n");
    return false;
}

// The archive as named, or with ".ZIP" added when it has no extension.
std::string archive_path(Dos& dos, const std::string& name) {
    // ".ZIP" is added only when the last path component has no dot and the name as written does
    // not exist. `BACKUP` becomes `BACKUP.ZIP` unless a file called BACKUP exists.
    const std::size_t cut = name.find_last_of("\\:");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last.find('.') == std::string::npos && !dos.get_attributes(name).ok()) return name + ".ZIP";
    return name;
}

struct ArchiverWords {
    std::string archive;
    std::vector<std::string> members;
    std::vector<std::string> options;  // upper-cased, without '-' or '/'
};

ArchiverWords archiver_words(const std::string& tail) {
    ArchiverWords w;
    for (const std::string& word : split_words(tail, false)) {
        // An option needs at least two characters, so a lone '-' is read as a name. The first
        // non-option word is the archive and every later one is a member.
        if (word.size() >= 2 && (word[0] == '-' || word[0] == '/')) {
            w.options.push_back(cp437_upper(word.substr(1)));
        } else if (w.archive.empty()) {
            w.archive = word;
        } else {
            w.members.push_back(word);
        }
    }
    return w;
}

bool matches_any(const std::vector<std::string>& specs, std::string_view name) {
    for (const std::string& spec : specs)
        if (glob_match(spec, name)) return true;
    return false;
}

// The members a command's words name. A word that is a member's whole stored
// name names that member alone, so DOCS/README.TXT never takes OLD/README.TXT
// along; any other word is a pattern for the names without their paths.
class MemberChoice {
  public:
    // Stored names are compared with the words as raw bytes, case and all. A word equal to any
    // member's full stored name becomes an exact choice only. Every other word is a pattern
    // matched against base names.
    MemberChoice(const ZipLibrary& zl, zip_t* zip, const std::vector<std::string>& words) {
        const zip_int64_t count = zl.zip_get_num_entries(zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* raw = zl.zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (raw != nullptr && std::find(words.begin(), words.end(), raw) != words.end())
                exact_.emplace_back(raw);
        }
        for (const std::string& word : words)
            if (std::find(exact_.begin(), exact_.end(), word) == exact_.end())
                patterns_.push_back(word);
    }
    bool takes(std::string_view stored) const {
        return std::find(exact_.begin(), exact_.end(), stored) != exact_.end() ||
               matches_any(patterns_, base_name(stored));
    }

  private:
    std::vector<std::string> exact_;
    std::vector<std::string> patterns_;
};

// The only option accepted is -O. When the last member word turns out to be a directory, it is the
// target. With no members left, every member is taken.
int unzip(const ZipLibrary& zl, Context& c, const ParsedLine& line) {
    ArchiverWords w = archiver_words(line.tail);
    for (const std::string& option : w.options) {
        if (option != "O") {  // overwriting is what extraction does anyway
            c.out.text("Option not supported: -" + option + "\n");
            return 1;
        }
    }
    if (w.archive.empty()) {
        c.out.text("Archive name missing\n");
        return 1;
    }
    std::string dir;
    if (!w.members.empty()) {
        // Member names carry no path, so a word with one is the directory.
        const std::string& last = w.members.back();
        const char end = last.back();
        auto attr = c.dos.get_attributes(last);
        // A word holding '\' or ':', or naming an existing directory, is the target directory.
        // `OUT` gives `OUT\`, so that dir and name join directly.
        if (last.find_first_of("\\:") != std::string::npos ||
            (attr.ok() && (*attr & kAttrDirectory) != 0)) {
            dir = last;
            if (end != '\\' && end != ':') dir += "\\";
            w.members.pop_back();
        }
    }
    if (w.members.empty()) w.members.push_back("*.*");
    const std::string path = archive_path(c.dos, w.archive);
    Archive archive(zl, c.dos, path, true);
    if (archive.get() == nullptr) {
        c.out.text("Cannot open " + path + ": " + archive.message() + "\n");
        return 1;
    }
    const MemberChoice choice(zl, archive.get(), w.members);
    int status = 0;
    int matched = 0;
    const zip_int64_t count = zl.zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zl.zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        if (raw == nullptr) continue;
        const std::string name(raw);
        // Directory entries are skipped and do not count as matches.
        if (name.empty() || name.back() == '/' || name.back() == '\\') continue;  // a directory
        if (!choice.takes(name)) continue;
        const std::string base = base_name(name);
        // Counted before the safety check, so a refused member still counts as matched but makes
        // the status 1.
        ++matched;
        // Never written: a name that would leave the directory it is
        // extracted to, start at a root or a drive, or carry control
        // characters.
        if (!zip_member_name_is_safe(name)) {
            c.out.text("Refused: the member name " + name + " leaves the target directory\n");
            status = 1;
            continue;
        }
        // The member is written under its base name inside `dir`.
        if (!extract(zl, c, archive.get(), index, dir, base)) status = 1;
    }
    if (matched == 0) {
        c.out.text("No matching members in " + path + "\n");
        return 1;
    }
    return status;
}

int delete_members(const ZipLibrary& zl, Context& c, const ParsedLine& line) {
    const ArchiverWords w = archiver_words(line.tail);
    bool deleting = false;
    for (const std::string& option : w.options) {
        if (option != "D") {
            c.out.text("Option not supported: -" + option + "\n");
            return 1;
        }
        deleting = true;
    }
    if (!deleting) {
        c.out.text("Only deleting members (-d) is supported\n");
        return 1;
    }
    if (w.archive.empty() || w.members.empty()) {
        c.out.text("Archive or member name missing\n");
        return 1;
    }
    const std::string path = archive_path(c.dos, w.archive);
    // A missing archive is reported with DOS's wording rather than the library's.
    if (!c.dos.get_attributes(path).ok()) {
        c.out.text("Cannot open " + path + ": " + dos_error_words(kFileNotFound) + "\n");
        return 1;
    }
    Archive archive(zl, c.dos, path, false);
    if (archive.get() == nullptr) {
        c.out.text("Cannot open " + path + ": " + archive.message() + "\n");
        return 1;
    }
    const MemberChoice choice(zl, archive.get(), w.members);
    int deleted = 0;
    const zip_int64_t count = zl.zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zl.zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        if (raw == nullptr || !choice.takes(raw)) continue;
        // zip_delete only marks the entry. Nothing is written until archive.close(), and with no
        // deletions the destructor discards the handle.
        if (zl.zip_delete(archive.get(), index) == 0) {
            c.out.text(std::string(" Deleting: ") + raw + "\n");
            ++deleted;
        }
    }
    if (deleted == 0) {
        c.out.text("No matching members in " + path + "\n");
        return 1;
    }
    if (!archive.close()) {
        c.out.text("Cannot update " + path + ": " + archive.message() + "\n");
        return 1;
    }
    return 0;
}

// Strips one trailing `.EXE` or `.COM` as written in upper case, so `PKZIP.EXE` gives `PKZIP`. A
// name that is only the extension stays unchanged.
std::string program_name(std::string_view name) {
    for (std::string_view ext : {".EXE", ".COM"}) {
        if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext)
            return std::string(name.substr(0, name.size() - ext.size()));
    }
    return std::string(name);
}

}  // namespace

bool is_archiver(std::string_view name) {
    const std::string program = program_name(name);
    return program == "PKUNZIP" || program == "PKZIP";
}

// The library is loaded only when an archiver runs. Any name whose program part is not PKUNZIP is
// handled as PKZIP's delete.
int run_archiver(Context& context, const ParsedLine& line) {
    std::string why;
    const ZipLibrary* zl = zip_library(why);
    if (zl == nullptr) {
        context.out.text("The archive library cannot be loaded: " + why + "\n");
        return 1;
    }
    return program_name(line.name) == "PKUNZIP" ? unzip(*zl, context, line)
                                                : delete_members(*zl, context, line);
}

}  // namespace zefra::platform::command
