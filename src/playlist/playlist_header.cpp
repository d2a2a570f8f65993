#include "playlist/playlist_header.hpp"

#include "playlist/image_reader.hpp"

namespace datesrt {

bool hasPlaylistMagic(ImageView image) {
    return contains(image, FileHeader::kMagic, FileHeader::kMagicLength) &&
           bytesEqual(image, FileHeader::kMagic, "MPLS0100", FileHeader::kMagicLength);
}

bool headerInside(ImageView image) {
    return contains(image, 0, FileHeader::kReadExtent);
}

FilePos locatePlayList(ImageView image) {
    return readBe32(image, FileHeader::kPlayListStart);
}

FilePos locateExtensionData(ImageView image) {
    return readBe32(image, FileHeader::kExtensionDataStart);
}

bool playItemCountInside(ImageView image, FilePos playList) {
    return contains(image, playList + PlayListBlock::kPlayItemCount, 2);
}

std::uint16_t readPlayItemCount(ImageView image, FilePos playList) {
    return readBe16(image, playList + PlayListBlock::kPlayItemCount);
}

FilePos firstPlayItemPosition(FilePos playList) {
    return playList + PlayListBlock::kFirstPlayItem;
}

PlayItemRead readPlayItem(ImageView image, FilePos record) {
    PlayItemRead read;
    copyBytes(image, record + PlayItem::kClipName, read.info.clipName, PlayItem::kClipNameLength);
    read.info.inTime = readBe32(image, record + PlayItem::kInTime);
    read.info.outTime = readBe32(image, record + PlayItem::kOutTime);
    read.info.durationMs = playItemDurationMs(read.info.inTime, read.info.outTime);
    // The length counts the bytes after the length field; it is used as it stands, even when it
    // is shorter than the fields just read.
    read.nextPosition = record + 2 + readBe16(image, record + PlayItem::kLength);
    return read;
}

bool isSafeClipName(const char (&clipName)[5]) {
    for (char c : clipName) {
        if (c == '\0' || c == '/' || c == '\\' || c == ':') {
            return false;
        }
    }
    return true;
}

bool playItemRecordsSound(ImageView image, FilePos first, std::uint16_t count) {
    FilePos record = first;
    for (std::uint16_t index = 0; index < count; ++index) {
        if (!contains(image, record, PlayItem::kReadExtent)) {
            return false;
        }
        const PlayItemRead read = readPlayItem(image, record);
        if (!isSafeClipName(read.info.clipName)) {
            return false;
        }
        record = read.nextPosition;
    }
    return true;
}

// 45 ticks of the 45 kHz clock make one millisecond; the remainder is dropped.
std::uint32_t ticksToMilliseconds(std::uint32_t ticks) {
    return ticks / 45;
}

// An OUT time below the IN time is not refused: the difference wraps modulo 2^32.
std::uint32_t playItemDurationMs(std::uint32_t inTime, std::uint32_t outTime) {
    return ticksToMilliseconds(outTime - inTime);
}

} // namespace datesrt
