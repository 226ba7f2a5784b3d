// Splitting the command line into specifications and one switch text.
#include "driver/startup.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

// bad is the first argument beyond source and target; ok must hold exactly when it is empty.
struct SplitCase {
    std::vector<std::string> args;
    std::string source, target, switches, bad;
};

TEST(SplitArguments, Table) {
    // Switches attached to or standing between specs are cut off and joined in order. Specs are
    // upper-cased while switch text keeps its case, and a third spec becomes the bad argument.
    const SplitCase cases[] = {
        {{"A:*.BAK/S", "B:"}, "A:*.BAK", "B:", "/S", ""},
        {{"a:*.*", "b:", "/s", "/u"}, "A:*.*", "B:", "/s/u", ""},
        {{"*.TXT", "B:/S/U"}, "*.TXT", "B:", "/S/U", ""},
        {{"/S"}, "", "", "/S", ""},
        {{"*.*", "/S", "/U"}, "*.*", "", "/S/U", ""},
        {{"*.*", "B:", "C:"}, "*.*", "B:", "", "C:"},
        {{"*.*", "/S", "C:"}, "*.*", "", "/S", "C:"},
        {{"b:\\\x82"
          "tat.txt"},
         "B:\\ETAT.TXT",
         "",
         "",
         ""},  // code page 437 e-acute folds to E
        {{"x\x81"
          "ber\x94.txt"},
         "X\x9A"
         "BER\x99.TXT",
         "",
         "",
         ""},
        {{}, "", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        const SplitCommand cmd = split_arguments(c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(cmd.source_spec, c.source) << label;
        EXPECT_EQ(cmd.target_spec, c.target) << label;
        EXPECT_EQ(cmd.switch_text, c.switches) << label;
        EXPECT_EQ(cmd.bad_argument, c.bad) << label;
        EXPECT_EQ(cmd.ok, c.bad.empty()) << label;
    }
}

// A slash after the first 200 characters does not start switch text.
TEST(SplitArguments, SlashBeyondTwoHundredCharactersStaysInTheSpec) {
    const std::string spec = std::string(200, 'A') + "/S";
    const SplitCommand cmd = split_arguments({spec});
    EXPECT_EQ(cmd.source_spec, spec);
    EXPECT_EQ(cmd.switch_text, "");
}

TEST(CommandEcho, UpperCasedAndFolded) {
    // The echo is upper-cased and has one blank at each end, even with no arguments.
    EXPECT_EQ(make_command_echo({"*.txt", "b:", "/s"}), " ZEFRA *.TXT B: /S ");
    EXPECT_EQ(make_command_echo({}), " ZEFRA ");
}

}  // namespace
}  // namespace zefra
