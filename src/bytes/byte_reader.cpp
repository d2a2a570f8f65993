/*
 * Compares or copies bytes of a view only after contains accepts the whole range.
 */
#include "bytes/byte_reader.hpp"

#include <cstring>

namespace datesrt {

bool bytesEqual(ByteView bytes, ByteOffset at, const char* text, std::uint32_t length) {
    // False means out of range or different; the result does not say which.
    return contains(bytes, at, length) && std::memcmp(bytes.data + at, text, length) == 0;
}

bool copyBytes(ByteView bytes, ByteOffset at, char* out, std::uint32_t length) {
    if (!contains(bytes, at, length)) {
        return false;
    }
    // No terminating zero is added.
    std::memcpy(out, bytes.data + at, length);
    return true;
}

} // namespace datesrt
