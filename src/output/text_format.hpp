// Integer-to-text helpers for the subtitle lines. printf would do, but the writer formats
// millions of lines, so the digits are made by hand; a caller always knows the length it wrote.
#pragma once

#include <cstddef>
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

// "00", "01", ..., "99" one after another: a two-digit field is one two-byte copy from here.
struct DigitPairs {
    char text[200];
};

inline constexpr DigitPairs kDigitPairs = [] {
    DigitPairs pairs{};
    for (std::size_t value = 0; value < 100; ++value) {
        pairs.text[2 * value] = static_cast<char>('0' + value / 10);
        pairs.text[2 * value + 1] = static_cast<char>('0' + value % 10);
    }
    return pairs;
}();

// The two digits of `value` (below 100) in kDigitPairs.
inline const char* digitPair(std::uint32_t value) {
    return kDigitPairs.text + 2 * std::size_t{value};
}

// Writes `value` (below 100) as two digits.
inline char* appendPair(char* out, std::uint32_t value) {
    std::memcpy(out, digitPair(value), 2);
    return out + 2;
}

// How many characters "%0*u" gives for `value`: its digits, at least `minDigits`.
inline int decimalWidth(std::uint32_t value, int minDigits) {
    int digits = 1;
    for (; value >= 10; value /= 10) {
        ++digits;
    }
    return digits > minDigits ? digits : minDigits;
}

// Writes `value` in decimal with at least `minDigits` digits (zero-padded), like "%0*u", and
// returns the position after the last digit.
inline char* appendDecimal(char* out, std::uint32_t value, int minDigits) {
    if (value < 100 && minDigits <= 2) {
        if (value < 10 && minDigits < 2) {
            *out = static_cast<char>('0' + value);
            return out + 1;
        }
        return appendPair(out, value);
    }
    // Digits from the right, two at a time, into a scratch buffer as wide as the widest value.
    char digits[10];
    int count = 0;
    while (value >= 100) {
        std::memcpy(digits + 8 - count, digitPair(value % 100), 2);
        value /= 100;
        count += 2;
    }
    if (value >= 10) {
        std::memcpy(digits + 8 - count, digitPair(value), 2);
        count += 2;
    } else {
        digits[9 - count] = static_cast<char>('0' + value);
        count += 1;
    }
    for (; count < minDigits; ++out, --minDigits) {
        *out = '0';
    }
    std::memcpy(out, digits + 10 - count, static_cast<std::size_t>(count));
    return out + count;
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
