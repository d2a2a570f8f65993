#include "playlist_writer.hpp"

#include <algorithm>
#include <stdexcept>

namespace datesrt::test {

namespace {

// The writer keeps its own table of the file's offsets rather than the program's, so that a
// wrong offset in the program cannot hide behind the same mistake here.

namespace Header {
constexpr std::uint32_t kPlayListStart = 8;
constexpr std::uint32_t kPlayListMarkStart = 12;
constexpr std::uint32_t kExtensionDataStart = 16;
constexpr std::uint32_t kSize = 40; // the magic, three addresses, 20 reserved bytes
} // namespace Header

// AppInfoPlayList, right after the header.
namespace AppInfo {
constexpr std::uint32_t kLengthValue = 14; // bytes after the u32 length
constexpr std::uint32_t kPlaybackType = 5; // 1: sequential playback
constexpr std::uint32_t kSize = 4 + kLengthValue;
} // namespace AppInfo

namespace PlayList {
constexpr std::uint32_t kPlayItemCount = 6;
constexpr std::uint32_t kSubPathCount = 8;
constexpr std::uint32_t kFirstPlayItem = 10;
} // namespace PlayList

namespace Item {
constexpr std::uint32_t kClipName = 2;
constexpr std::uint32_t kCodecId = 7;
constexpr std::uint32_t kConnection = 11; // u16: 11 reserved bits, multi-angle, condition
constexpr std::uint32_t kStcId = 13;
constexpr std::uint32_t kInTime = 14;
constexpr std::uint32_t kOutTime = 18;
constexpr std::uint32_t kUoMask = 22; // 8 bytes, all zero by default: the user may do anything
// 30: random access flag, 31: still mode (0, none), 32: u16 still time, all zero
constexpr std::uint32_t kStnTable = 34;
} // namespace Item

// STN table of a PlayItem: the streams a player may select.
namespace Stn {
constexpr std::uint32_t kVideoCount = 4;
constexpr std::uint32_t kAudioCount = 5;
constexpr std::uint32_t kPgCount = 6;
// 7..10: IG, secondary audio, secondary video, PiP PG counts; 11: 5 reserved
constexpr std::uint32_t kFirstStream = 16;
// A stream: its entry (u8 length 9, type, u16 PID, reserved) and attributes (u8 length 5,
// coding type, format and rate in one byte, language or reserved).
constexpr std::uint32_t kEntryLength = 9;
constexpr std::uint32_t kEntryType = 1; // the stream is in this PlayItem's clip
constexpr std::uint32_t kEntryPid = 2;
constexpr std::uint32_t kAttributes = 1 + kEntryLength;
constexpr std::uint32_t kAttributesLength = 5;
constexpr std::uint32_t kCodingType = 1;
constexpr std::uint32_t kFormatAndRate = 2;
constexpr std::uint32_t kLanguage = 3;
constexpr std::uint32_t kPgLanguage = 2; // a PG stream has no format byte
constexpr std::uint32_t kStreamSize = kAttributes + 1 + kAttributesLength;
// The table: its head, then video and audio, and PG when there is one.
constexpr std::uint32_t kSize = kFirstStream + 2 * kStreamSize;
constexpr std::uint32_t kSizeWithPg = kFirstStream + 3 * kStreamSize;
} // namespace Stn

static_assert(Item::kStnTable + Stn::kSize == 2 + kPlayItemLength);
static_assert(Item::kStnTable + Stn::kSizeWithPg == 2 + kPlayItemLengthWithPg);

constexpr std::uint8_t kCodingH264 = 0x1B;
constexpr std::uint8_t kVideo1080i2997 = 0x44; // format 4 (1080i), rate 4 (29.97)
constexpr std::uint16_t kAudioPid = 0x1100;
constexpr std::uint8_t kAudioStereo48k = 0x31; // presentation 3 (stereo), 1 (48 kHz)
constexpr std::uint16_t kPgPid = 0x1200;
constexpr std::uint8_t kCodingPg = 0x90;

// PlayListMark: u32 length, u16 count, 14-byte marks.
namespace Mark {
constexpr std::uint32_t kCount = 4;
constexpr std::uint32_t kFirst = 6;
constexpr std::uint32_t kType = 1; // 1: entry mark
constexpr std::uint32_t kPlayItemId = 2;
constexpr std::uint32_t kTimeStamp = 4;
constexpr std::uint32_t kEntryPid = 8;
constexpr std::uint32_t kDuration = 10; // u32, 0: a mark of no length
constexpr std::uint32_t kSize = 14;
} // namespace Mark

namespace Plex {
constexpr std::uint32_t kVersion = 4;
constexpr std::uint32_t kMarkExtStart = 8;
constexpr std::uint32_t kPrivateDataStart = 12;
// 16: 24 reserved bytes
constexpr std::uint32_t kPlaylistMeta = 40;
constexpr std::uint32_t kMarkExt = 324;
constexpr std::uint32_t kSceneBlockSize = 326; // the low half of the u32 PlayListMarkExt length
constexpr std::uint32_t kSceneCount = 328;
} // namespace Plex

// The playlist meta block: the camera and the date of the playlist as a whole.
namespace Meta {
constexpr std::uint32_t kMakerId = 4;
constexpr std::uint32_t kModelCode = 6;
// 8: 4 reserved bytes
constexpr std::uint32_t kThumbnailIndex = 12;
constexpr std::uint32_t kTimeZone = 14;
constexpr std::uint32_t kDateTime = 15; // 7 BCD bytes
constexpr std::uint32_t kCharset = 22;
// 23: name length, 24: the name, up to 255 bytes, then 5 reserved; no name here
constexpr std::uint32_t kSize = Plex::kMarkExt - Plex::kPlaylistMeta;
} // namespace Meta

// One scene record of the PlayListMarkExt.
namespace Scene {
constexpr std::uint32_t kMakerId = 0;
constexpr std::uint32_t kModelCode = 2;
// 4: 3 reserved bytes, 7: flags, 0
constexpr std::uint32_t kThumbnailIndex = 8;
constexpr std::uint32_t kTimeZone = 10;
constexpr std::uint32_t kDateTime = kSceneDateOffset; // 7 BCD bytes
constexpr std::uint32_t kCharset = 18;
// 19: name length, 20: 24 bytes of name, 44: 16 bytes of maker information; none here
constexpr std::uint32_t kTimecode = 60;
// 64: 2 reserved bytes
} // namespace Scene

constexpr std::uint8_t kCharsetUtf8 = 0x01;
constexpr std::uint32_t kNoTimecode = 0xFFFFFFFF;
constexpr std::uint16_t kExtensionId1 = 0x1000;
constexpr std::uint16_t kExtensionId2 = 0x0100;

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

void putDateTime(Bytes& bytes, std::size_t pos, const SceneDesc& scene) {
    put8(bytes, pos, bcd(scene.year / 100));
    put8(bytes, pos + 1, bcd(scene.year % 100));
    put8(bytes, pos + 2, bcd(scene.month));
    put8(bytes, pos + 3, bcd(scene.day));
    put8(bytes, pos + 4, bcd(scene.hour));
    put8(bytes, pos + 5, bcd(scene.minute));
    put8(bytes, pos + 6, bcd(scene.second));
}

// One stream of the STN table at pos.
void putStream(Bytes& bytes, std::uint32_t pos, std::uint16_t pid, std::uint8_t codingType,
               std::uint8_t formatAndRate, const std::string& language) {
    put8(bytes, pos, Stn::kEntryLength);
    put8(bytes, pos + 1, Stn::kEntryType);
    put16(bytes, pos + Stn::kEntryPid, pid);
    const std::uint32_t attributes = pos + Stn::kAttributes;
    put8(bytes, attributes, Stn::kAttributesLength);
    put8(bytes, attributes + Stn::kCodingType, codingType);
    put8(bytes, attributes + Stn::kFormatAndRate, formatAndRate);
    putBytes(bytes, attributes + Stn::kLanguage, language);
}

// The bytes after the length field of the whole record, with or without a PG stream.
std::uint16_t wholeRecordLength(const ItemDesc& item) {
    return item.pgLanguage ? kPlayItemLengthWithPg : kPlayItemLength;
}

std::uint16_t recordLength(const ItemDesc& item) {
    return item.length.value_or(wholeRecordLength(item));
}

// A whole camcorder PlayItem record, 2 + wholeRecordLength bytes.
Bytes playItemRecord(const ItemDesc& item) {
    if (item.clip.size() != 5) {
        throw std::invalid_argument("a clip name has exactly five bytes: " + item.clip);
    }
    for (const std::string* language :
         {&item.audioLanguage, item.pgLanguage ? &*item.pgLanguage : nullptr}) {
        if (language != nullptr && language->size() != 3) {
            throw std::invalid_argument("a language code has three bytes: " + *language);
        }
    }
    Bytes r(2u + wholeRecordLength(item), 0);
    put16(r, 0, item.lengthField.value_or(recordLength(item)));
    putBytes(r, Item::kClipName, item.clip);
    putBytes(r, Item::kCodecId, "M2TS");
    put16(r, Item::kConnection, static_cast<std::uint16_t>(item.connectionCondition & 0x0F));
    put8(r, Item::kStcId, 0);
    put32(r, Item::kInTime, item.inTime);
    put32(r, Item::kOutTime, item.outTime);
    put32(r, Item::kUoMask, static_cast<std::uint32_t>(item.uoMask >> 32));
    put32(r, Item::kUoMask + 4, static_cast<std::uint32_t>(item.uoMask));

    const std::uint32_t stn = Item::kStnTable;
    put16(r, stn, (item.pgLanguage ? Stn::kSizeWithPg : Stn::kSize) - 2);
    put8(r, stn + Stn::kVideoCount, 1);
    put8(r, stn + Stn::kAudioCount, 1);
    const std::uint32_t video = stn + Stn::kFirstStream;
    putStream(r, video, kVideoPid, kCodingH264, kVideo1080i2997, "");
    const std::uint32_t audio = video + Stn::kStreamSize;
    putStream(r, audio, kAudioPid, item.audioCoding, kAudioStereo48k, item.audioLanguage);
    if (item.pgLanguage) {
        put8(r, stn + Stn::kPgCount, 1);
        const std::uint32_t pg = audio + Stn::kStreamSize;
        putStream(r, pg, kPgPid, kCodingPg, 0, "");
        putBytes(r, pg + Stn::kAttributes + Stn::kPgLanguage, *item.pgLanguage);
    }
    return r;
}

// One PlayItem record at pos: the camcorder's record, cut or padded to 2 + length bytes (at
// least its first 22). Returns where the next one starts (pos + 2 + length).
std::uint32_t putPlayItem(Bytes& bytes, std::uint32_t pos, const ItemDesc& item) {
    Bytes record = playItemRecord(item);
    record.resize(std::max<std::uint32_t>(2u + recordLength(item), kPlayItemFieldsSize), 0);
    for (std::size_t i = 0; i < record.size(); ++i) {
        put8(bytes, pos + i, record[i]);
    }
    return pos + 2 + recordLength(item);
}

void putScene(Bytes& bytes, std::uint32_t pos, std::uint16_t index, const SceneDesc& scene,
              const PlaylistDesc& desc) {
    fill(bytes, pos, kSceneRecordSize, 0);
    put16(bytes, pos + Scene::kMakerId, desc.makerId);
    put16(bytes, pos + Scene::kModelCode, desc.modelCode);
    put16(bytes, pos + Scene::kThumbnailIndex, index);
    put8(bytes, pos + Scene::kTimeZone, desc.timeZone);
    putDateTime(bytes, pos + Scene::kDateTime, scene);
    put8(bytes, pos + Scene::kCharset, desc.sceneCharset);
    put32(bytes, pos + Scene::kTimecode, kNoTimecode);
}

// The playlist meta block carries the date of the first dated scene, as some cameras date the
// playlist by its first recording, unless the description gives another.
void putPlaylistMeta(Bytes& bytes, std::uint32_t pos, const PlaylistDesc& desc) {
    fill(bytes, pos, Meta::kSize, 0);
    put32(bytes, pos, Meta::kSize - 4);
    put16(bytes, pos + Meta::kMakerId, desc.makerId);
    put16(bytes, pos + Meta::kModelCode, desc.modelCode);
    put16(bytes, pos + Meta::kThumbnailIndex, 0);
    put8(bytes, pos + Meta::kTimeZone, desc.timeZone);
    const auto dated = std::find_if(desc.scenes.begin(), desc.scenes.end(),
                                    [](const SceneDesc& s) { return s.year != 0; });
    putDateTime(bytes, pos + Meta::kDateTime,
                desc.playlistDate.value_or(dated == desc.scenes.end() ? SceneDesc{} : *dated));
    put8(bytes, pos + Meta::kCharset, kCharsetUtf8);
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

MarkDesc entryMark(const PlaylistDesc& desc, std::uint16_t playItem) {
    MarkDesc mark;
    mark.playItem = playItem;
    mark.timeStamp = desc.items.at(playItem).inTime;
    return mark;
}

std::vector<MarkDesc> defaultMarks(const PlaylistDesc& desc) {
    std::vector<MarkDesc> marks;
    for (std::size_t i = 0; i < desc.items.size(); ++i) {
        marks.push_back(entryMark(desc, static_cast<std::uint16_t>(i)));
    }
    return marks;
}

Bytes makersPrivateData(std::uint16_t makerId, std::uint16_t modelCode, std::size_t size,
                        const std::string& modelName) {
    constexpr std::size_t kModelName = 8;
    if (size < kModelName + modelName.size()) {
        throw std::invalid_argument("a maker's private data block has at least 8 bytes and the "
                                    "model's name");
    }
    Bytes block(size, 0);
    put32(block, 0, static_cast<std::uint32_t>(size - 4));
    put16(block, 4, makerId);
    put16(block, 6, modelCode);
    putBytes(block, kModelName, modelName);
    return block;
}

BuiltPlaylist buildPlaylist(const PlaylistDesc& desc) {
    BuiltPlaylist built;
    Bytes& b = built.bytes;
    Layout& at = built.at;

    // Header; the three start addresses are filled in once the blocks are placed.
    putBytes(b, 0, "MPLS0100");
    fill(b, 8, Header::kSize - 8, 0);

    // AppInfoPlayList: sequential playback, no UO mask, no flags.
    put32(b, Header::kSize, AppInfo::kLengthValue);
    fill(b, Header::kSize + 4, AppInfo::kLengthValue, 0);
    put8(b, Header::kSize + AppInfo::kPlaybackType, 1);

    // PlayList block.
    at.playList = Header::kSize + AppInfo::kSize;
    const auto itemCount = static_cast<std::uint16_t>(desc.items.size());
    put16(b, at.playList + 4, 0);
    put16(b, at.playList + PlayList::kPlayItemCount, itemCount);
    put16(b, at.playList + PlayList::kSubPathCount, 0);
    std::uint32_t pos = at.playList + PlayList::kFirstPlayItem;
    std::uint32_t playListEnd = pos;
    for (const ItemDesc& item : desc.items) {
        at.playItems.push_back(pos);
        playListEnd = std::max(playListEnd, pos + std::max<std::uint32_t>(2u + recordLength(item),
                                                                          kPlayItemFieldsSize));
        pos = putPlayItem(b, pos, item);
    }
    playListEnd = std::max(playListEnd, pos);
    // The PlayList length counts the bytes after its own length field.
    put32(b, at.playList, playListEnd - at.playList - 4);

    // PlayListMark block: the description's marks, by default an entry mark at the start of
    // every PlayItem, where a player's "next chapter" goes.
    at.playListMark = playListEnd;
    const std::vector<MarkDesc> marks = desc.marks.value_or(defaultMarks(desc));
    const auto markCount = static_cast<std::uint32_t>(marks.size());
    put32(b, at.playListMark, 2 + Mark::kSize * markCount);
    put16(b, at.playListMark + Mark::kCount, static_cast<std::uint16_t>(markCount));
    for (std::uint32_t k = 0; k < markCount; ++k) {
        const std::uint32_t mark = at.playListMark + Mark::kFirst + Mark::kSize * k;
        at.marks.push_back(mark);
        fill(b, mark, Mark::kSize, 0);
        put8(b, mark + Mark::kType, marks[k].type);
        put16(b, mark + Mark::kPlayItemId, marks[k].playItem);
        put32(b, mark + Mark::kTimeStamp, marks[k].timeStamp);
        put16(b, mark + Mark::kEntryPid, marks[k].entryPid);
        put32(b, mark + Mark::kDuration, 0);
    }

    // ExtensionData with one entry whose data block is the PLEX block; the lengths that reach
    // the end of the file are set once it is known.
    at.extensionData = at.playListMark + Mark::kFirst + Mark::kSize * markCount;
    const std::uint32_t e = at.extensionData;
    put32(b, e, 0);
    put32(b, e + Ext::kDataBlockStart, kExtensionDataHeadSize);
    fill(b, e + 8, 3, 0);
    put8(b, e + Ext::kEntryCount, 1);
    put16(b, e + Ext::kId1, kExtensionId1);
    put16(b, e + Ext::kId2, kExtensionId2);
    put32(b, e + Ext::kEntryStart, kExtensionDataHeadSize);
    put32(b, e + Ext::kEntryLength, 0);

    // PLEX block: tag, version, the two start addresses, the playlist meta block, then the
    // scene table at its fixed offsets.
    at.plex = e + kExtensionDataHeadSize;
    const std::uint32_t p = at.plex;
    const auto sceneCount = static_cast<std::uint32_t>(desc.scenes.size());
    putBytes(b, p, "PLEX");
    putBytes(b, p + Plex::kVersion, "0100");
    put32(b, p + Plex::kMarkExtStart, Plex::kMarkExt);
    const std::uint32_t privateData = kPlexHeadSize + kSceneRecordSize * sceneCount;
    put32(b, p + Plex::kPrivateDataStart, desc.trailing.empty() ? 0 : privateData);
    fill(b, p + 16, Plex::kPlaylistMeta - 16, 0);
    putPlaylistMeta(b, p + Plex::kPlaylistMeta, desc);
    at.markExtension = p + Plex::kMarkExt;
    put32(b, at.markExtension, 2 + kSceneRecordSize * sceneCount);
    at.sceneCount = p + Plex::kSceneCount;
    put16(b, at.sceneCount, static_cast<std::uint16_t>(sceneCount));
    at.firstScene = p + kPlexHeadSize;
    for (std::uint32_t k = 0; k < sceneCount; ++k) {
        at.scenes.push_back(at.firstScene + kSceneRecordSize * k);
        putScene(b, at.scenes.back(), static_cast<std::uint16_t>(k), desc.scenes[k], desc);
    }
    at.scenesEnd = p + privateData;
    b.insert(b.end(), desc.trailing.begin(), desc.trailing.end());
    at.end = static_cast<std::uint32_t>(b.size());
    at.extLength = at.end - e - 4;
    at.sceneBlockSize = static_cast<std::uint16_t>(2 + kSceneRecordSize * sceneCount);
    put32(b, e + Ext::kEntryLength, at.end - p);

    put32(b, Header::kPlayListStart, at.playList);
    put32(b, Header::kPlayListMarkStart, at.playListMark);
    put32(b, Header::kExtensionDataStart, e);

    // Overrides, each one field.
    if (desc.magic) {
        putBytes(b, 0, desc.magic->substr(0, 8));
    }
    if (desc.playListStart) {
        put32(b, Header::kPlayListStart, *desc.playListStart);
    }
    if (desc.extensionDataStart) {
        put32(b, Header::kExtensionDataStart, *desc.extensionDataStart);
    }
    if (desc.playItemCount) {
        put16(b, at.playList + PlayList::kPlayItemCount, *desc.playItemCount);
    }
    if (desc.extDataBlockStart) {
        put32(b, e + Ext::kDataBlockStart, *desc.extDataBlockStart);
    }
    if (desc.extEntryCount) {
        put8(b, e + Ext::kEntryCount, *desc.extEntryCount);
    }
    if (desc.id1) {
        put16(b, e + Ext::kId1, *desc.id1);
    }
    if (desc.id2) {
        put16(b, e + Ext::kId2, *desc.id2);
    }
    if (desc.extEntryStart) {
        put32(b, e + Ext::kEntryStart, *desc.extEntryStart);
    }
    if (desc.extEntryLength) {
        put32(b, e + Ext::kEntryLength, *desc.extEntryLength);
    }
    if (desc.plexTag) {
        putBytes(b, p, desc.plexTag->substr(0, 4));
    }
    if (desc.plexHeaderWord) {
        put32(b, p + Plex::kMarkExtStart, *desc.plexHeaderWord);
    }
    if (desc.sceneBlockSize) {
        put16(b, p + Plex::kSceneBlockSize, *desc.sceneBlockSize);
    }
    if (desc.sceneCount) {
        put16(b, at.sceneCount, *desc.sceneCount);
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
