// A small buffered output stream over a C stdio file: the program fills a large block buffer of
// its own and hands it on in large writes, with stdio's own buffering switched off. Files are
// binary on every platform; line ends are written as CR LF by the formatters (text_format.hpp).
// Every rule of the buffer lives here: how much of it a stream takes, when it is written and
// how much room a writer may ask for.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace datesrt {

// The page of the page cache, and the block of the usual file systems: the stream writes whole
// ones of them (makeRoom).
inline constexpr std::size_t kPageSize = 4096;

// A stream starts by filling only the first kFirstCapacity bytes of its buffer before each
// write, and takes the whole buffer once its file has had kWholeBufferAfter bytes: each page of
// the buffer costs a page fault the first time it is touched, so a small file touches no more
// than the first 64 KiB of them, and a large one goes out in writes of the whole buffer.
inline constexpr std::size_t kFirstCapacity = std::size_t{64} * 1024;
inline constexpr std::size_t kWholeBufferAfter = 8 * kFirstCapacity;

// A large file goes out in writes of kLargeWrite bytes, each at an offset that is a multiple of
// kLargeWrite, so that each write fills whole large pages of the page cache from their aligned
// start. For that the buffer holds kLargeWrite bytes and room beyond them (kLargeWriteRoom) for
// the bytes reserved past the write's end; a stream whose buffer has no such room writes whole
// pages.
inline constexpr std::size_t kLargeWrite = std::size_t{512} * 1024;
inline constexpr std::size_t kLargeWriteRoom = std::size_t{8} * 1024;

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

// Creates or truncates `name` for writing (openOutFile). False when it cannot be opened or is
// not a regular file.
bool openOutStream(OutStream& stream, const char* name, char* buffer, std::size_t capacity);
// Writes through an already open file that the stream does not own (standard output).
void attachOutStream(OutStream& stream, std::FILE* file, char* buffer, std::size_t capacity);

// Writes all that the buffer holds: before a close, or to show the console's lines.
void flushOutStream(OutStream& stream);

// Flushes and, for an owned file, closes. True when every write and the close succeeded.
// Closing a stream that is not open does nothing and reports its earlier state.
bool closeOutStream(OutStream& stream);

inline bool isOpen(const OutStream& stream) {
    return stream.file != nullptr;
}

// reserve's slow part: writes what the buffer holds up to the file's next multiple of
// kLargeWrite, or its whole pages, so that `count` more bytes fit.
void makeRoom(OutStream& stream, std::size_t count);

// Room for `count` more bytes, at most the stream's capacity, at the place returned: the caller
// stores there what it likes and then commits the bytes that are to go out, the first of them
// at that place. What lies past those bytes is not written; the next reserve hands it out again.
inline char* reserve(OutStream& stream, std::size_t count) {
    assert(count <= stream.capacity);
    if (count > stream.capacity - stream.used) {
        makeRoom(stream, count);
    }
    return stream.buffer + stream.used;
}

// Room for `count` blocks (at least one) of `length` bytes each, one after another, every block
// stored as a fixed copy of `copy` bytes (at least `length`): the last copy reaches `copy -
// length` bytes past the blocks, and that overhang must be room of the stream's too, or it lands
// past the buffer's end. The blocks, not the copies, are committed.
inline char* reserveCopies(OutStream& stream, std::size_t count, std::size_t length,
                           std::size_t copy) {
    assert(count >= 1 && copy >= length);
    return reserve(stream, (count - 1) * length + copy);
}

// `count` bytes stored at the place that the last reserve returned, at most as many as it
// reserved, are to go out.
inline void commit(OutStream& stream, std::size_t count) {
    stream.used += count;
}

// Copies `count` bytes, at most kMaxShortCopy: a console line or a cue block is some tens of
// bytes, and a copy of a fixed 32 or 64 bytes is a few vector moves where one of `count` bytes
// is a call or a string instruction with a slow start. Two such pieces, the second ending at the
// last byte, cover any count in between; where they overlap the same bytes are written twice.
// Nothing past `count` is read or written.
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

// put's slow part: the buffer is too full for `count` more bytes.
void putPastRoom(OutStream& stream, const char* bytes, std::size_t count);

// Writes `count` bytes, any number of them.
inline void put(OutStream& stream, const char* bytes, std::size_t count) {
    if (count > stream.capacity - stream.used) {
        putPastRoom(stream, bytes, count);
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
