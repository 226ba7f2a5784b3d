// A fresh temporary world for one end-to-end run of the real program:
// drives C: and D: on temporary directories, ZEFRA_HOME, a fixed TZ, and
// answers on standard input. Output, exit code and files are checked.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zefra::test {

// Whether text holds part: the check most tests make on the output.
inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct RunResult {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
    bool timed_out = false;
};

class Sandbox {
  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Host directory behind a drive letter (made on first use; C: and D:
    // always exist).
    std::filesystem::path drive(char letter);
    std::filesystem::path home() const { return root_ / "home"; }

    // Writes a file below a drive ("C", "DOCS/A.TXT"), making directories.
    void write(char letter, const std::string& relative, const std::string& content);
    std::string read(char letter, const std::string& relative) const;
    bool exists(char letter, const std::string& relative) const;
    // Every file and directory below a drive, relative, sorted ("DOCS/",
    // "DOCS/A.TXT").
    std::vector<std::string> tree(char letter) const;
    // Sets a file's modification time (local time of the sandbox's TZ).
    void set_mtime(char letter, const std::string& relative, int year, int month, int day,
                   int hour = 12, int minute = 0, int second = 0);

    // Environment for the run; ZEFRA_DRIVES, ZEFRA_HOME, TZ and HOME are set
    // by default and may be overridden or removed (empty optional = unset).
    void set_env(const std::string& name, const std::string& value) { env_[name] = value; }
    void unset_env(const std::string& name) {
        unset_.push_back(name);
        env_.erase(name);
    }
    // Host working directory of the run (default: drive C's root).
    void set_cwd(const std::filesystem::path& cwd) { cwd_ = cwd; }
    const std::filesystem::path& cwd() const { return cwd_; }
    // The whole environment of a run ("NAME=value"): this process's, less
    // ZEFRA and XDG_CONFIG_HOME, with the sandbox's settings on top.
    std::vector<std::string> environment() const;

    // One step of a conversation: once the output shows `after_output`,
    // `action` runs (fixing an image, say) and `input` is answered.
    struct Step {
        std::string after_output;
        std::function<void()> action;
        std::string input;
    };
    // Runs the program answering step by step; standard input ends after
    // the last step's answer.
    RunResult run_steps(const std::vector<std::string>& args, std::vector<Step> steps,
                        int timeout_seconds = 60);

    // The next run is ended with SIGKILL this long after it starts, unless
    // it ends first. The sandbox kills its own child, by its pid and before
    // reaping it, so no other process can be hit.
    void kill_next_run_after(std::chrono::microseconds delay) { kill_after_ = delay; }

    // Runs the program with arguments; `input` is standard input (answers).
    RunResult run(const std::vector<std::string>& args, const std::string& input = "",
                  int timeout_seconds = 60);

  private:
    std::string drives_text() const;

    std::filesystem::path root_;
    std::filesystem::path cwd_;
    std::map<char, std::filesystem::path> drives_;
    std::map<std::string, std::string> env_;
    std::vector<std::string> unset_;
    std::optional<std::chrono::microseconds> kill_after_;
};

}  // namespace zefra::test
