// A small buffered output stream over a C stdio file: the program fills a large block buffer of
// its own and hands it on in large writes, with stdio's own buffering switched off. Files are
// binary on every platform; line ends are written as CR LF by the formatters (text_format.hpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace datesrt {

struct OutStream {
    std::FILE* file = nullptr;
    bool ownsFile = false; // standard output is borrowed, never closed
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
    bool failed = false; // a write or the close went wrong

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

inline void put(OutStream& stream, const char* bytes, std::size_t count) {
    if (count <= stream.capacity - stream.used) {
        std::memcpy(stream.buffer + stream.used, bytes, count);
        stream.used += count;
        return;
    }
    writeThrough(stream, bytes, count);
}

// put() for a line of at most N bytes whose source holds N readable bytes. Copying a fixed N
// bytes takes the compiler a few vector moves where a copy of `count` bytes would call memcpy;
// the bytes past `count` land in the free part of the buffer and are written over next time.
template <std::size_t N>
inline void putLine(OutStream& stream, const char* bytes, std::size_t count) {
    if (stream.capacity - stream.used >= N) {
        std::memcpy(stream.buffer + stream.used, bytes, N);
        stream.used += count;
        return;
    }
    writeThrough(stream, bytes, count);
}

} // namespace datesrt
