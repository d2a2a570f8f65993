#include "playlist/playlist_header.hpp"

namespace datesrt {

// The magic's own eight bytes are its extent: a shorter file is simply not a playlist.
bool hasPlaylistMagic(ByteView image) {
    return contains(image, FileHeader::kMagic, FileHeader::kMagicLength) &&
           bytesEqual(image, FileHeader::kMagic, FileHeader::kMagicText, FileHeader::kMagicLength);
}

bool headerInside(ByteView image) {
    return contains(image, 0, FileHeader::kReadExtent);
}

bool locatePlayList(ByteView image, ByteOffset& playList) {
    return readBe32(image, FileHeader::kPlayListStart, playList);
}

bool locateExtensionData(ByteView image, ByteOffset& extensionData) {
    return readBe32(image, FileHeader::kExtensionDataStart, extensionData);
}

bool playItemCountInside(ByteView image, ByteOffset playList) {
    return contains(image, playList + PlayListBlock::kPlayItemCount,
                    PlayListBlock::kPlayItemCountLength);
}

bool readPlayItemCount(ByteView image, ByteOffset playList, std::uint16_t& count) {
    return readBe16(image, playList + PlayListBlock::kPlayItemCount, count);
}

ByteOffset firstPlayItemPosition(ByteOffset playList) {
    return playList + PlayListBlock::kFirstPlayItem;
}

namespace {

// IN and OUT times count a 45 kHz clock: 45 ticks make one millisecond; the remainder is dropped.
// An OUT time below the IN time is not refused: the difference wraps modulo 2^32.
std::uint32_t playItemDurationMs(std::uint32_t inTime, std::uint32_t outTime) {
    constexpr std::uint32_t kPlayItemTicksPerMillisecond = 45;
    return (outTime - inTime) / kPlayItemTicksPerMillisecond;
}

} // namespace

bool readPlayItem(ByteView image, RecordCursor& cursor, PlayItemInfo& info) {
    const ByteOffset record = cursor.position;
    if (!contains(image, record, PlayItem::kReadExtent)) {
        return false;
    }
    std::uint16_t length = 0;
    if (!copyBytes(image, record + PlayItem::kClipName, info.clipName, PlayItem::kClipNameLength) ||
        !readBe32(image, record + PlayItem::kInTime, info.inTime) ||
        !readBe32(image, record + PlayItem::kOutTime, info.outTime) ||
        !readBe16(image, record + PlayItem::kLength, length)) {
        return false;
    }
    info.durationMs = playItemDurationMs(info.inTime, info.outTime);
    // The length counts the bytes after the length field; it is used as it stands, even when it
    // is shorter than the fields just read.
    passRecord(cursor, record + PlayItem::kAfterLengthField + length);
    return true;
}

} // namespace datesrt
