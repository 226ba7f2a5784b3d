/*
 * Runs one command line. It parses the line, checks any input redirection, picks where output
 * goes, and dispatches to a built-in command, the in-process archiver or a host program. Output
 * goes through an Output chosen per run: the console writer, a sink that drops everything, or a
 * DOS file opened for the redirection. The file is closed after the command finishes, and a failed
 * write or close turns a successful status into 1. DOS buffers are flushed before the archiver or
 * a host program runs, and the disk is reset after a host program.
 */
#include "platform/command/command.h"

#include "platform/command/command_parts.h"
#include "platform/system.h"
#include "platform/terminal/keyboard.h"

namespace zefra::platform {
namespace {

using command::Output;

// Sends text straight to the stored writer, which refers to the processor's write_stdout and so
// must not outlive it.
class ConsoleOutput final : public Output {
  public:
    explicit ConsoleOutput(const std::function<void(std::string_view)>& write) : write_(write) {}
    Kind kind() const override { return Kind::kConsole; }
    void text(std::string_view cp437) override { write_(cp437); }
    void raw(std::string_view bytes) override { write_(bytes); }
    void clear_screen() override {
        // Only a terminal is cleared, so output that is not a terminal gets no escape codes.
        if (stdout_is_terminal()) write_("\x1B[2J\x1B[H");
    }

  private:
    const std::function<void(std::string_view)>& write_;
};

// Output for > NUL: everything written is dropped.
class NulOutput final : public Output {
  public:
    Kind kind() const override { return Kind::kNul; }
    void text(std::string_view) override {}
    void raw(std::string_view) override {}
};

// A redirection into a DOS file. The first failed write is kept and
// reported when the command is over.
class FileOutput final : public Output {
  public:
    explicit FileOutput(std::unique_ptr<File> file) : file_(std::move(file)) {}
    Kind kind() const override { return Kind::kFile; }
    void text(std::string_view cp437) override {
        // Text files on DOS end their lines with CR LF.
        std::string dos;
        // Puts a CR before each LF, so "A\nB" is written as A, CR, LF, B.
        for (char c : cp437) {
            if (c == '\n') dos.push_back('\r');
            dos.push_back(c);
        }
        raw(dos);
    }
    void raw(std::string_view bytes) override {
        // After the first failure no further writes are made, so error_ keeps the first error;
        // empty writes never reach the file.
        if (error_ != kOk || bytes.empty()) return;
        auto put = file_->write(bytes.data(), bytes.size());
        if (!put.ok()) error_ = put.error();
    }
    DosError close() {
        // Closes the file even after a write error, and reports that write error ahead of any
        // close error.
        const Status closed = file_->close();
        return error_ != kOk ? error_ : closed.error();
    }

  private:
    std::unique_ptr<File> file_;
    DosError error_ = kOk;
};

Result<std::unique_ptr<File>> open_output(Dos& dos, const command::Redirect& r) {
    // > creates the file; >> opens it for writing and writes from its end.
    if (!r.append) return dos.create(r.path);
    auto file = dos.open(r.path, OpenMode::kWrite);
    if (!file.ok()) {
        // A missing file for >> is created; any other open failure is returned.
        if (file.error() == kFileNotFound) return dos.create(r.path);
        return file.error();
    }
    // A failed seek to the end gives kSeekError, so nothing is written over the file's start.
    if (!(*file)->seek(0, File::Whence::kEnd).ok()) return kSeekError;
    return file;
}

}  // namespace

CommandProcessor::CommandProcessor(Dos& dos, Io io) : dos_(dos), io_(std::move(io)) {
    // Missing callbacks fall back to the process's standard output and to the keyboard.
    if (!io_.write_stdout) io_.write_stdout = [](std::string_view s) { write_stdout(s); };
    if (!io_.read_key) io_.read_key = [] { return read_key(); };
}

CommandResult CommandProcessor::run(std::string_view command_line) {
    std::string error;
    const auto line = command::parse_line(command_line, error);
    // A parse error is printed and gives status 1; a line with no command succeeds with nothing
    // run.
    if (!line) {
        io_.write_stdout(error);
        return {1};
    }
    if (line->name.empty()) return {0};

    // Input redirection is only checked here. A file must exist, and of the devices only NUL and
    // CON pass; anything else reports File not found.
    if (line->input.present) {
        const std::string device = command::device_of(line->input.path);
        if (device.empty() ? !dos_.get_attributes(line->input.path).ok()
                           : device != "NUL" && device != "CON") {
            io_.write_stdout("File not found\n");
            return {1};
        }
    }

    // Output stays on the console unless redirected; > CON keeps it there.
    ConsoleOutput console(io_.write_stdout);
    NulOutput nul;
    std::unique_ptr<FileOutput> file;
    Output* out = &console;
    if (line->output.present) {
        const std::string device = command::device_of(line->output.path);
        if (device == "NUL") {
            out = &nul;
        } else if (device.empty()) {
            // A file that cannot be opened stops the line before the command runs, with the DOS
            // error's words and the path.
            auto opened = open_output(dos_, line->output);
            if (!opened.ok()) {
                io_.write_stdout(std::string(command::dos_error_words(opened.error())) + " - " +
                                 line->output.path + "\n");
                return {1};
            }
            file = std::make_unique<FileOutput>(std::move(*opened));
            out = file.get();
        } else if (device != "CON") {
            io_.write_stdout("Device not available - " + device + "\n");
            return {1};
        }
    }

    command::Context context{dos_, *out, io_.read_key};
    CommandResult result;
    // Internal commands run straight on the facade; the archiver and host programs get the DOS
    // buffers flushed first.
    if (line->internal) {
        result.status = command::run_internal(context, *line);
    } else if (command::is_archiver(line->name)) {
        (void)dos_.flush_buffers();
        result.status = command::run_archiver(context, *line);
    } else {
        (void)dos_.flush_buffers();  // the program sees what was written so far
        result = command::run_host_program(context, *line);
        dos_.disk_reset();  // the program may have written or swapped an image
    }
    if (file) {
        const DosError closed = file->close();
        // A write or close failure on the redirected file is printed to the console. Status 0
        // becomes 1, while a failing command or -1 keeps its own status.
        if (closed != kOk) {
            io_.write_stdout(std::string(command::dos_error_words(closed)) + " - " +
                             line->output.path + "\n");
            if (result.status == 0) result.status = 1;
        }
    }
    return result;
}

}  // namespace zefra::platform
