// Copying onto a diskette image end to end: the image the program leaves
// must pass fsck.fat and read back byte for byte with mtools.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sandbox.h"
#include "tests/support/shell.h"

namespace zefra::test {
namespace {

// Shell-quotes a path for the run_shell command lines.
std::string quoted(const std::filesystem::path& p) {
    return shell_quote(p.string());
}

TEST(ImageDrive, CopiedFilesCheckCleanAndReadBackWithMtools) {
    Sandbox box;
    std::string big(70000, '\0');
    // The i / 300 term stops the low byte from repeating every 256 bytes: at i = 300 the value is
    // 2101, whose low byte is 53.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 300);
    box.write('C', "A.TXT", "alpha\n");
    box.write('C', "BIG.TXT", big);
    box.write('C', "EMPTY.TXT", "");
    box.write('C', "OTHER.DAT", "not selected");
    const std::filesystem::path img = box.root() / "floppy.img";
    int rc = 0;
    const std::string made = run_shell("mkfs.fat -C " + quoted(img) + " 1440", &rc);
    ASSERT_EQ(rc, 0) << made;
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() + ";A=" + img.string());
    // The box setting reaches the program; setenv reaches the mtools commands this test runs
    // itself.
    box.set_env("MTOOLS_SKIP_CHECK", "1");
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);

    const RunResult r = box.run({"C:\\*.TXT", "A:"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // 6 + 70000 + 0 = 70006; OTHER.DAT does not match *.TXT.
    EXPECT_NE(r.out.find("Selected 3 files containing 70006 characters"), std::string::npos)
        << r.out;

    const std::string check = run_shell("fsck.fat -n " + quoted(img), &rc);
    EXPECT_EQ(rc, 0) << check;
    for (const auto& [name, content] : {std::pair<std::string, std::string>{"A.TXT", "alpha\n"},
                                        {"BIG.TXT", big},
                                        {"EMPTY.TXT", ""}}) {
        const std::filesystem::path out = box.root() / ("back_" + name);
        const std::string copied =
            run_shell("mcopy -n -i " + quoted(img) + " ::" + name + " " + quoted(out), &rc);
        ASSERT_EQ(rc, 0) << name << ": " << copied;
        std::ifstream in(out, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), content) << name;
    }
    const std::string listing = run_shell("mdir -i " + quoted(img) + " ::", &rc);
    EXPECT_EQ(listing.find("OTHER"), std::string::npos) << listing;
}

// A directory's long name, as mtools wrote it, names it on the command line
// as it would under a VFAT driver.
TEST(ImageDrive, LongDirectoryNameOnTheCommandLine) {
    // mtools writes a directory with a long name and a file in it; the command line then names the
    // directory in lower case, which must still find it.
    Sandbox box;
    const std::filesystem::path img = box.root() / "floppy.img";
    int rc = 0;
    const std::string made = run_shell("mkfs.fat -C " + quoted(img) + " 1440", &rc);
    ASSERT_EQ(rc, 0) << made;
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    const std::filesystem::path src = box.root() / "Some report.txt";
    std::ofstream(src) << "the report\n";
    const std::string put = run_shell("mmd -i " + quoted(img) + " '::Old Papers' && mcopy -i " +
                                          quoted(img) + " " + quoted(src) + " '::Old Papers'",
                                      &rc);
    ASSERT_EQ(rc, 0) << put;
    box.set_env("ZEFRA_DRIVES", "C=" + box.drive('C').string() + ";A=" + img.string());

    const RunResult r = box.run({"A:\\old papers\\*.TXT", "C:"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "Selected 1 file")) << r.out;
    // Only one file arrives on C, so the test reads it without depending on the name it was given.
    const std::vector<std::string> files = box.tree('C');
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(box.read('C', files.front()), "the report\n");
}

}  // namespace
}  // namespace zefra::test
