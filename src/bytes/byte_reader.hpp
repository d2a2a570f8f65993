// The one bounds-checked reader of big-endian fields (most significant byte first) in a block of
// bytes held in memory: the loaded playlist file, a packet or message of a clip.
#pragma once

#include <cassert>
#include <cstdint>

namespace datesrt {

// A position in the bytes: an unsigned 32-bit byte offset from the first. A file supplies its
// own start addresses and record lengths, and sums of them are formed modulo 2^32 on
// purpose: a hostile address that wraps lands somewhere else and the bounds check refuses it there.
using FilePos = std::uint32_t;

// Read-only view of the bytes. All reading goes through the bounds-checked helpers below;
// nothing else does arithmetic on `data`.
struct ImageView {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// True when the `count` bytes starting at `pos` all lie inside the image. Written so that no sum
// can wrap: a position near 2^32 is outside, whatever the count.
inline bool contains(ImageView image, FilePos pos, std::uint32_t count) {
    return pos <= image.size && count <= image.size - pos;
}

// The readers below are only called on bytes whose structure has passed `contains` at the start
// of its step; the assertion catches a step that forgot to.
inline std::uint8_t readU8(ImageView image, FilePos pos) {
    assert(contains(image, pos, 1));
    return image.data[pos];
}

inline std::uint16_t readBe16(ImageView image, FilePos pos) {
    assert(contains(image, pos, 2));
    return static_cast<std::uint16_t>(image.data[pos] << 8 | image.data[pos + 1]);
}

inline std::uint32_t readBe32(ImageView image, FilePos pos) {
    assert(contains(image, pos, 4));
    return std::uint32_t{image.data[pos]} << 24 | std::uint32_t{image.data[pos + 1]} << 16 |
           std::uint32_t{image.data[pos + 2]} << 8 | std::uint32_t{image.data[pos + 3]};
}

// True when the `length` bytes at `pos` equal `text` (which must be inside the image).
bool bytesEqual(ImageView image, FilePos pos, const char* text, std::uint32_t length);

// Copies `length` bytes at `pos` out of the image (which must be inside it).
void copyBytes(ImageView image, FilePos pos, char* out, std::uint32_t length);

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
