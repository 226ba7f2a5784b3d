// Running the real tools (mkfs.fat, fsck.fat, mtools) from tests: command
// lines made only of fixed words and the tests' own temporary paths.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zefra::test {

// Output (standard output and error) of a command line; its exit code in rc.
inline std::string run_shell(const std::string& command, int* rc = nullptr) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    if (rc != nullptr) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// A path quoted for such a command line.
inline std::string shell_quote(const std::string& s) {
    return "'" + s + "'";
}

// Whether fsck.fat and mtools are installed, which the image tests check with.
inline bool fat_tools_present() {
    return ::system("command -v fsck.fat >/dev/null && command -v mtype >/dev/null") == 0;
}

}  // namespace zefra::test
