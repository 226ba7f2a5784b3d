// Start-up: from the command line and the ZEFRA variable to a decided run.
#pragma once

#include <string>
#include <vector>

namespace zefra {

// The command line split into its two specifications and one switch text.
struct SplitCommand {
    std::string source_spec;
    std::string target_spec;
    std::string switch_text;
    std::string bad_argument;  // a later argument that is not a switch
    bool ok = true;
};

// Splits arguments 1..n (argument zero excluded). Specifications come back
// upper-cased and folded; the switch text as typed.
SplitCommand split_arguments(const std::vector<std::string>& args);

// " ZEFRA " and each argument followed by a blank, upper-cased and folded.
std::string make_command_echo(const std::vector<std::string>& args);

// The whole program: the exit code, once the drives are flushed and the
// terminal is given back.
int run_program(int argc, char** argv);

}  // namespace zefra
