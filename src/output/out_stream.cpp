#include "output/out_stream.hpp"

#include "output/out_file.hpp"

namespace datesrt {

OutStream::~OutStream() {
    closeOutStream(*this);
}

bool openOutStream(OutStream& stream, const char* name, char* buffer, std::size_t capacity) {
    std::FILE* file = openOutFile(name);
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
    if (stream.written >= kWholeBufferAfter) {
        stream.capacity = stream.bufferSize;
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

namespace {

// The whole pages that the buffer holds go out, and the rest, less than a page, moves to its
// start: so every write of a file but its last ends at a page boundary of the file, and no page
// of the file is written twice.
//
// Once the whole buffer is taken and it has room past a large write, each write ends at the
// file's next multiple of kLargeWrite: the first one catches up from where the smaller writes
// left the file, every later one is kLargeWrite bytes at an aligned offset.
std::size_t bytesToWrite(const OutStream& stream) {
    if (stream.capacity >= kLargeWrite + kLargeWriteRoom) {
        const std::size_t toBoundary = kLargeWrite - stream.written % kLargeWrite;
        if (stream.used >= toBoundary) {
            return toBoundary;
        }
    }
    return stream.used - stream.used % kPageSize;
}

} // namespace

void makeRoom(OutStream& stream, std::size_t count) {
    assert(count <= stream.capacity);
    const std::size_t out = bytesToWrite(stream);
    writeBytes(stream, stream.buffer, out);
    stream.used -= out;
    std::memmove(stream.buffer, stream.buffer + out, stream.used);
    if (count > stream.capacity - stream.used) {
        // A buffer of little more than a page or less (the console's) goes out whole.
        flushOutStream(stream);
    }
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
