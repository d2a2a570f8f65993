#include "playlist/playlist_header.hpp"

namespace datesrt {

// The magic's own eight bytes are its extent: a shorter file is simply not a playlist.
bool hasPlaylistMagic(ImageView image) {
    return contains(image, FileHeader::kMagic, FileHeader::kMagicLength) &&
           bytesEqual(image, FileHeader::kMagic, FileHeader::kMagicText, FileHeader::kMagicLength);
}

bool headerInside(ImageView image) {
    return contains(image, 0, FileHeader::kReadExtent);
}

FilePos locatePlayList(ImageView image) {
    assert(headerInside(image));
    return readBe32(image, FileHeader::kPlayListStart);
}

FilePos locateExtensionData(ImageView image) {
    assert(headerInside(image));
    return readBe32(image, FileHeader::kExtensionDataStart);
}

bool playItemCountInside(ImageView image, FilePos playList) {
    return contains(image, playList + PlayListBlock::kPlayItemCount,
                    PlayListBlock::kPlayItemCountLength);
}

std::uint16_t readPlayItemCount(ImageView image, FilePos playList) {
    assert(playItemCountInside(image, playList));
    return readBe16(image, playList + PlayListBlock::kPlayItemCount);
}

FilePos firstPlayItemPosition(FilePos playList) {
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

bool readPlayItem(ImageView image, RecordCursor& cursor, PlayItemInfo& info) {
    const FilePos record = cursor.position;
    if (!contains(image, record, PlayItem::kReadExtent)) {
        return false;
    }
    copyBytes(image, record + PlayItem::kClipName, info.clipName, PlayItem::kClipNameLength);
    info.inTime = readBe32(image, record + PlayItem::kInTime);
    info.outTime = readBe32(image, record + PlayItem::kOutTime);
    info.durationMs = playItemDurationMs(info.inTime, info.outTime);
    // The length counts the bytes after the length field; it is used as it stands, even when it
    // is shorter than the fields just read.
    passRecord(cursor,
               record + PlayItem::kAfterLengthField + readBe16(image, record + PlayItem::kLength));
    return true;
}

} // namespace datesrt
