// A clip's or a file's name as every console line of datesrt-clip shows it, the progress line
// included: as it was given, but for control characters, which would split the line or reach the
// terminal as its commands: those are written as \x0a, \x1b. Every other byte (Shift_JIS and
// UTF-8 names included) goes out as it is.
#pragma once

#include <cstddef>

#include "names/name_bytes.hpp"

namespace datesrt {

inline constexpr std::size_t kMaxNameByteText = 4; // "\x1b"

// The bytes `byte` takes on the console: 1, or 4 for a control character.
inline std::size_t nameByteLength(char byte) {
    return isControlByte(byte) ? kMaxNameByteText : 1;
}

// Writes `byte` as the console shows it at `out` (room for kMaxNameByteText); returns its length.
inline std::size_t putNameByte(char* out, char byte) {
    if (!isControlByte(byte)) {
        out[0] = byte;
        return 1;
    }
    constexpr char kHex[] = "0123456789abcdef";
    const auto c = static_cast<unsigned char>(byte);
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHex[c >> 4];
    out[3] = kHex[c & 0x0F];
    return kMaxNameByteText;
}

} // namespace datesrt
