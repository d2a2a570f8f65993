// A clip's or a file's name as every console line of datesrt-clip shows it, the progress line
// included: as it was given, but for the bytes that would split the line or reach the terminal
// as its commands, which are written as \x0a, \x1b, \x9b. Those are the control characters
// (C0 and DEL) and, on Linux, where names and terminals are UTF-8, every byte that is not part
// of a valid UTF-8 character and the C1 control characters (U+0080 to U+009F): a terminal may
// take a lone 0x9b for the start of a command, as it takes ESC [. Every other character goes
// out as it is. On Windows a name is in the ANSI code page (Shift_JIS on a Japanese system), as
// the console shows it, so there only control characters are escaped.
#pragma once

#include <cstddef>

#include "names/name_bytes.hpp"

namespace datesrt {

inline constexpr std::size_t kMaxNameByteText = 4; // "\x1b"

#ifdef _WIN32
inline constexpr bool kNamesAreUtf8 = false;
#else
inline constexpr bool kNamesAreUtf8 = true;
#endif

// The next piece of a name: one character shown as it is, or one byte shown escaped.
struct NamePiece {
    std::size_t bytes = 1;
    bool escaped = false;
};

namespace name_text_detail {

inline bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character at `p` that is not a control character, or 0. The
// second byte's range leaves out overlong forms, surrogates and what is past U+10FFFF; a name
// ends at its zero byte, which is no continuation byte.
inline std::size_t utf8Length(const char* p) {
    const auto lead = static_cast<unsigned char>(p[0]);
    const auto second = static_cast<unsigned char>(p[1]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2) {
            low = 0xA0; // U+0080 to U+009F are the C1 control characters
        }
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(p[i])) {
            return 0;
        }
    }
    return length;
}

} // namespace name_text_detail

// The piece that starts at `p`, which is not the name's end.
inline NamePiece nextNamePiece(const char* p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80 || !kNamesAreUtf8) {
        return {1, isControlByte(*p)};
    }
    const std::size_t length = name_text_detail::utf8Length(p);
    return length == 0 ? NamePiece{1, true} : NamePiece{length, false};
}

// The bytes the piece takes on the console.
inline std::size_t shownLength(NamePiece piece) {
    return piece.escaped ? kMaxNameByteText : piece.bytes;
}

// Writes the piece at `p` as the console shows it at `out` (room for kMaxNameByteText and for
// the piece); returns its length.
inline std::size_t putNamePiece(char* out, const char* p, NamePiece piece) {
    if (!piece.escaped) {
        for (std::size_t i = 0; i < piece.bytes; ++i) {
            out[i] = p[i];
        }
        return piece.bytes;
    }
    constexpr char kHex[] = "0123456789abcdef";
    const auto c = static_cast<unsigned char>(*p);
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHex[c >> 4];
    out[3] = kHex[c & 0x0F];
    return kMaxNameByteText;
}

} // namespace datesrt
