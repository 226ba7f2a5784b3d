/*
 * Tests for Search, a find-first/find-next over the platform that fills a DirEntry for each match,
 * and for fill_entry, which copies a platform FoundEntry into a DirEntry. Each Search keeps its
 * own place, so two can run interleaved on the same Dos. find_first's result decides what
 * find_next continues from.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "select/search.h"
#include "select_fixture.h"

namespace zefra {
namespace {

class SearchTest : public testing_tree::SelectTree {
  protected:
    void SetUp() override {
        SelectTree::SetUp();
        // Each file holds five bytes, so sizes can be checked exactly.
        for (const char* f : {"c/one.txt", "c/two.txt", "c/util/three.txt", "c/util/four.txt"})
            file(f, "12345");
        start();
    }
    std::set<std::string> drain(Search& search, DirEntry& entry) {
        // find_first has already filled entry with the first match, so the set starts with it and
        // then gathers each find_next until one fails.
        std::set<std::string> names{entry.name};
        while (search.find_next(entry) == SearchResult::kFound) names.insert(entry.name);
        return names;
    }
};

// outer takes one of its two files and inner runs to its end. outer must then still give its other
// file and then end.
TEST_F(SearchTest, InterleavedSearchesKeepTheirOwnPlace) {
    Search outer(dos());
    Search inner(dos());
    DirEntry a, b;
    ASSERT_EQ(outer.find_first("C:\\*.TXT", kSearchFiles, a), SearchResult::kFound);
    const std::string first = a.name;
    ASSERT_EQ(inner.find_first("C:\\UTIL\\*.TXT", kSearchFiles, b), SearchResult::kFound);
    EXPECT_EQ(drain(inner, b), (std::set<std::string>{"FOUR.TXT", "THREE.TXT"}));
    ASSERT_EQ(outer.find_next(a), SearchResult::kFound);
    EXPECT_EQ((std::set<std::string>{first, a.name}),
              (std::set<std::string>{"ONE.TXT", "TWO.TXT"}));
    EXPECT_EQ(outer.find_next(a), SearchResult::kNothingFound);
    EXPECT_EQ(outer.find_next(a), SearchResult::kNothingFound);  // stays ended
}

// Two failures are told apart: kNothingFound when the directory exists but nothing matches, and
// kNoDirectory when the directory or the drive does not exist. find_next after a failed find_first
// also gives kNothingFound.
TEST_F(SearchTest, FillsTheEntryAndTellsFailuresApart) {
    Search search(dos());
    DirEntry entry;
    ASSERT_EQ(search.find_first("C:\\ONE.TXT", kSearchFiles, entry), SearchResult::kFound);
    EXPECT_EQ(entry.name, "ONE.TXT");
    EXPECT_EQ(entry.size, 5u);
    EXPECT_NE(entry.date, 0);
    EXPECT_NE(entry.access_date, 0);      // the host's access date
    EXPECT_EQ(entry.access_program, "");  // no tracker on the host

    // Directories come only when asked for.
    EXPECT_EQ(search.find_first("C:\\UTIL", kSearchFiles, entry), SearchResult::kNothingFound);
    ASSERT_EQ(search.find_first("C:\\UTIL", kSearchFilesAndDirs, entry), SearchResult::kFound);
    EXPECT_TRUE(entry.attr & platform::kAttrDirectory);

    EXPECT_EQ(search.find_first("C:\\*.DOC", kSearchFiles, entry), SearchResult::kNothingFound);
    EXPECT_EQ(search.find_first("C:\\NOSUCH\\*.*", kSearchFiles, entry),
              SearchResult::kNoDirectory);
    EXPECT_EQ(search.find_first("Q:\\*.*", kSearchFiles, entry), SearchResult::kNoDirectory);
    EXPECT_EQ(search.find_next(entry), SearchResult::kNothingFound);
}

// The tracker field is eight blank-padded bytes. It is cut at the first blank and folded to upper
// case, and a field with no blank keeps all eight characters.
TEST(SearchEntry, TrackerNameIsCutAtTheFirstBlank) {
    platform::FoundEntry found;
    found.name = "A.TXT";
    found.access_program = {'w', 'p', ' ', ' ', ' ', ' ', ' ', ' '};
    found.access_date = 0x1234;
    DirEntry entry;
    fill_entry(found, entry);
    EXPECT_EQ(entry.access_program, "WP");
    EXPECT_EQ(entry.access_date, 0x1234);
    found.access_program = {'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E'};
    fill_entry(found, entry);
    EXPECT_EQ(entry.access_program, "LONGNAME");
}

}  // namespace
}  // namespace zefra
