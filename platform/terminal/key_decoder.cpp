#include "platform/terminal/key_decoder.h"

#include <array>
#include <optional>

#include "platform/codepage.h"

namespace zefra::platform {
namespace {

// Scan codes of the US keyboard for the printable ASCII characters; the BIOS
// reports the key's scan code beside the character it typed.
constexpr std::uint8_t scan_of_char(unsigned char c) {
    constexpr std::string_view rows[] = {
        "1234567890-=",  // 02..0D
        "qwertyuiop[]",  // 10..1B
        "asdfghjkl;'`",  // 1E..29
        "\\zxcvbnm,./",  // 2B..35
    };
    constexpr std::string_view shifted[] = {
        "!@#$%^&*()_+",
        "QWERTYUIOP{}",
        "ASDFGHJKL:\"~",
        "|ZXCVBNM<>?",
    };
    constexpr std::uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
    if (c == ' ') return 0x39;
    for (int r = 0; r < 4; ++r) {
        const std::size_t at = rows[r].find(static_cast<char>(c));
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(first[r] + at);
        const std::size_t up = shifted[r].find(static_cast<char>(c));
        if (up != std::string_view::npos) return static_cast<std::uint8_t>(first[r] + up);
    }
    return 0;
}

constexpr std::uint16_t word(std::uint8_t scan, std::uint8_t ch = 0) {
    return static_cast<std::uint16_t>(scan << 8 | ch);
}

// The Alt form of a character: letters, digits, '-' and '='; the BIOS
// reports no other Alt keys through function 00h.
std::optional<std::uint16_t> alt_key(unsigned char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return word(scan_of_char(c));
    if (c >= '1' && c <= '9') return word(static_cast<std::uint8_t>(0x78 + c - '1'));
    if (c == '0') return word(0x81);
    if (c == '-') return word(0x82);
    if (c == '=') return word(0x83);
    return std::nullopt;
}

// Keys with a scan code for each modifier (0: the BIOS has none, the key is
// dropped). Shift alone leaves the cursor keys as they are.
enum Named {
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
    kHome,
    kUp,
    kPgUp,
    kLeft,
    kRight,
    kEnd,
    kDown,
    kPgDn,
    kIns,
    kDel,
    kNamedCount
};
struct Scans {
    std::uint8_t normal, shift, ctrl, alt;
};
constexpr std::array<Scans, kNamedCount> kScans = {{
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3},
}};

// xterm modifier bits (parameter value minus one).
enum : int { kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8 };

std::optional<std::uint16_t> named_key(Named key, int mods) {
    const Scans& s = kScans[key];
    std::uint8_t scan = s.normal;
    if (mods & kModCtrl) {
        scan = s.ctrl;
    } else if (mods & (kModAlt | kModMeta)) {
        scan = s.alt;
    } else if (mods & kModShift) {
        scan = s.shift;
    }
    if (scan == 0) return std::nullopt;
    return word(scan);
}

// Keys named by the number of a "CSI n ~" sequence (VT220, rxvt, Linux
// console, tmux); 16 and 22 are gaps in the VT220 numbering.
std::optional<Named> tilde_key(int n) {
    switch (n) {
        case 1:
        case 7:
            return kHome;
        case 2:
            return kIns;
        case 3:
            return kDel;
        case 4:
        case 8:
            return kEnd;
        case 5:
            return kPgUp;
        case 6:
            return kPgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return static_cast<Named>(kF1 + n - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return static_cast<Named>(kF6 + n - 17);
        case 23:
            return kF11;
        case 24:
            return kF12;
        default:
            return std::nullopt;
    }
}

// Keys named by the final letter of a CSI or SS3 sequence.
std::optional<Named> letter_key(unsigned char c) {
    switch (c) {
        case 'A':
        case 'a':
            return kUp;
        case 'B':
        case 'b':
            return kDown;
        case 'C':
        case 'c':
            return kRight;
        case 'D':
        case 'd':
            return kLeft;
        case 'H':
            return kHome;
        case 'F':
            return kEnd;
        case 'P':
            return kF1;
        case 'Q':
            return kF2;
        case 'R':
            return kF3;
        case 'S':
            return kF4;
        default:
            return std::nullopt;
    }
}

// rxvt marks modifiers by lower-case arrow letters: shift in CSI, ctrl in SS3.
int letter_mods(unsigned char c, bool ss3) {
    if (c >= 'a' && c <= 'd') return ss3 ? kModCtrl : kModShift;
    return 0;
}

// Application keypad (SS3 j..y, M, X): the character with its keypad scan code.
std::optional<std::uint16_t> keypad_key(unsigned char c) {
    struct Pad {
        unsigned char final;
        std::uint16_t key;
    };
    constexpr Pad pads[] = {
        {'M', kBiosEnter},      {'j', word(0x37, '*')}, {'k', word(0x4E, '+')},
        {'m', word(0x4A, '-')}, {'n', word(0x53, '.')}, {'o', word(0x35, '/')},
        {'X', word(0x0D, '=')}, {'p', word(0x52, '0')}, {'q', word(0x4F, '1')},
        {'r', word(0x50, '2')}, {'s', word(0x51, '3')}, {'t', word(0x4B, '4')},
        {'u', word(0x4C, '5')}, {'v', word(0x4D, '6')}, {'w', word(0x47, '7')},
        {'x', word(0x48, '8')}, {'y', word(0x49, '9')},
    };
    for (const Pad& p : pads)
        if (p.final == c) return p.key;
    return std::nullopt;
}

// Numbers of a parameter string "1;5"; an empty field is 0.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> values(1, 0);
    for (char c : text) {
        if (c == ';' || c == ':') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (values.back() < 10000) values.back() = values.back() * 10 + (c - '0');
        }
    }
    return values;
}

int mods_of(int modifier_parameter) {
    return modifier_parameter > 1 ? modifier_parameter - 1 : 0;
}

constexpr std::size_t kMaxSequence = 16;

}  // namespace

std::uint16_t KeyDecoder::take_key() {
    const std::uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::reset() {
    back_to_ground();
    keys_.clear();
}

void KeyDecoder::feed(unsigned char byte) {
    switch (state_) {
        case State::kGround:
            ground(byte);
            return;
        case State::kEsc:
            after_esc(byte);
            return;
        case State::kCsi:
        case State::kCsiSkip:
        case State::kLinuxF:
            in_csi(byte);
            return;
        case State::kSs3:
            in_ss3(byte);
            return;
        case State::kMouse:
            if (--mouse_left_ <= 0) back_to_ground();
            return;
        case State::kUtf8:
            in_utf8(byte);
            return;
    }
}

void KeyDecoder::ground(unsigned char byte) {
    held_.clear();
    if (byte == 0x1B) {
        state_ = State::kEsc;
        return;
    }
    if (byte >= 0x80) {
        const int extra = byte >= 0xC2 && byte <= 0xDF   ? 1
                          : byte >= 0xE0 && byte <= 0xEF ? 2
                          : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                         : 0;
        if (extra > 0) {
            state_ = State::kUtf8;
            utf8_needed_ = extra;
            held_.assign(1, static_cast<char>(byte));
            return;
        }
        // Not UTF-8: the 8-bit meta form of an Alt key.
        if (auto key = alt_key(byte & 0x7F)) emit(*key);
        return;
    }
    switch (byte) {
        case 0x03:
            emit(kBiosBreak);
            return;  // Ctrl-C stands for Ctrl-Break
        case 0x0D:
        case 0x0A:
            emit(kBiosEnter);
            return;
        case 0x08:
        case 0x7F:
            emit(kBiosBackspace);
            return;
        case 0x09:
            emit(kBiosTab);
            return;
        case 0x00:
            emit(word(0x03));
            return;  // Ctrl-@
        case 0x1C:
            emit(word(0x2B, 0x1C));
            return;
        case 0x1D:
            emit(word(0x1B, 0x1D));
            return;
        case 0x1E:
            emit(word(0x07, 0x1E));
            return;
        case 0x1F:
            emit(word(0x0C, 0x1F));
            return;
        default:
            break;
    }
    if (byte < 0x20) {  // Ctrl-letter
        emit(word(scan_of_char(static_cast<unsigned char>('a' + byte - 1)), byte));
        return;
    }
    emit(word(scan_of_char(byte), byte));
}

void KeyDecoder::after_esc(unsigned char byte) {
    if (byte == '[') {
        state_ = State::kCsi;
        held_.clear();
        return;
    }
    if (byte == 'O') {
        state_ = State::kSs3;
        held_.clear();
        return;
    }
    if (byte == 0x1B) {  // Esc pressed twice: the first one is a key
        emit(kBiosEsc);
        return;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        back_to_ground();
        if (auto key = alt_key(byte)) emit(*key);
        return;
    }
    // Esc followed at once by another key: both are keys.
    emit(kBiosEsc);
    back_to_ground();
    ground(byte);
}

// A byte no sequence holds cuts it short: Esc starts the next one, any
// other control character is read on its own.
bool KeyDecoder::cut_short(unsigned char byte) {
    if (byte == 0x1B) {
        back_to_ground();
        state_ = State::kEsc;
        return true;
    }
    if (byte < 0x20 || byte >= 0x7F) {
        back_to_ground();
        ground(byte);
        return true;
    }
    return false;
}

void KeyDecoder::in_csi(unsigned char byte) {
    if (cut_short(byte)) return;
    if (state_ == State::kLinuxF) {  // Linux console F1-F5: ESC [ [ A..E
        back_to_ground();
        if (byte >= 'A' && byte <= 'E') emit(*named_key(static_cast<Named>(kF1 + byte - 'A'), 0));
        return;
    }
    // rxvt ends shifted keys with '$', elsewhere an intermediate byte.
    const bool rxvt_shift = byte == '$' && !held_.empty() && held_[0] >= '0' && held_[0] <= '9';
    const bool final_byte = byte >= 0x40 || rxvt_shift;
    if (state_ == State::kCsiSkip) {
        if (final_byte) back_to_ground();
        return;
    }
    if (held_.empty() && byte == '[') {
        state_ = State::kLinuxF;
        return;
    }
    if (held_.empty() && byte == 'M') {  // X10 mouse report: three bytes follow
        state_ = State::kMouse;
        mouse_left_ = 3;
        held_.clear();
        return;
    }
    if (!final_byte) {
        if (held_.size() >= kMaxSequence) {
            state_ = State::kCsiSkip;
            held_.clear();
        } else {
            held_.push_back(static_cast<char>(byte));
        }
        return;
    }
    finish_csi(byte);
    back_to_ground();
}

void KeyDecoder::finish_csi(unsigned char final_byte) {
    // Private parameter strings (mouse, replies to queries) are never keys.
    if (!held_.empty() && (held_[0] < '0' || held_[0] > ';')) return;
    for (char c : held_)
        if (c < '0' || c > ';') return;  // intermediates: not a key report
    const std::vector<int> p = parameters(held_);
    std::optional<std::uint16_t> key;
    if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
        int mods = p.size() > 1 ? mods_of(p[1]) : 0;
        if (final_byte == '^') mods |= kModCtrl;
        if (final_byte == '$') mods |= kModShift;
        if (final_byte == '@') mods |= kModCtrl | kModShift;
        if (auto named = tilde_key(p[0])) key = named_key(*named, mods);
    } else if (final_byte == 'Z') {
        key = kBiosShiftTab;
    } else if (auto named = letter_key(final_byte)) {
        const int mods = (p.size() > 1 ? mods_of(p[1]) : 0) | letter_mods(final_byte, false);
        key = named_key(*named, mods);
    }
    if (key) emit(*key);
}

void KeyDecoder::in_ss3(unsigned char byte) {
    if (cut_short(byte)) return;
    if (byte < 0x40) {  // modifier digits of the older "ESC O 5 P" form
        if (held_.size() >= kMaxSequence) {
            back_to_ground();
            state_ = State::kCsiSkip;
        } else {
            held_.push_back(static_cast<char>(byte));
        }
        return;
    }
    const std::vector<int> p = parameters(held_);
    back_to_ground();
    const int mods = mods_of(p.back()) | letter_mods(byte, true);
    if (auto named = letter_key(byte)) {
        if (auto key = named_key(*named, mods)) emit(*key);
    } else if (auto pad = keypad_key(byte)) {
        emit(*pad);
    }
}

void KeyDecoder::in_utf8(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0xBF) {
        held_.push_back(static_cast<char>(byte));
        if (--utf8_needed_ > 0) return;
        const auto cp = utf8_to_cp437_exact(held_);
        back_to_ground();
        // Characters without a code page 437 form are dropped: a stand-in
        // such as '?' would be a wildcard in a file name.
        if (cp && cp->size() == 1 && static_cast<unsigned char>((*cp)[0]) >= 0x80)
            emit(word(0, static_cast<std::uint8_t>((*cp)[0])));
        return;
    }
    // Not a continuation: a lone lead byte is the 8-bit meta form.
    const bool lone_lead = held_.size() == 1;
    const unsigned char lead = static_cast<unsigned char>(held_[0]);
    back_to_ground();
    if (lone_lead) {
        if (auto key = alt_key(lead & 0x7F)) emit(*key);
    }
    ground(byte);
}

void KeyDecoder::finish() {
    switch (state_) {
        case State::kEsc:
            emit(kBiosEsc);
            break;
        case State::kSs3:
            if (held_.empty()) emit(*alt_key('O'));
            break;
        case State::kUtf8:
            if (held_.size() == 1) {
                if (auto key = alt_key(static_cast<unsigned char>(held_[0]) & 0x7F)) emit(*key);
            }
            break;
        default:
            break;
    }
    back_to_ground();
}

std::vector<std::uint16_t> decode_keys(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<std::uint16_t> keys;
    for (unsigned char b : bytes) decoder.feed(b);
    decoder.finish();
    while (decoder.has_key()) keys.push_back(decoder.take_key());
    return keys;
}

}  // namespace zefra::platform
