// Terminal input bytes to BIOS key words (scan code << 8 | character). No
// terminal code here: the reader feeds bytes and decides, by a timeout or the
// end of its input, when a held sequence is finished. Any terminal's dialect
// is understood, whatever TERM says: xterm, VT220, rxvt, tmux/screen and the
// Linux console.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace zefra::platform {

// BIOS key words as INT 16h function 00h returns them.
enum : std::uint16_t {
    kBiosBreak = 0x0000,  // Ctrl-Break (Ctrl-C on a terminal)
    kBiosEsc = 0x011B,
    kBiosBackspace = 0x0E08,
    kBiosTab = 0x0F09,
    kBiosShiftTab = 0x0F00,
    kBiosEnter = 0x1C0D,
    kBiosF1 = 0x3B00,
    kBiosF10 = 0x4400,
    kBiosHome = 0x4700,
    kBiosUp = 0x4800,
    kBiosPgUp = 0x4900,
    kBiosLeft = 0x4B00,
    kBiosRight = 0x4D00,
    kBiosEnd = 0x4F00,
    kBiosDown = 0x5000,
    kBiosPgDn = 0x5100,
    kBiosInsert = 0x5200,
    kBiosDelete = 0x5300,
    kBiosCtrlEnd = 0x7500,
};

class KeyDecoder {
  public:
    // Takes one byte; completed keys queue up for take_key.
    void feed(unsigned char byte);
    // No further byte is coming soon (timeout) or at all (end of input): a
    // held lone Esc becomes the Esc key, a held prefix its Alt key, anything
    // else held is dropped.
    void finish();
    // Bytes are held waiting for the rest of a sequence.
    bool pending() const { return state_ != State::kGround; }
    bool has_key() const { return !keys_.empty(); }
    std::uint16_t take_key();
    // Forgets held bytes and queued keys (type-ahead discarded).
    void reset();

  private:
    enum class State { kGround, kEsc, kCsi, kCsiSkip, kSs3, kLinuxF, kMouse, kUtf8 };

    void ground(unsigned char byte);
    void after_esc(unsigned char byte);
    bool cut_short(unsigned char byte);
    void in_csi(unsigned char byte);
    void in_ss3(unsigned char byte);
    void in_utf8(unsigned char byte);
    void finish_csi(unsigned char final_byte);
    void emit(std::uint16_t key) { keys_.push_back(key); }
    void back_to_ground() {
        state_ = State::kGround;
        held_.clear();
    }

    State state_ = State::kGround;
    std::string held_;  // bytes of the sequence being read (after the introducer)
    int utf8_needed_ = 0;
    int mouse_left_ = 0;
    std::deque<std::uint16_t> keys_;
};

// Every key of a complete byte string, as one reader with no timeout would
// see it followed by the end of input.
std::vector<std::uint16_t> decode_keys(std::string_view bytes);

}  // namespace zefra::platform
