/*
 * Checks the national-letter fold and the combined upper-case-then-fold pass on single bytes and
 * short names. The first test builds the expected result for every one of the 256 byte values from
 * its table, so any byte the table does not list must come back unchanged. The second test shows
 * that ASCII a-z are raised before folding and that punctuation beside the alphabet is left alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "options/text.h"

namespace zefra {
namespace {

struct FoldCase {
    unsigned char from;
    unsigned char to;
};

TEST(FoldNational, FoldsEveryTableCharacterAndNothingElse) {
    const FoldCase table[] = {
        {0x81, 0x9A}, {0x9A, 0x9A}, {0x96, 0x55}, {0x97, 0x55}, {0xA3, 0x55}, {0x82, 0x45},
        {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F}, {0x8E, 0x8E}, {0x8F, 0x8F},
        {0xA0, 0x41}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x90, 0x90}, {0x8B, 0x49},
        {0x8C, 0x49}, {0x8D, 0x49}, {0xA1, 0x49}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F},
        {0x99, 0x99}, {0xA2, 0x4F}, {0xA4, 0xA5}, {0xA5, 0xA5},
    };
    // For each byte the expected value starts as the byte itself and is replaced only when a table
    // row names it, so the loop also proves that nothing outside the table changes.
    for (int byte = 0; byte < 256; ++byte) {
        unsigned char expected = static_cast<unsigned char>(byte);
        for (const FoldCase& c : table) {
            if (c.from == byte) expected = c.to;
        }
        std::string text(1, static_cast<char>(byte));
        fold_national(text);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), expected) << "byte " << std::hex << byte;
    }
}

TEST(UpperAndFold, UpperCasesAsciiThenFolds) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"b:\\\x82tat.txt", "B:\\ETAT.TXT"},  // e-acute folds to E
        {"m\x81ller.doc", "M\x9ALLER.DOC"},   // u-umlaut to U-umlaut
        {"gar\x87on", "GAR\x87ON"},           // c-cedilla is not in the table
        {"a-z{}~@[`", "A-Z{}~@[`"},
    };
    // Each input is copied first because upper_and_fold works in place on the string it is given.
    for (const Case& c : cases) {
        std::string text = c.input;
        upper_and_fold(text);
        EXPECT_EQ(text, c.expected) << "input " << c.input;
    }
}

}  // namespace
}  // namespace zefra
