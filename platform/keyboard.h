// The keyboard as the BIOS gives it: key words of scan code and character.
// A terminal is read raw; any other standard input holds answers, one key
// after another, and its end reads as Esc (never as yes).
#pragma once

#include <cstdint>

namespace zefra::platform {

// BIOS key word: scan code in the high byte, character in the low byte.
constexpr std::uint16_t kKeyEnter = 0x1C0D;
constexpr std::uint16_t kKeyEsc = 0x011B;

// Waits for a key (INT 16h function 00h).
std::uint16_t read_key();
// Whether a key is waiting, without taking it; always no for answers that
// are not typed.
bool key_waiting();
// Drops type-ahead (drops nothing when input is not a terminal).
void flush_keys();
// Gives the terminal its normal mode back; safe to call at any time.
void restore_keyboard();

}  // namespace zefra::platform
