#include "select/match.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zefra {
namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

void expect_cases(std::initializer_list<MatchCase> cases) {
    for (const MatchCase& c : cases) {
        EXPECT_EQ(match_name(c.name, c.pattern),
                  c.matches ? NameMatch::kMatches : NameMatch::kDiffers)
            << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
    }
}

TEST(MatchName, InnerStars) {
    expect_cases({
        {"*TEST*.*", "TEST.TXT", true},
        {"*TEST*.*", "MYTEST1.DOC", true},
        {"*TEST*.*", "TESX.TXT", false},
        {"*TE*AA*.*", "ABTEAA.X", true},
        {"*TE*AA*.*", "TEXAA.C", true},
        {"*TE*AA*.*", "AATE.C", false},
        {"A*C.TXT", "AXYC.TXT", true},
        {"*.*D", "AB.CD", true},
        {"*.?X?", "ABC.TXT", true},
    });
}

// A star settles on the first place its literal text fits and never tries a
// later one, so these names stay unmatched although a later place would fit.
TEST(MatchName, StarNeverBacktracks) {
    expect_cases({
        {"*AB", "XABXAB", false},
        {"*TEST.*", "TESTTEST.TXT", false},
        {"*B.C", "ABB.C", false},
        {"A*C.TXT", "ACXC.TXT", false},
        {"*.*T", "ABC.TXT", false},
        // A partial fit is abandoned one character on, so this still matches.
        {"*TEST.*", "TTEST.TXT", true},
        // A star's text cut short by the '.' or the end does not fit.
        {"*AB.*", "XA.C", false},
        {"*AB", "XA", false},
    });
}

TEST(MatchName, StarsAndExtensions) {
    expect_cases({
        {"*", "ABC", true},       {"*", "ABC.D", false},      {"A*", "ABC", true},
        {"A*", "ABC.D", false},   {"*TEST*", "ATESTB", true}, {"*TEST*", "ATESTB.C", false},
        {"*.", "README", true},   {"*.", "READ.ME", false},   {"*.TXT", "A.TXT", true},
        {"*.TXT", "A.TX", false}, {"*.TXT", "A", false},      {"A*.*", "ABC", true},
        {"A.*", "A", true},       {"A.*", "A.B", true},       {"A", "A.B", false},
        {"AB.", "AB", false},     {"*.*", "A.B.C", true},     {"*.*", "ABC", true},
        {"**", "A", true},        {"A**.C", "AB.C", false},
    });
}

TEST(MatchName, QuestionMarks) {
    expect_cases({
        {"A?.C", "A.C", true},
        {"?.TXT", "XY.TXT", false},
        {"A??", "A", true},
        {"A??", "AB", true},
        {"A??", "ABC", true},
        {"A??", "ABCD", false},
        {"*.?", "A", true},
        {"????????.???", "DESCRIPT.ION", true},
        // Right after a star a '?' is looked for literally, so it never
        // fixes where the star ends.
        {"*?B", "AB", false},
        {"*?", "ABC", true},
    });
}

TEST(MatchName, EdgeNames) {
    expect_cases({
        {"*", "", true},
        {"*.*", "", true},
        {"A", "", false},
        {"?", "", true},
        {"", "", true},
        {"", "A", false},
        {"ABC.TXT", "abc.txt", false},
        {"abc.txt", "abc.txt", true},
        {"DESCRIPT.ION", "DESCRIPT.ION", true},
        {"*.*", "DESCRIPT.ION", true},
        {"DESCRIPT.ION", "DESCRIPT.IO", false},
        {"DESCRIPT.IO", "DESCRIPT.ION", false},
    });
}

// The views are read only within their bounds; a NUL ends a text as it
// would in a DOS buffer.
TEST(MatchName, StaysWithinTheTexts) {
    const std::string name = "ABCXYZ";
    EXPECT_EQ(match_name(std::string_view(name).substr(0, 3), "ABC"), NameMatch::kMatches);
    EXPECT_EQ(match_name(std::string_view(name).substr(0, 3), "A*"), NameMatch::kMatches);
    EXPECT_EQ(match_name(std::string_view(name).substr(0, 3), "*AB"), NameMatch::kDiffers);
    const std::string pattern = "*.TXTJUNK";
    EXPECT_EQ(match_name("A.TXT", std::string_view(pattern).substr(0, 5)), NameMatch::kMatches);
    EXPECT_EQ(match_name(std::string_view("AB\0CD", 5), "AB"), NameMatch::kMatches);
    EXPECT_EQ(match_name("AB", std::string_view("*.*\0X", 5)), NameMatch::kMatches);
}

}  // namespace
}  // namespace zefra
