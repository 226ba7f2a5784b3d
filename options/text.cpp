#include "options/text.h"

#include <array>
#include <cstdint>

#include "platform/ascii.h"

namespace zefra {

namespace {

struct Fold {
    std::uint8_t from;
    std::uint8_t to;
};

// Lower-case accented letters become their capitals where code page 437 has
// one, otherwise the plain vowel; capitals map onto themselves.
constexpr std::array<Fold, 28> kFolds{{
    {0x81, 0x9A}, {0x9A, 0x9A}, {0x96, 0x55}, {0x97, 0x55}, {0xA3, 0x55}, {0x82, 0x45},
    {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F}, {0x8E, 0x8E}, {0x8F, 0x8F},
    {0xA0, 0x41}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x90, 0x90}, {0x8B, 0x49},
    {0x8C, 0x49}, {0x8D, 0x49}, {0xA1, 0x49}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F},
    {0x99, 0x99}, {0xA2, 0x4F}, {0xA4, 0xA5}, {0xA5, 0xA5},
}};

}  // namespace

void fold_national(std::string& text) {
    for (char& c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        for (const Fold& fold : kFolds) {
            if (fold.from == byte) {
                c = static_cast<char>(fold.to);
                break;
            }
        }
    }
}

void upper_and_fold(std::string& text) {
    platform::ascii_upper_in_place(text);
    fold_national(text);
}

}  // namespace zefra
