// The reference build's stream: the same interface as src/subtitle/out_stream.hpp, but every
// file keeps the default buffering that the C library gives it, as a straightforward writer
// would have it. Only the console still fills the stream's own buffer through put().
#include "subtitle/out_stream.hpp"

namespace datesrt {

OutStream::~OutStream() {
    closeOutStream(*this);
}

bool openOutStream(OutStream& stream, const char* name, char* buffer, std::size_t capacity) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) {
        return false;
    }
    attachOutStream(stream, file, buffer, capacity);
    stream.ownsFile = true;
    return true;
}

void attachOutStream(OutStream& stream, std::FILE* file, char* buffer, std::size_t capacity) {
    stream.file = file;
    stream.ownsFile = false;
    stream.buffer = buffer;
    stream.capacity = capacity;
    stream.used = 0;
    stream.failed = false;
}

void flushOutStream(OutStream& stream) {
    if (stream.file == nullptr) {
        return;
    }
    if (stream.used != 0 &&
        std::fwrite(stream.buffer, 1, stream.used, stream.file) != stream.used) {
        stream.failed = true;
    }
    stream.used = 0;
    if (std::fflush(stream.file) != 0) {
        stream.failed = true;
    }
}

void writeThrough(OutStream& stream, const char* bytes, std::size_t count) {
    flushOutStream(stream);
    if (std::fwrite(bytes, 1, count, stream.file) != count) {
        stream.failed = true;
    }
}

bool closeOutStream(OutStream& stream) {
    if (stream.file == nullptr) {
        return !stream.failed;
    }
    flushOutStream(stream);
    if (std::ferror(stream.file) != 0) {
        stream.failed = true;
    }
    if (stream.ownsFile && std::fclose(stream.file) != 0) {
        stream.failed = true;
    }
    stream.file = nullptr;
    return !stream.failed;
}

} // namespace datesrt
