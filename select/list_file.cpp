#include "select/list_file.h"

#include <array>
#include <new>

#include "platform/system.h"
#include "select/dos_path.h"
#include "select/match.h"

namespace zefra {
namespace {

// Header and summary lines of a saved DIR listing, in any case: DOS
// versions differ in the case of "File(s)" and split the summary in two.
constexpr std::array<std::string_view, 7> kListingNoise = {
    "Volume in drive", "Volume Serial Number", "Directory of", "File(s)",
    "bytes free",      "Total files listed",   "<DIR>",
};

// Pattern characters looked at for a '*' when deciding who matches a line.
constexpr std::size_t kStarScan = 67;

constexpr char kCtrlZ = 0x1A;

char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool contains_nocase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && lower_ascii(text[i + k]) == lower_ascii(word[k])) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// An entry line of a DIR listing: name in columns 0-7, extension in 9-11,
// the date at 23-30 with its dashes at 25 and 28.
bool is_dir_entry_line(std::string_view line) {
    return line.size() > 34 && line[25] == '-' && line[28] == '-';
}

bool is_blank_or_control(unsigned char c) {
    return c <= ' ' || c == 0x7F;
}

}  // namespace

std::string list_line_spec(std::string_view line) {
    for (std::string_view noise : kListingNoise) {
        if (contains_nocase(line, noise)) return {};
    }
    std::string text(line);
    if (is_dir_entry_line(line)) {
        text.resize(12);
        text[8] = '.';
    }
    std::string spec;
    for (const char c : text) {
        if (!is_blank_or_control(static_cast<unsigned char>(c))) spec += c;
    }
    return dos_upper(spec);
}

ListReader::ListReader(platform::Dos& dos, Console& console, const CopyOptions& options,
                       SpecResolver& resolver)
    : dos_(dos), console_(console), options_(options), resolver_(resolver), search_(dos) {}

ListResult ListReader::file_list(ListRequest request, std::string& directory, DirEntry& entry) {
    switch (request) {
        case ListRequest::kOpen:
            return open(directory, entry.name);
        case ListRequest::kNext:
            return next(directory, entry);
        case ListRequest::kRestart:
            restart();
            return ListResult::kOk;
    }
    return ListResult::kNotUsable;
}

int ListReader::wait_key() {
    return hooks.wait_key ? hooks.wait_key() : console_.keys().wait_key();
}

void ListReader::close() {
    file_.reset();
    buffer_.clear();
    buffer_pos_ = 0;
    file_ended_ = false;
    searching_ = false;
    finished_ = false;
    search_.close();
}

ListResult ListReader::open(const std::string& directory, const std::string& name) {
    close();
    patterns_.clear();
    std::string path = directory;
    if (!path.empty()) add_backslash(path);
    path += name;
    auto opened = dos_.open(path, platform::OpenMode::kRead);
    if (!opened.ok()) return ListResult::kCannotOpen;
    file_ = std::move(opened.value());
    if (!options_.subdirs) return ListResult::kOk;

    // Under /S the whole list becomes patterns at once; the file is not
    // needed afterwards.
    for (;;) {
        std::string line;
        const LineResult got = read_list_line(line);
        if (got == LineResult::kEnd) break;
        if (got == LineResult::kInvalid) {
            close();
            return ListResult::kNotUsable;
        }
        // A listing's entry without an extension ("README.") names the file
        // README, which the matcher would not take for "README.".
        if (line.back() == '.') line.pop_back();
        if (line.empty()) continue;
        try {
            patterns_.push_back(std::move(line));
        } catch (const std::bad_alloc&) {
            close();
            patterns_.clear();
            console_.show_msg("No memory for filelist\n");
            wait_key();
            return ListResult::kNotUsable;
        }
    }
    close();
    return ListResult::kOk;
}

void ListReader::restart() {
    searching_ = false;
    finished_ = false;
    search_.close();
    if (!file_) return;
    buffer_.clear();
    buffer_pos_ = 0;
    file_ended_ = false;
    if (!file_->seek(0, platform::File::Whence::kStart).ok()) {
        console_.show_msg("FILELIST err");
        if (hooks.end_program) {
            hooks.end_program(2);
        } else {
            platform::end_program(2);
        }
    }
}

bool ListReader::matches(const std::string& name) const {
    for (const std::string& pattern : patterns_) {
        if (match_name(name, pattern) == NameMatch::kMatches) return true;
    }
    return false;
}

LineResult ListReader::fill_buffer() {
    if (file_ended_ || !file_) return LineResult::kEnd;
    buffer_.resize(4096);
    auto got = file_->read(buffer_.data(), buffer_.size());
    buffer_pos_ = 0;
    if (!got.ok() || *got == 0) {
        buffer_.clear();
        file_ended_ = true;
        return LineResult::kEnd;
    }
    buffer_.resize(*got);
    return LineResult::kRead;
}

// One line as a text-mode read gives it: CR LF and LF both end a line, a
// Ctrl-Z ends the file, a last line without its end still counts. Only the
// first kListLineMax characters are kept.
LineResult ListReader::read_raw_line(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (buffer_pos_ >= buffer_.size() && fill_buffer() != LineResult::kRead) {
            if (!any) return LineResult::kEnd;
            break;
        }
        const char c = buffer_[buffer_pos_++];
        if (c == kCtrlZ) {
            file_ended_ = true;
            buffer_.clear();
            buffer_pos_ = 0;
            if (!any) return LineResult::kEnd;
            break;
        }
        any = true;
        if (c == '\n') break;
        // One place more than kept, so that the CR of a CR LF line of
        // exactly the limit is recognised.
        if (line.size() <= kListLineMax) line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kListLineMax) line.resize(kListLineMax);
    return LineResult::kRead;
}

LineResult ListReader::read_list_line(std::string& line) {
    for (;;) {
        std::string raw;
        if (read_raw_line(raw) != LineResult::kRead) return LineResult::kEnd;
        line = list_line_spec(raw);
        if (line.empty()) continue;
        if (options_.subdirs && line.find_first_of(":\\") != std::string::npos) {
            console_.show_msg(
                "Drive/path is invalid in filelist when scanning multiple directories\n");
            wait_key();
            return LineResult::kInvalid;
        }
        return LineResult::kRead;
    }
}

// Directories are never list candidates, whoever matched them.
bool ListReader::take(const DirEntry& entry) const {
    if (entry.attr & platform::kAttrDirectory) return false;
    if (own_match_ && match_name(entry.name, pattern_) != NameMatch::kMatches) return false;
    if (options_.exclude_on && hooks.exclude(line_dir_ + entry.name) != ExcludeResult::kKeep)
        return false;
    return true;
}

SearchResult ListReader::first_match(const ResolvedSpec& spec, DirEntry& entry) {
    line_dir_ = spec.dir;
    pattern_ = spec.name;
    own_match_ = pattern_.substr(0, kStarScan).find('*') != std::string::npos;
    const std::string search_spec = own_match_ ? line_dir_ + "*.*" : spec.full;
    SearchResult found = search_.find_first(search_spec, kSearchFilesAndDirs, entry);
    while (found == SearchResult::kFound && !take(entry)) found = search_.find_next(entry);
    return found;
}

ListResult ListReader::next(std::string& directory, DirEntry& entry) {
    for (;;) {
        if (searching_) {
            while (search_.find_next(entry) == SearchResult::kFound) {
                if (take(entry)) {
                    directory = line_dir_;
                    return ListResult::kOk;
                }
            }
            searching_ = false;
        }
        if (finished_ || !file_) return ListResult::kFinished;

        std::string line;
        const LineResult got = read_list_line(line);
        if (got == LineResult::kEnd) {
            finished_ = true;
            return ListResult::kFinished;
        }
        if (got == LineResult::kInvalid) return ListResult::kNotUsable;

        console_.highlight_next = true;
        console_.report_line("CMD===>%s\n", line.c_str());
        ResolvedSpec spec;
        if (!resolver_.resolve(kSpecPattern, line, spec)) continue;
        if (first_match(spec, entry) == SearchResult::kFound) {
            searching_ = true;
            directory = line_dir_;
            return ListResult::kOk;
        }
        console_.highlight_next = true;
        console_.report_line("  No matches for: %s\n", pattern_.c_str());
    }
}

}  // namespace zefra
