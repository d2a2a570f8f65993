#include "playlist_writer.hpp"

#include <algorithm>
#include <stdexcept>

namespace datesrt::test {

namespace {

// Header and blocks before the PlayList, as a camcorder writes them.
constexpr std::uint32_t kHeaderSize = 40;
constexpr std::uint32_t kAppInfoLength = 14;
constexpr std::uint32_t kPlayListPosition = kHeaderSize + 4 + kAppInfoLength;
constexpr std::uint32_t kFirstPlayItemOffset = 10;
// Bytes of a PlayItem record up to and including its OUT time.
constexpr std::uint32_t kPlayItemFieldsSize = 22;

// Filler for bytes that no check reads, so that a reader that takes a field from the wrong
// offset meets a value that is neither zero nor anything the tests expect.
constexpr std::uint8_t kFiller = 0x5A;

std::uint8_t bcd(unsigned value) {
    return static_cast<std::uint8_t>(((value / 10 % 10) << 4) | (value % 10));
}

void putBytes(Bytes& bytes, std::size_t pos, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        put8(bytes, pos + i, static_cast<std::uint8_t>(text[i]));
    }
}

void fill(Bytes& bytes, std::size_t pos, std::size_t count, std::uint8_t value) {
    for (std::size_t i = 0; i < count; ++i) {
        put8(bytes, pos + i, value);
    }
}

// One PlayItem record at pos; returns where the next one starts (pos + 2 + length).
std::uint32_t putPlayItem(Bytes& bytes, std::uint32_t pos, const ItemDesc& item) {
    if (item.clip.size() != 5) {
        throw std::invalid_argument("a clip name has exactly five bytes: " + item.clip);
    }
    const std::uint32_t extent = std::max<std::uint32_t>(2u + item.length, kPlayItemFieldsSize);
    fill(bytes, pos, extent, 0);
    put16(bytes, pos, item.lengthField.value_or(item.length));
    putBytes(bytes, pos + 2, item.clip);
    putBytes(bytes, pos + 7, "M2TS");
    put16(bytes, pos + 11, 0x0001); // not multi-angle, connection condition 1
    put8(bytes, pos + 13, 0);       // STC id
    put32(bytes, pos + 14, item.inTime);
    put32(bytes, pos + 18, item.outTime);
    return pos + 2 + item.length;
}

void putScene(Bytes& bytes, std::uint32_t pos, const SceneDesc& scene) {
    fill(bytes, pos, kSceneRecordSize, kFiller);
    put8(bytes, pos + 11, bcd(scene.year / 100));
    put8(bytes, pos + 12, bcd(scene.year % 100));
    put8(bytes, pos + 13, bcd(scene.month));
    put8(bytes, pos + 14, bcd(scene.day));
    put8(bytes, pos + 15, bcd(scene.hour));
    put8(bytes, pos + 16, bcd(scene.minute));
    put8(bytes, pos + 17, bcd(scene.second));
}

} // namespace

ItemDesc playItem(std::string clip, std::uint32_t durationMs, std::uint32_t inTime) {
    ItemDesc item;
    item.clip = std::move(clip);
    item.inTime = inTime;
    item.outTime = inTime + durationMs * 45u;
    return item;
}

SceneDesc datedScene(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                     std::uint8_t minute, std::uint8_t second) {
    return SceneDesc{year, month, day, hour, minute, second};
}

SceneDesc undatedScene() {
    return SceneDesc{0, 9, 10, 14, 24, 20};
}

BuiltPlaylist buildPlaylist(const PlaylistDesc& desc) {
    BuiltPlaylist built;
    Bytes& b = built.bytes;
    Layout& at = built.at;

    // Header; the three start addresses are filled in once the blocks are placed.
    putBytes(b, 0, "MPLS0100");
    fill(b, 8, kHeaderSize - 8, 0);

    // AppInfoPlayList: playback type 1 (sequential), the rest zero.
    put32(b, kHeaderSize, kAppInfoLength);
    fill(b, kHeaderSize + 4, kAppInfoLength, 0);
    put8(b, kHeaderSize + 5, 1);

    // PlayList block.
    at.playList = kPlayListPosition;
    put16(b, at.playList + 4, 0);
    put16(b, at.playList + 6, static_cast<std::uint16_t>(desc.items.size()));
    put16(b, at.playList + 8, 0); // no SubPaths
    std::uint32_t pos = at.playList + kFirstPlayItemOffset;
    std::uint32_t playListEnd = pos;
    for (const ItemDesc& item : desc.items) {
        at.playItems.push_back(pos);
        playListEnd = std::max(
            playListEnd, pos + std::max<std::uint32_t>(2u + item.length, kPlayItemFieldsSize));
        pos = putPlayItem(b, pos, item);
    }
    playListEnd = std::max(playListEnd, pos);
    // The PlayList length counts the bytes after its own length field.
    put32(b, at.playList, playListEnd - at.playList - 4);

    // PlayListMark block without marks.
    const std::uint32_t playListMark = playListEnd;
    put32(b, playListMark, 2);
    put16(b, playListMark + 4, 0);

    // ExtensionData with one entry whose data block is the PLEX block.
    at.extensionData = playListMark + 6;
    const std::uint32_t e = at.extensionData;
    const std::uint32_t sceneCount = static_cast<std::uint32_t>(desc.scenes.size());
    const std::uint32_t plexSize = kPlexHeadSize + kSceneRecordSize * sceneCount;
    put32(b, e, 0); // the length, set last
    put32(b, e + 4, kExtensionDataHeadSize);
    fill(b, e + 8, 3, 0);
    put8(b, e + 11, 1);
    put16(b, e + 12, 0x1000);
    put16(b, e + 14, 0x0100);
    put32(b, e + 16, kExtensionDataHeadSize);
    put32(b, e + 20, plexSize);

    // PLEX block: tag, header word, then the scene table at its fixed offsets.
    at.plex = e + kExtensionDataHeadSize;
    const std::uint32_t p = at.plex;
    putBytes(b, p, "PLEX");
    putBytes(b, p + 4, "0100");
    put32(b, p + 8, 324);
    fill(b, p + 12, 314, kFiller);
    put16(b, p + 326, static_cast<std::uint16_t>(kSceneRecordSize * sceneCount + 2));
    put16(b, p + 328, static_cast<std::uint16_t>(sceneCount));
    at.firstScene = p + kPlexHeadSize;
    for (std::uint32_t k = 0; k < sceneCount; ++k) {
        putScene(b, at.firstScene + kSceneRecordSize * k, desc.scenes[k]);
    }
    at.trailing = at.firstScene + kSceneRecordSize * sceneCount;
    b.insert(b.end(), desc.trailing.begin(), desc.trailing.end());

    put32(b, 8, at.playList);
    put32(b, 12, playListMark);
    put32(b, 16, e);

    // Overrides, each one field.
    if (desc.magic) {
        putBytes(b, 0, desc.magic->substr(0, 8));
    }
    if (desc.playListStart) {
        put32(b, 8, *desc.playListStart);
    }
    if (desc.extensionDataStart) {
        put32(b, 16, *desc.extensionDataStart);
    }
    if (desc.playItemCount) {
        put16(b, at.playList + 6, *desc.playItemCount);
    }
    if (desc.extDataBlockStart) {
        put32(b, e + 4, *desc.extDataBlockStart);
    }
    if (desc.extEntryCount) {
        put8(b, e + 11, *desc.extEntryCount);
    }
    if (desc.id1) {
        put16(b, e + 12, *desc.id1);
    }
    if (desc.id2) {
        put16(b, e + 14, *desc.id2);
    }
    if (desc.plexTag) {
        putBytes(b, p, desc.plexTag->substr(0, 4));
    }
    if (desc.plexHeaderWord) {
        put32(b, p + 8, *desc.plexHeaderWord);
    }
    if (desc.sceneBlockSize) {
        put16(b, p + 326, *desc.sceneBlockSize);
    }
    if (desc.sceneCount) {
        put16(b, p + 328, *desc.sceneCount);
    }

    // The ExtensionData ends at the end of the file: its length counts the bytes after the
    // length field up to the (possibly cut) end.
    const std::size_t size = std::min(b.size(), desc.truncateTo.value_or(b.size()));
    if (desc.extLength) {
        put32(b, e, *desc.extLength);
    } else if (size >= e + 4u) {
        put32(b, e, static_cast<std::uint32_t>(size - e - 4));
    }
    b.resize(size);
    return built;
}

void put8(Bytes& bytes, std::size_t pos, std::uint8_t value) {
    if (pos >= bytes.size()) {
        bytes.resize(pos + 1, 0);
    }
    bytes[pos] = value;
}

void put16(Bytes& bytes, std::size_t pos, std::uint16_t value) {
    put8(bytes, pos, static_cast<std::uint8_t>(value >> 8));
    put8(bytes, pos + 1, static_cast<std::uint8_t>(value));
}

void put32(Bytes& bytes, std::size_t pos, std::uint32_t value) {
    put16(bytes, pos, static_cast<std::uint16_t>(value >> 16));
    put16(bytes, pos + 2, static_cast<std::uint16_t>(value));
}

} // namespace datesrt::test
