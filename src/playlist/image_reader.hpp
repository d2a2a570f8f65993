// The one bounds-checked reader over the loaded playlist file. Every multi-byte number in the
// file is unsigned big-endian (most significant byte first).
#pragma once

#include <cassert>
#include <cstdint>

#include "datesrt/records.hpp"

namespace datesrt {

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

} // namespace datesrt
