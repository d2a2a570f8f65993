/*
 * Enlarges a block in place or moves it, keeping its items.
 */
#include "files/room.hpp"

#include <cstdlib>

namespace datesrt {

bool makeRoomIn(void*& block, std::size_t& capacity, std::size_t used, std::size_t extra,
                std::size_t size) {
    if (used + extra <= capacity) {
        return true;
    }
    // Never 0, which doubling could not raise: 24-byte items start at 4096 / 24 + 1 = 171.
    std::size_t grown = capacity == 0 ? 4096 / size + 1 : capacity;
    while (grown < used + extra) {
        grown *= 2;
    }
    void* moved = std::realloc(block, grown * size);
    if (moved == nullptr) {
        return false;
    }
    block = moved;
    capacity = grown;
    return true;
}

} // namespace datesrt
