#include "bytes/byte_reader.hpp"

#include <cstring>

namespace datesrt {

bool bytesEqual(ImageView image, FilePos pos, const char* text, std::uint32_t length) {
    assert(contains(image, pos, length));
    return std::memcmp(image.data + pos, text, length) == 0;
}

void copyBytes(ImageView image, FilePos pos, char* out, std::uint32_t length) {
    assert(contains(image, pos, length));
    std::memcpy(out, image.data + pos, length);
}

} // namespace datesrt
