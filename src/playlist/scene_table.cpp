#include "playlist/scene_table.hpp"

namespace datesrt {

bool extensionDataInside(ImageView image, FilePos extensionData) {
    return contains(image, extensionData, ExtensionData::kReadExtent);
}

bool checkExtensionData(ImageView image, FilePos ext) {
    assert(extensionDataInside(image, ext));
    // The length counts the bytes after the length field itself, so the ExtensionData ends
    // exactly at the end of the file when E + 4 + length is the file's size.
    const std::uint32_t end =
        ext + ExtensionData::kAfterLengthField + readBe32(image, ext + ExtensionData::kLength);
    return end == image.size &&
           readU8(image, ext + ExtensionData::kEntryCount) == ExtensionData::kExpectedEntryCount &&
           readBe16(image, ext + ExtensionData::kId1) == ExtensionData::kExpectedId1 &&
           readBe16(image, ext + ExtensionData::kId2) == ExtensionData::kExpectedId2;
}

// Only the data block start address locates the PLEX block; the entry's own start address is
// not consulted.
FilePos locatePlexBlock(ImageView image, FilePos extensionData) {
    assert(extensionDataInside(image, extensionData));
    return extensionData + readBe32(image, extensionData + ExtensionData::kDataBlockStart);
}

bool plexHeadInside(ImageView image, FilePos plex) {
    return contains(image, plex, PlexBlock::kHeadLength);
}

bool checkPlexHeader(ImageView image, FilePos plex) {
    assert(plexHeadInside(image, plex));
    return bytesEqual(image, plex + PlexBlock::kTag, PlexBlock::kTagText, PlexBlock::kTagLength) &&
           readBe32(image, plex + PlexBlock::kMarkExtStart) == PlexBlock::kExpectedMarkExtStart;
}

SceneTable readSceneTable(ImageView image, FilePos plex) {
    assert(plexHeadInside(image, plex));
    SceneTable table;
    table.declaredSize = readBe16(image, plex + PlexBlock::kSceneBlockSize);
    table.sceneCount = readBe16(image, plex + PlexBlock::kSceneCount);
    table.firstScenePosition = plex + PlexBlock::kFirstScene;
    return table;
}

// The declared size counts the 2-byte scene count and the records. It is formed in 32 bits, so
// a count above 992 (66 * 993 + 2 = 65540) can never match a 16-bit size.
bool sceneTableSizeMatches(const SceneTable& table) {
    return SceneRecordLayout::kLength * std::uint32_t{table.sceneCount} +
               PlexBlock::kSceneCountLength ==
           table.declaredSize;
}

bool sceneRecordsInside(ImageView image, const SceneTable& table) {
    return contains(image, table.firstScenePosition,
                    SceneRecordLayout::kLength * std::uint32_t{table.sceneCount});
}

namespace {

// An undated scene record has the year bytes 00 00, whatever else it holds.
bool isDatedScene(ImageView image, FilePos record) {
    return readBe16(image, record + SceneRecordLayout::kYear) != 0;
}

} // namespace

std::uint16_t countDatedScenes(ImageView image, const SceneTable& table) {
    std::uint16_t dated = 0;
    RecordCursor cursor{0, table.firstScenePosition};
    for (FilePos scene = 0; nextDatedScene(image, table, cursor, scene);) {
        ++dated;
    }
    return dated;
}

bool nextDatedScene(ImageView image, const SceneTable& table, RecordCursor& cursor,
                    FilePos& scene) {
    assert(sceneRecordsInside(image, table));
    return nextRecordWhere(image, cursor, table.sceneCount, SceneRecordLayout::kLength,
                           isDatedScene, scene);
}

RecordingClock sceneClock(ImageView image, FilePos scene) {
    const auto bcdAt = [image, scene](FilePos offset) {
        return decodeBcd(readU8(image, scene + offset));
    };
    RecordingClock clock;
    clock.year = decodeBcdPair(readU8(image, scene + SceneRecordLayout::kYear),
                               readU8(image, scene + SceneRecordLayout::kYear + 1));
    clock.month = bcdAt(SceneRecordLayout::kMonth);
    clock.day = bcdAt(SceneRecordLayout::kDay);
    clock.hour = bcdAt(SceneRecordLayout::kHour);
    clock.minute = bcdAt(SceneRecordLayout::kMinute);
    clock.second = bcdAt(SceneRecordLayout::kSecond);
    return clock;
}

} // namespace datesrt
