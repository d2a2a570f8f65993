// The growable arrays of the run's lists (the clips and their names, the walk's folders still to
// read, the files written): a block from malloc that grows by doubling, from 4 KiB, as items are
// added at its end.
#pragma once

#include <cstddef>

namespace datesrt {

// Room for `extra` more items of `size` bytes after the `used` ones in `block`, which holds
// `capacity` of them; false, with the block as it was, when out of memory.
bool makeRoomIn(void*& block, std::size_t& capacity, std::size_t used, std::size_t extra,
                std::size_t size);

template <typename Item>
bool makeRoom(Item*& items, std::size_t& capacity, std::size_t used, std::size_t extra) {
    void* block = items;
    const bool room = makeRoomIn(block, capacity, used, extra, sizeof(Item));
    items = static_cast<Item*>(block);
    return room;
}

} // namespace datesrt
