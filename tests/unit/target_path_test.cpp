// Target directories under /DC, /DL and /DS.
#include "driver/target_path.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

struct Case {
    std::string target, source;
    int mode;
    std::size_t base;
    std::string expected;
};

TEST(BuildTargetDir, Table) {
    const Case cases[] = {
        {"A:\\", "C:\\UT\\SUB\\", 0, 0, "A:\\"},
        {"A:\\", "C:\\UT\\SUB\\", 1, 0, "A:\\UT\\SUB\\"},
        {"A:\\BAK\\", "C:\\UT\\SUB\\", 1, 0, "A:\\BAK\\UT\\SUB\\"},
        {"A:\\", "C:\\UT\\SUB\\", 2, 0, "A:\\SUB\\"},
        {"A:\\", "C:\\", 2, 0, "A:\\"},  // a root adds nothing
        {"A:\\", "C:\\UT\\", 1, 0, "A:\\UT\\"},
        {"A:\\", "C:\\UT\\SUB\\X\\", 3, 6, "A:\\SUB\\X\\"},
        {"A:\\", "C:\\UT\\", 3, 6, "A:\\"},
        {"D:\\DST", "C:\\SRC\\D1\\", 3, 7, "D:\\DST\\D1\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(build_target_dir(c.target, c.source, static_cast<DirCopyMode>(c.mode), c.base),
                  c.expected)
            << c.target << " " << c.source << " mode " << c.mode;
    }
}

}  // namespace
}  // namespace zefra
