// ASCII upper case, the one DOS gives drive letters, switches, typed answers
// and archive names: a-z to A-Z and nothing else. File names upper-case by
// the code page instead (cp437_upper in codepage.h).
#pragma once

#include <string>
#include <string_view>

namespace zefra::platform {

// A key code or byte value: a-z to A-Z, every other value as it is (an
// extended key's negative code included).
constexpr int ascii_upper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
constexpr char ascii_upper(char c) {
    return static_cast<char>(ascii_upper(static_cast<int>(c)));
}
inline void ascii_upper_in_place(std::string& text) {
    for (char& c : text) c = ascii_upper(c);
}
// Whether two texts differ at most in the case of ASCII letters.
constexpr bool ascii_same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

}  // namespace zefra::platform
