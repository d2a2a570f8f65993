#include "playlist/scene_table.hpp"

#include <cassert>

namespace datesrt {

bool extensionDataInside(ByteView image, ByteOffset extensionData) {
    return contains(image, extensionData, ExtensionData::kReadExtent);
}

bool checkExtensionData(ByteView image, ByteOffset ext) {
    std::uint32_t length = 0;
    std::uint8_t entries = 0;
    std::uint16_t id1 = 0;
    std::uint16_t id2 = 0;
    if (!readBe32(image, ext + ExtensionData::kLength, length) ||
        !readU8(image, ext + ExtensionData::kEntryCount, entries) ||
        !readBe16(image, ext + ExtensionData::kId1, id1) ||
        !readBe16(image, ext + ExtensionData::kId2, id2)) {
        return false;
    }
    // The length counts the bytes after the length field itself, so the ExtensionData ends
    // exactly at the end of the file when E + 4 + length is the file's size.
    const std::uint32_t end = ext + ExtensionData::kAfterLengthField + length;
    return end == image.size && entries == ExtensionData::kExpectedEntryCount &&
           id1 == ExtensionData::kExpectedId1 && id2 == ExtensionData::kExpectedId2;
}

// Only the data block start address locates the PLEX block; the entry's own start address is
// not consulted.
bool locatePlexBlock(ByteView image, ByteOffset extensionData, ByteOffset& plex) {
    std::uint32_t start = 0;
    if (!readBe32(image, extensionData + ExtensionData::kDataBlockStart, start)) {
        return false;
    }
    plex = extensionData + start;
    return true;
}

bool plexHeadInside(ByteView image, ByteOffset plex) {
    return contains(image, plex, PlexBlock::kHeadLength);
}

bool checkPlexHeader(ByteView image, ByteOffset plex) {
    std::uint32_t markExtStart = 0;
    return bytesEqual(image, plex + PlexBlock::kTag, PlexBlock::kTagText, PlexBlock::kTagLength) &&
           readBe32(image, plex + PlexBlock::kMarkExtStart, markExtStart) &&
           markExtStart == PlexBlock::kExpectedMarkExtStart;
}

bool readSceneTable(ByteView image, ByteOffset plex, SceneTable& table) {
    table.firstScenePosition = plex + PlexBlock::kFirstScene;
    return readBe16(image, plex + PlexBlock::kSceneBlockSize, table.declaredSize) &&
           readBe16(image, plex + PlexBlock::kSceneCount, table.sceneCount);
}

// The declared size counts the 2-byte scene count and the records. It is formed in 32 bits, so
// a count above 992 (66 * 993 + 2 = 65540) can never match a 16-bit size.
bool sceneTableSizeMatches(const SceneTable& table) {
    return SceneRecordLayout::kLength * std::uint32_t{table.sceneCount} +
               PlexBlock::kSceneCountLength ==
           table.declaredSize;
}

bool sceneRecordsInside(ByteView image, const SceneTable& table) {
    return contains(image, table.firstScenePosition,
                    SceneRecordLayout::kLength * std::uint32_t{table.sceneCount});
}

namespace {

// An undated scene record has the year bytes 00 00, whatever else it holds. The records were
// found inside at the table's step; one that is not, all the same, is no dated scene.
bool isDatedScene(ByteView image, ByteOffset record) {
    std::uint16_t year = 0;
    return readBe16(image, record + SceneRecordLayout::kYear, year) && year != 0;
}

} // namespace

std::uint16_t countDatedScenes(ByteView image, const SceneTable& table) {
    std::uint16_t dated = 0;
    RecordCursor cursor{0, table.firstScenePosition};
    for (ByteOffset scene = 0; nextDatedScene(image, table, cursor, scene);) {
        ++dated;
    }
    return dated;
}

bool nextDatedScene(ByteView image, const SceneTable& table, RecordCursor& cursor,
                    ByteOffset& scene) {
    assert(sceneRecordsInside(image, table));
    return nextRecordWhere(image, cursor, table.sceneCount, SceneRecordLayout::kLength,
                           isDatedScene, scene);
}

bool sceneClock(ByteView image, ByteOffset scene, RecordingClock& clock) {
    using namespace SceneRecordLayout;
    std::uint8_t bcd[kSecond + 1 - kYear] = {};
    for (ByteOffset offset = kYear; offset <= kSecond; ++offset) {
        if (!readU8(image, scene + offset, bcd[offset - kYear])) {
            return false;
        }
    }
    const auto digitsAt = [&bcd](ByteOffset offset) { return decodeBcd(bcd[offset - kYear]); };
    clock.year = decodeBcdPair(bcd[0], bcd[1]);
    clock.month = digitsAt(kMonth);
    clock.day = digitsAt(kDay);
    clock.hour = digitsAt(kHour);
    clock.minute = digitsAt(kMinute);
    clock.second = digitsAt(kSecond);
    return true;
}

} // namespace datesrt
