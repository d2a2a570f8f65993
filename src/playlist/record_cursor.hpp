// Stepping through a table's records with a RecordCursor: the one way the reader walks the scene
// records, the marks and the PlayItem records.
#pragma once

#include <cstdint>

#include "bytes/byte_reader.hpp"

namespace datesrt {

// A place among the records of one table (the scene records, the marks, the PlayItem records):
// the index of the next record and where it starts. It starts at the table's first record and
// only moves forward, one record at a time.
struct RecordCursor {
    std::uint16_t index = 0;
    ByteOffset position = 0;
};

// Moves the cursor past the record at it, to the next one at `next`; gives where the record it
// passed starts.
inline ByteOffset passRecord(RecordCursor& cursor, ByteOffset next) {
    const ByteOffset record = cursor.position;
    ++cursor.index;
    cursor.position = next;
    return record;
}

// The next of a table's `count` records of `length` bytes each, at or after the cursor, for
// which `wanted` holds, moving the cursor past it. False when the table ends first (the cursor
// then stays at its end). The caller has checked that all `count` records are inside the image.
inline bool nextRecordWhere(ByteView image, RecordCursor& cursor, std::uint16_t count,
                            std::uint32_t length, bool (*wanted)(ByteView, ByteOffset),
                            ByteOffset& found) {
    while (cursor.index < count) {
        const ByteOffset record = passRecord(cursor, cursor.position + length);
        if (wanted(image, record)) {
            found = record;
            return true;
        }
    }
    return false;
}

} // namespace datesrt
