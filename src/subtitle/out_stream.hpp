// A small buffered output stream over a C stdio file: the program fills a large block buffer of
// its own and hands it on in large writes, with stdio's own buffering switched off. Files are
// binary on every platform; line ends are written as CR LF by the formatters (text_format.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace datesrt {

// A stream starts by filling only the first kFirstCapacity bytes of its buffer before each write,
// and takes more of it as its file grows: an eighth of what it has written so far, up to the
// whole buffer. A small file so touches few of the buffer's pages, each of which costs a page
// fault the first time (a typical card's playlist.srt is some 530 KB, its clips' files 11 KB:
// 22 faults a run with an eighth, 31 with a quarter); a large one soon goes out in writes of the
// whole buffer, the extra writes on the way a few (ext4 showed no difference). Below 64 KiB the
// writes of a file cost more on ext4 than the pages saved.
inline constexpr std::size_t kFirstCapacity = std::size_t{64} * 1024;

struct OutStream {
    std::FILE* file = nullptr;
    bool ownsFile = false; // standard output is borrowed, never closed
    char* buffer = nullptr;
    std::size_t capacity = 0;   // the bytes taken before a write: grows up to bufferSize
    std::size_t bufferSize = 0; // the whole buffer
    std::size_t used = 0;
    std::uint64_t written = 0; // bytes handed to the file so far
    bool failed = false;       // a write or the close went wrong

    OutStream() = default;
    OutStream(const OutStream&) = delete;
    OutStream& operator=(const OutStream&) = delete;
    ~OutStream();
};

// Creates or truncates `name` for writing. False when it cannot be opened.
bool openOutStream(OutStream& stream, const char* name, char* buffer, std::size_t capacity);
// Writes through an already open file that the stream does not own (standard output).
void attachOutStream(OutStream& stream, std::FILE* file, char* buffer, std::size_t capacity);

void flushOutStream(OutStream& stream);
void writeThrough(OutStream& stream, const char* bytes, std::size_t count);

// Flushes and, for an owned file, closes. True when every write and the close succeeded.
// Closing a stream that is not open does nothing and reports its earlier state.
bool closeOutStream(OutStream& stream);

inline bool isOpen(const OutStream& stream) {
    return stream.file != nullptr;
}

// Copies `count` bytes, at most kMaxShortCopy: a cue block is some 60 bytes, and a copy of a
// fixed 32 or 64 bytes is a few vector moves where one of `count` bytes is a call or a string
// instruction with a slow start. Two such pieces, the second ending at the last byte, cover any
// count in between; where they overlap the same bytes are written twice. Nothing past `count`
// is read or written. bench/callgrind.sh counts 163 instructions per cue with it, 170 with one
// memcpy of `count`.
inline constexpr std::size_t kMaxShortCopy = 96;
inline void copyShort(char* to, const char* from, std::size_t count) {
    if (count >= 64) {
        std::memcpy(to, from, 64);
        std::memcpy(to + count - 32, from + count - 32, 32);
    } else if (count >= 32) {
        std::memcpy(to, from, 32);
        std::memcpy(to + count - 32, from + count - 32, 32);
    } else {
        std::memcpy(to, from, count);
    }
}

// Whether `count` more bytes fit in the buffer before its next write.
inline bool hasRoom(const OutStream& stream, std::size_t count) {
    return count <= stream.capacity - stream.used;
}

inline void put(OutStream& stream, const char* bytes, std::size_t count) {
    if (!hasRoom(stream, count)) {
        writeThrough(stream, bytes, count);
        return;
    }
    if (count <= kMaxShortCopy) {
        copyShort(stream.buffer + stream.used, bytes, count);
    } else {
        std::memcpy(stream.buffer + stream.used, bytes, count);
    }
    stream.used += count;
}

} // namespace datesrt
