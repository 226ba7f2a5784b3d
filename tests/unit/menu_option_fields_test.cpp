// The option screens' field tables: every move leads to a field of the same
// screen, and turning a toggle on or off does what its exclusions say.
#include <gtest/gtest.h>

#include "menu/option_fields.h"

namespace zefra {
namespace {

namespace bits = profile_bits;

TEST(OptionFields, EveryMoveStaysOnItsScreen) {
    const int counts[] = {22, 12, 15};
    for (int screen = 1; screen <= 3; ++screen) {
        const auto fields = screen_fields(screen);
        ASSERT_EQ(static_cast<int>(fields.size()), counts[screen - 1]);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const OptionField& f = fields[i];
            EXPECT_EQ(f.number, first_field(screen) + static_cast<int>(i));
            for (int target : {f.up, f.down, f.tab, f.shift_tab}) {
                if (target < 0) continue;
                const OptionField* to = find_option_field(target);
                ASSERT_NE(to, nullptr) << f.number << " -> " << target;
                EXPECT_EQ(screen_of_field(target), screen) << f.number << " -> " << target;
            }
            for (int off : f.turns_off) {
                const OptionField* other = find_option_field(off);
                ASSERT_NE(other, nullptr) << f.number;
                EXPECT_EQ(other->kind, FieldKind::kToggle) << f.number;
                EXPECT_EQ(other->row, f.row) << "exclusions share a row: " << f.number;
            }
            // A field stays inside the 80 columns with its brackets.
            EXPECT_GE(f.column, 1) << f.number;
            EXPECT_LE(f.column + f.width, 79) << f.number;
        }
    }
    // Past either end: the first field, or the first field of the last row.
    EXPECT_EQ(wrap_field(1, -1), 18);
    EXPECT_EQ(wrap_field(1, 22), 0);
    EXPECT_EQ(wrap_field(2, 199), 211);
    EXPECT_EQ(wrap_field(2, 212), 200);
    EXPECT_EQ(wrap_field(3, 299), 313);
    EXPECT_EQ(wrap_field(3, 315), 300);
}

TEST(OptionFields, TogglesApplyTheirExclusions) {
    auto field = [](int number) { return *find_option_field(number); };

    ProfileRecord r;
    EXPECT_TRUE(toggle_on(r, field(4))) << "COPY shows on when the bit is 0";
    EXPECT_FALSE(toggle_on(r, field(5)));
    set_toggle(r, field(4), false);
    EXPECT_TRUE(toggle_on(r, field(5))) << "COPY off is MOVE";

    r = {};
    set_toggle(r, field(14), true);  // SCHRONIZE
    set_toggle(r, field(13), true);  // MERGE
    EXPECT_TRUE(r.bit(bits::kMerge));
    EXPECT_FALSE(r.bit(bits::kSync));
    EXPECT_TRUE(r.bit(bits::kMove));

    r = {};
    set_toggle(r, field(10), true);
    set_toggle(r, field(11), true);
    set_toggle(r, field(12), true);
    EXPECT_EQ(r.options[0] & 0xC0, 0);
    EXPECT_TRUE(r.bit(bits::kCreateLastNode));

    r = {};
    set_toggle(r, field(308), true);  // SAVE OLD COPY needs REPLACE
    set_toggle(r, field(309), true);  // and so do ONLY DUPLICATES
    EXPECT_TRUE(r.bit(bits::kReplace));
    set_toggle(r, field(307), false);  // REPLACE off takes both with it
    EXPECT_FALSE(r.bit(bits::kSaveOld));
    EXPECT_FALSE(r.bit(bits::kDupsOnly));

    r = {};
    set_toggle(r, field(205), true);
    set_toggle(r, field(206), true);
    EXPECT_FALSE(r.bit(bits::kEraseDisks));
    set_toggle(r, field(313), true);
    set_toggle(r, field(314), true);
    EXPECT_FALSE(r.bit(bits::kAscending));
    EXPECT_TRUE(r.bit(bits::kDescending));
}

}  // namespace
}  // namespace zefra
