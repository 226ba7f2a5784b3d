// The keyboard as the BIOS gives it: key words of scan code and character
// (the kBios* words of key_decoder.h). A terminal is read raw; any other
// standard input holds answers, one key after another, and its end reads as
// Esc (never as yes).
#pragma once

#include <cstdint>
#include <functional>

namespace zefra::platform {

// Waits for a key (INT 16h function 00h). On a terminal Ctrl-C is a key
// here (key word 0, Ctrl-Break); between reads it interrupts the program.
std::uint16_t read_key();
// Whether a key is waiting, without taking it; always no for answers that
// are not typed.
bool key_waiting();
// Drops type-ahead (drops nothing when input is not a terminal).
void flush_keys();
// Gives the terminal its normal mode back; safe to call at any time, also
// before a child program is given the terminal. The next read takes the
// terminal raw again.
void restore_keyboard();
// A function that a signal ending or suspending the program runs after the
// keyboard is given back (for the screen to leave its alternate screen). It
// runs inside a signal handler: only async-signal-safe calls (write(2)).
void set_terminal_cleanup(void (*cleanup)());
// What a read error on standard input (not its end) does: the failure is no
// answer, least of all Esc, so `on_failure` (given errno) ends the program.
// Without one the error reads as the end of input. Empty clears it.
void set_input_failure(std::function<void(int error)> on_failure);

}  // namespace zefra::platform
