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
    // The stream's own buffer does the buffering; stdio's would only copy every byte again.
    std::setvbuf(file, nullptr, _IONBF, 0);
    stream.file = file;
    stream.ownsFile = false;
    stream.buffer = buffer;
    stream.capacity = capacity < kFirstCapacity ? capacity : kFirstCapacity;
    stream.bufferSize = capacity;
    stream.used = 0;
    stream.written = 0;
    stream.failed = false;
}

namespace {

// One fwrite of the bytes; a short one marks the stream failed.
void writeBytes(OutStream& stream, const char* bytes, std::size_t count) {
    if (count != 0 && std::fwrite(bytes, 1, count, stream.file) != count) {
        stream.failed = true;
    }
    stream.written += count;
    const std::uint64_t eighth = stream.written / 8;
    if (eighth > stream.capacity) {
        stream.capacity =
            eighth < stream.bufferSize ? static_cast<std::size_t>(eighth) : stream.bufferSize;
    }
}

} // namespace

void flushOutStream(OutStream& stream) {
    if (stream.file == nullptr) {
        return;
    }
    writeBytes(stream, stream.buffer, stream.used);
    stream.used = 0;
}

void makeRoom(OutStream& stream, std::size_t count) {
    assert(count <= stream.capacity);
    (void)count;
    flushOutStream(stream);
}

void putPastRoom(OutStream& stream, const char* bytes, std::size_t count) {
    if (count > stream.capacity) {
        // More than the buffer takes: written as it is, after what the buffer holds.
        flushOutStream(stream);
        writeBytes(stream, bytes, count);
        return;
    }
    std::memcpy(reserve(stream, count), bytes, count);
    commit(stream, count);
}

bool closeOutStream(OutStream& stream) {
    if (stream.file == nullptr) {
        return !stream.failed;
    }
    flushOutStream(stream);
    if (stream.ownsFile && std::fclose(stream.file) != 0) {
        stream.failed = true;
    }
    stream.file = nullptr;
    return !stream.failed;
}

} // namespace datesrt
