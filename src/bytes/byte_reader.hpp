// The one reader of big-endian fields (most significant byte first) in a block of bytes held in
// memory: the loaded playlist file, a packet or message of a clip. Every read is checked against
// the end of the bytes, in every build: a field that is not all inside gives false and a zero
// value, and the caller has to say what that means (the reads are [[nodiscard]]).
#pragma once

#include <cstdint>

namespace datesrt {

// A place in the bytes: an unsigned 32-bit offset from the first. A file supplies its own start
// addresses and record lengths, and sums of them are formed modulo 2^32 on purpose: a hostile
// address that wraps lands somewhere else and the bounds check refuses it there.
using ByteOffset = std::uint32_t;

// Read-only view of the bytes. All reading goes through the checked reads below; nothing else
// does arithmetic on `data`.
struct ByteView {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// True when the `count` bytes starting at `at` all lie inside the view. Written so that no sum
// can wrap: an offset near 2^32 is outside, whatever the count.
inline bool contains(ByteView bytes, ByteOffset at, std::uint32_t count) {
    return at <= bytes.size && count <= bytes.size - at;
}

// The field at `at`, or false (and 0) when it is not all inside the view.
[[nodiscard]] inline bool readU8(ByteView bytes, ByteOffset at, std::uint8_t& value) {
    if (!contains(bytes, at, 1)) {
        value = 0;
        return false;
    }
    value = bytes.data[at];
    return true;
}

[[nodiscard]] inline bool readBe16(ByteView bytes, ByteOffset at, std::uint16_t& value) {
    if (!contains(bytes, at, 2)) {
        value = 0;
        return false;
    }
    value = static_cast<std::uint16_t>(bytes.data[at] << 8 | bytes.data[at + 1]);
    return true;
}

[[nodiscard]] inline bool readBe32(ByteView bytes, ByteOffset at, std::uint32_t& value) {
    if (!contains(bytes, at, 4)) {
        value = 0;
        return false;
    }
    value = std::uint32_t{bytes.data[at]} << 24 | std::uint32_t{bytes.data[at + 1]} << 16 |
            std::uint32_t{bytes.data[at + 2]} << 8 | std::uint32_t{bytes.data[at + 3]};
    return true;
}

// True when the `length` bytes at `at` are inside the view and equal `text`.
bool bytesEqual(ByteView bytes, ByteOffset at, const char* text, std::uint32_t length);

// Copies the `length` bytes at `at` out of the view; false, nothing copied, when they are not
// all inside it.
[[nodiscard]] bool copyBytes(ByteView bytes, ByteOffset at, char* out, std::uint32_t length);

// A BCD byte holds two decimal digits: tens in the high four bits, units in the low four.
// Digits are not validated; 0xFF decodes as 165.
inline std::uint8_t decodeBcd(std::uint8_t bcd) {
    return static_cast<std::uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
}

// Four BCD digits over two bytes, the thousands first; at most 16665.
inline std::uint16_t decodeBcdPair(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(decodeBcd(high) * 100 + decodeBcd(low));
}

} // namespace datesrt
