// The keys served wherever the program waits for one: F1 shows the help
// viewer and F3 opens the DOS-command box. Installed as the keys' hot-key
// handler, so the console reads keys without knowing the screen or menus.
#pragma once

#include <string>

#include "options/copy_options.h"

namespace zefra {

class Display;
class HelpViewer;
class Keys;
class Screen;
class WindowManager;
namespace platform {
class CommandProcessor;
class TerminalScreen;
}  // namespace platform

// What F1 and F3 need. Without windows (plain output, tests) F1 shows help
// only where a terminal can be taken for it, and F3 asks for a command line.
struct HotKeysContext {
    WindowManager* windows = nullptr;
    Screen* screen = nullptr;
    platform::TerminalScreen* terminal = nullptr;  // left while a DOS command runs
    HelpViewer* help = nullptr;
    platform::CommandProcessor* commands = nullptr;
};

HotKeysContext hot_keys_context(Display& display, HelpViewer* help,
                                platform::CommandProcessor* commands);

// The command box keeps the last command, at most this long.
constexpr int kCommandWidth = 70;
// The plain-mode line input takes at most this many characters.
constexpr int kCommandLineMax = 69;

class HotKeys {
  public:
    HotKeys(const CopyOptions& options, Keys& keys, const HotKeysContext& context)
        : options_(options), keys_(keys), context_(context) {}

    // The keys' hot-key handler: true when the key was served.
    bool serve(int key);

    bool help_guard() const { return help_guard_; }
    bool command_box_open() const { return box_busy_; }
    const std::string& last_command() const { return command_; }

    // The F3 box: in window mode a window over the screen, else a line.
    void dos_command_box();

  private:
    bool window_mode() const;
    void serve_help();
    void help_from_key();
    void command_box_window();
    void command_box_plain();
    void run_command();

    const CopyOptions& options_;
    Keys& keys_;
    HotKeysContext context_;
    bool help_guard_ = false;  // help is up from F1: F1 is an ordinary key
    bool box_busy_ = false;
    std::string command_;  // the last command typed
};

}  // namespace zefra
