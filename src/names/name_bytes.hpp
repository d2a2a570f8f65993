// The rules for the bytes of a name, the same for both programs on every platform: which bytes
// are control characters, and ASCII's case, which Windows ignores in a file name and the clip
// endings are matched without.
#pragma once

namespace datesrt {

// A control character: 0x00..0x1F and 0x7F. A name holding one would split a console line or
// reach the terminal as its command, and Windows refuses it in a file name.
inline bool isControlByte(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    return c < 0x20 || c == 0x7F;
}

// ASCII's letters in one case; every other byte, Shift_JIS and UTF-8 ones included, as it is.
inline char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace datesrt
