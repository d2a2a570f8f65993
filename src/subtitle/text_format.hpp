// Integer-to-text helpers for the subtitle lines. printf would do, but the writer formats
// millions of lines, so the digits are made by hand; a caller always knows the length it wrote.
#pragma once

#include <cstdint>
#include <cstring>

namespace datesrt {

// The line end of every line the program writes, console and subtitle files alike, on every
// platform. Streams are binary; this is the only place the CR comes from.
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr std::size_t kLineEndLength = 2;

inline char* appendLineEnd(char* out) {
    std::memcpy(out, kLineEnd, kLineEndLength);
    return out + kLineEndLength;
}

// Writes `value` in decimal with at least `minDigits` digits (zero-padded), like "%0*u", and
// returns the position after the last digit.
inline char* appendDecimal(char* out, std::uint32_t value, int minDigits) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < minDigits) {
        digits[count++] = '0';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// Signed form, like "%d".
inline char* appendSigned(char* out, std::int32_t value) {
    if (value < 0) {
        *out++ = '-';
        return appendDecimal(out, 0u - static_cast<std::uint32_t>(value), 1);
    }
    return appendDecimal(out, static_cast<std::uint32_t>(value), 1);
}

} // namespace datesrt
