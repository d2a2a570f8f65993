// The bytes of a DV file as the reader asks for them. The file can be far larger than memory (an
// hour of tape is 13 GB), and a QuickTime file's sample tables may sit past its samples, so the
// reader asks for ranges by their place in the file, and holds one window of them at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes/byte_reader.hpp"

namespace datesrt {

// Where the bytes come from, given by the caller: a file, or bytes in memory in the tests.
struct DvSource {
    void* context = nullptr;
    // Reads `size` bytes at `pos` (inside the file) into `out`; false when they cannot all be
    // read: the file fails, or the caller stops the run.
    bool (*read)(void* context, std::uint64_t pos, std::uint8_t* out, std::size_t size) = nullptr;
    std::uint64_t size = 0; // the file's size
};

// The window's bytes are read in whole pages from a page's start, as the page cache holds them.
inline constexpr std::size_t kDvPage = 4096;
// Room for a whole frame of either system wherever it starts, and a few more.
inline constexpr std::size_t kDvWindowSize = std::size_t{256} * 1024;

struct DvWindow {
    alignas(kDvPage) std::uint8_t bytes[kDvWindowSize];
    std::uint64_t start = 0; // the file position of bytes[0]
    std::size_t used = 0;
    const DvSource* source = nullptr;
    bool failed = false; // the source failed: nothing more is read
};

void beginWindow(DvWindow& window, const DvSource& source);

// Makes the `size` bytes at `pos` (at most kDvWindowSize - kDvPage of them) readable: the view
// and the position of the first of them in it. False when they are not all inside the file or
// the source fails (`failed`).
bool windowBytes(DvWindow& window, std::uint64_t pos, std::size_t size, ByteView& view,
                 ByteOffset& at);

// Little-endian fields, as RIFF files write them; false (and 0) when not all inside the view.
[[nodiscard]] inline bool readLe32(ByteView bytes, ByteOffset at, std::uint32_t& value) {
    std::uint32_t bigEndian = 0;
    if (!readBe32(bytes, at, bigEndian)) {
        value = 0;
        return false;
    }
    value = (bigEndian >> 24) | (bigEndian >> 8 & 0xFF00) | (bigEndian << 8 & 0xFF0000) |
            bigEndian << 24;
    return true;
}

[[nodiscard]] inline bool readBe64(ByteView bytes, ByteOffset at, std::uint64_t& value) {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    const bool inside = readBe32(bytes, at, high) && readBe32(bytes, at + 4, low);
    value = inside ? std::uint64_t{high} << 32 | low : 0;
    return inside;
}

// The four bytes of a four-character code, first character first.
[[nodiscard]] inline bool readCode(ByteView bytes, ByteOffset at, std::uint8_t (&code)[4]) {
    for (ByteOffset i = 0; i < 4; ++i) {
        if (!readU8(bytes, at + i, code[i])) {
            return false;
        }
    }
    return true;
}

// A four-character code as the file holds it, first character in the low byte: compared as read.
inline constexpr std::uint32_t fourCc(const char (&code)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(code[0])} |
           std::uint32_t{static_cast<std::uint8_t>(code[1])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(code[2])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(code[3])} << 24;
}

} // namespace datesrt
