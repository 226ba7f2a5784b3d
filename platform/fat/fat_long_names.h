// VFAT long names: which host names an image can hold as one, the slots of
// 13 UTF-16 characters they are written in before their 8.3 entry, how a
// run of slots is read back (only when it is well formed), the case-blind
// key names are compared by, and the NAME~N.EXT names made for names DOS
// cannot show. Pure data, like the rest of the on-disk layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fat/fat_layout.h"

namespace zefra::platform {

constexpr std::uint32_t kLongNameChars = 13;  // per slot
constexpr std::uint32_t kMaxLongNameUnits = 255;
constexpr std::uint32_t kMaxLongNameSlots = 20;  // 255 units

// The UTF-16 units of a host name (UTF-8) when a long name can hold it:
// valid UTF-8 of 1 to 255 units, none of "*/:<>?\| nor a control
// character, not "." or "..", not ending in a space or a dot.
std::optional<std::u16string> long_name_units(std::string_view utf8);

// The slots holding `units` for the entry whose 11 name bytes as stored
// are `stored11`, in their order on disk (the last part first); the entry
// itself follows them.
std::vector<RawEntry> long_name_slots(std::u16string_view units, std::string_view stored11);

// The long name (UTF-8) the slots right before entry `index` of a
// directory's bytes give it: nothing unless they are well formed (sequence
// numbers 1..n up to the one flagged last, each with the entry's checksum,
// a sane length) and the name is one long_name_units would hold.
std::optional<std::string> read_long_name(std::span<const std::uint8_t> dir_bytes,
                                          std::uint32_t index);

// How many long-name slots right before entry `index` carry its checksum
// (well formed or not): the ones that go when the entry goes.
std::uint32_t long_slots_before(std::span<const std::uint8_t> dir_bytes, std::uint32_t index);

// An 8.3 name (11-character form) as host text: "NAME.EXT", "NAME".
std::string short_host_name(std::string_view name11);

// The key host names are compared by, case-blind: each character as DOS
// upper-cases it where code page 437 has it, else its Unicode capital
// (Latin, Greek and Cyrillic letters), so a name typed in DOS and the long
// name it stands for meet.
std::string name_key(std::string_view utf8);

// The `n`th numbered 8.3 name for a host name, VFAT style: the basis (DOS
// characters, others '_', no spaces or inner dots; up to 8 before the last
// dot, 3 after it) with "~n" in its last places: "LONGFI~1.TXT".
std::string numbered_name(std::string_view utf8, std::uint32_t n);

}  // namespace zefra::platform
