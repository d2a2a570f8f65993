// The plain records that the driver, the playlist reader and the subtitle writer hand each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bytes/byte_reader.hpp"

namespace datesrt {

// Releases a block from std::malloc. The image comes from malloc rather than new[], so that the
// program needs no operator new from the C++ run-time library.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

// The whole playlist file in one heap block, exactly as many bytes as the size query reported,
// with that size. Owned by the driver and read-only once loaded.
struct PlaylistImage {
    std::unique_ptr<std::uint8_t, FreeDeleter> bytes;
    std::int32_t size = 0;
};

inline ImageView viewOf(const PlaylistImage& image) {
    return ImageView{image.bytes.get(), static_cast<std::uint32_t>(image.size)};
}

// A clip name is five bytes, "00001" on a camcorder's card, naming "00001.m2ts".
inline constexpr std::size_t kClipNameLength = 5;

// One PlayItem as read from its record.
struct PlayItemInfo {
    char clipName[kClipNameLength] = {}; // exactly five bytes, not terminated
    std::uint32_t inTime = 0;            // 45 kHz ticks
    std::uint32_t outTime = 0;           // 45 kHz ticks
    std::uint32_t durationMs = 0;
};

// The PLEX block's scene table: its count, declared size and where its first record starts.
struct SceneTable {
    std::uint16_t sceneCount = 0;
    std::uint16_t declaredSize = 0;
    FilePos firstScenePosition = 0;
};

// A read-only view of one 66-byte scene record inside the image.
struct SceneRecord {
    ImageView image;
    FilePos position = 0;
};

// A place among the records of one table (the scene records, the marks, the PlayItem records):
// the index of the next record and where it starts. It starts at the table's first record and
// only moves forward, one record at a time. The writer's scene cursor runs on from one PlayItem
// to the next.
struct RecordCursor {
    std::uint16_t index = 0;
    FilePos position = 0;
};
// The writer's place in the scene table.
using SceneCursor = RecordCursor;

// The PlayListMark block's marks: how many there are and where the first one starts. Marks
// are 14 bytes each, one after another.
struct MarkTable {
    std::uint16_t markCount = 0;
    FilePos firstMarkPosition = 0;
};

// An entry mark as read: the PlayItem it stands in and its time on that PlayItem's clock.
struct EntryMark {
    std::uint16_t playItem = 0;
    std::uint32_t timeStamp = 0; // 45 kHz ticks
};

// The wall-clock date and time that the cues show, decoded from a scene's BCD bytes.
struct RecordingClock {
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};

} // namespace datesrt
