/*
 * Drives make_new_name through a table of found names and rename patterns, one part for the name
 * and one for the extension. A '*' copies the rest of that part of the found name, a '?' copies
 * one character, and a literal takes one character's place. A pattern with anything after '*' in
 * its part, or one ending in '.', is refused. A refused pattern must return false and leave the
 * output string as it was, which the "unchanged" start value detects.
 */
#include "driver/new_name.h"

#include <gtest/gtest.h>

#include <string>

namespace zefra {
namespace {

struct NewNameCase {
    const char* found;
    const char* pattern;
    const char* expected;  // nullptr: the pattern is refused
};

TEST(MakeNewName, Table) {
    // Worked examples: for "ABCDE?.T?" on "AB.TXT", the five literals pass the two-letter name and
    // the '?' finds nothing left, giving "ABCDE"; then 'T' takes the place of 'T' and '?' copies
    // 'X', giving "TX". For "NEW.X*" on "FILE.TXT", 'X' takes the place of 'T' and '*' copies the
    // remaining "XT", giving "XXT".
    const NewNameCase cases[] = {
        {"REPORT.BAK", "*.SAV", "REPORT.SAV"},
        {"README", "*.SAV", "README.SAV"},
        {"FILE.TXT", "NEW", "NEW"},
        {"FILE.TXT", "*", "FILE"},
        {"FILE.TXT", "*.*", "FILE.TXT"},
        {"README", "*.*", "README."},
        {"FILE.C", "*.??K", "FILE.CK"},
        {"XYZ.TXT", "A?C*.*", "AYC.TXT"},
        // Literal characters use up the found name's characters as '?' does.
        {"ABCDEF.TXT", "XY*.*", "XYCDEF.TXT"},
        {"AB.TXT", "????????.???", "AB.TXT"},
        {"AB.TXT", "ABCDE?.T?", "ABCDE.TX"},
        {"FILE.TXT", "NEW.X*", "NEW.XXT"},
        {"FILE.TXT", "NEW.???????", "NEW.TXT"},
        {"FILE", "N?W.?", "NIW."},
        {"", "*.*", "."},
        {"FILE.TXT", "", ""},
        // A second '.' belongs to the extension and is copied.
        {"FILE.TXT", "A.B.C", "A.B.C"},
        {"FILE.TXT", "A*B.TXT", nullptr},
        {"FILE.TXT", "**.TXT", nullptr},
        {"FILE.TXT", "*.T*T", nullptr},
        {"FILE.TXT", "*.**", nullptr},
        {"FILE.TXT", "NEW.", nullptr},
        {"FILE.TXT", "*.", nullptr},
        {"FILE.TXT", ".", nullptr},
        {"FILE.TXT", "A.B.", nullptr},
    };
    for (const NewNameCase& c : cases) {
        std::string out = "unchanged";
        // A successful call must replace out completely, while a refused one must not touch it.
        const bool made = make_new_name(c.found, c.pattern, out);
        if (c.expected == nullptr) {
            EXPECT_FALSE(made) << c.found << " with " << c.pattern;
            EXPECT_EQ(out, "unchanged") << c.found << " with " << c.pattern;
        } else {
            EXPECT_TRUE(made) << c.found << " with " << c.pattern;
            EXPECT_EQ(out, c.expected) << c.found << " with " << c.pattern;
        }
    }
}

}  // namespace
}  // namespace zefra
