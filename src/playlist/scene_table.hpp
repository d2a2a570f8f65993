// The ExtensionData, its PLEX maker block and the scene table inside it.
#pragma once

#include <cstdint>

#include "bytes/byte_reader.hpp"
#include "datesrt/records.hpp"
#include "playlist/record_cursor.hpp"

namespace datesrt {

// The PLEX block's scene table: its count, declared size and where its first record starts.
struct SceneTable {
    std::uint16_t sceneCount = 0;
    std::uint16_t declaredSize = 0;
    ByteOffset firstScenePosition = 0;
};

// ExtensionData, at the header's ExtensionData start address (E).
namespace ExtensionData {
inline constexpr ByteOffset kLength = 0;           // u32, counts the bytes after this field
inline constexpr ByteOffset kAfterLengthField = 4; // where the counted bytes begin
inline constexpr ByteOffset kDataBlockStart = 4;   // u32, counted from E; locates the PLEX block
// 8: 3 reserved bytes
inline constexpr ByteOffset kEntryCount = 11; // u8, must be 1
inline constexpr ByteOffset kId1 = 12;        // u16, must be 0x1000
inline constexpr ByteOffset kId2 = 14;        // u16, must be 0x0100
// 16: the entry's own start address and 20: its length, not read
inline constexpr std::uint32_t kReadExtent = 16;
inline constexpr std::uint8_t kExpectedEntryCount = 1;
inline constexpr std::uint16_t kExpectedId1 = 0x1000;
inline constexpr std::uint16_t kExpectedId2 = 0x0100;
} // namespace ExtensionData

// PLEX block, at E + data block start address (P).
namespace PlexBlock {
inline constexpr ByteOffset kTag = 0; // "PLEX"
inline constexpr char kTagText[] = "PLEX";
inline constexpr std::uint32_t kTagLength = 4;
// 4: 4 bytes, not read
// u32, where the PlayListMarkExt block starts, counted from P. The scene table lies in that
// block; it must start at 324, right after the parts of the head that are not read.
inline constexpr ByteOffset kMarkExtStart = 8;
// 12: 312 bytes (further start addresses, the playlist's own meta data), not read
// 324: the high half of the PlayListMarkExt block's u32 length, not read
// u16, the low half of that length: it counts the scene count and the records that follow
inline constexpr ByteOffset kSceneBlockSize = 326;
inline constexpr ByteOffset kSceneCount = 328; // u16
inline constexpr ByteOffset kFirstScene = 330;
inline constexpr std::uint32_t kHeadLength = 330;
inline constexpr std::uint32_t kSceneCountLength = 2; // counted in the scene block size
inline constexpr std::uint32_t kExpectedMarkExtStart = 324;
} // namespace PlexBlock

// One scene record: 66 bytes, the recording start date-time in BCD at 11..17.
namespace SceneRecordLayout {
// 0: 11 bytes, not read
inline constexpr ByteOffset kYear = 11; // 2 bytes, four BCD digits; 00 00 marks an undated scene
inline constexpr ByteOffset kMonth = 13;
inline constexpr ByteOffset kDay = 14;
inline constexpr ByteOffset kHour = 15;
inline constexpr ByteOffset kMinute = 16;
inline constexpr ByteOffset kSecond = 17;
// 18: 48 bytes, not read
inline constexpr std::uint32_t kLength = 66;
} // namespace SceneRecordLayout

// Whether the ExtensionData's head (bytes E..E+15, all that is read of it) is inside the image.
bool extensionDataInside(ByteView image, ByteOffset extensionData);
// The four ExtensionData tests: it ends exactly at the end of the file, has one entry, and that
// entry carries the IDs 0x1000 / 0x0100. False too when the head is not inside.
bool checkExtensionData(ByteView image, ByteOffset extensionData);

// Where the PLEX block starts; false when the ExtensionData's head is not inside.
[[nodiscard]] bool locatePlexBlock(ByteView image, ByteOffset extensionData, ByteOffset& plex);
// Whether the PLEX head (330 bytes, up to the first scene record) is inside the image.
bool plexHeadInside(ByteView image, ByteOffset plex);
// The PLEX head carries the tag, and its PlayListMarkExt block starts at 324. False too when the
// head is not inside.
bool checkPlexHeader(ByteView image, ByteOffset plex);

// The scene table's size, count and first record; false when the PLEX head is not inside.
[[nodiscard]] bool readSceneTable(ByteView image, ByteOffset plex, SceneTable& table);
bool sceneTableSizeMatches(const SceneTable& table);
// Whether all `sceneCount` records lie inside the image.
bool sceneRecordsInside(ByteView image, const SceneTable& table);

std::uint16_t countDatedScenes(ByteView image, const SceneTable& table);

// The next dated record at or after the cursor, moving the cursor past it, and where it starts.
// False when the table ends first (the cursor then stays at the end).
bool nextDatedScene(ByteView image, const SceneTable& table, RecordCursor& cursor,
                    ByteOffset& scene);

// The recording date-time of the scene record at `scene`, its BCD bytes decoded as they stand;
// false when the record is not inside.
[[nodiscard]] bool sceneClock(ByteView image, ByteOffset scene, RecordingClock& clock);

} // namespace datesrt
