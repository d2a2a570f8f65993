// A small playlist writer for tests: lays out a camcorder movie playlist ("MPLS0100" with a
// PLEX maker block in its ExtensionData) from a short description, so that every test builds
// its input in code. By default the file has the shape an AVCHD camcorder gives it, so that
// general MPLS readers (libbluray, MediaInfo) read it without a complaint; each field the
// program checks, and the fields that make a camcorder's files differ, can be overridden by
// name. An override changes that field and nothing else. The writer reports where it placed
// every structure, so that a test can also change single bytes afterwards with put8/put16/put32
// without doing layout arithmetic of its own.
//
// The layout, all numbers big-endian (n PlayItems, k marks, m scene records):
//
//   0    header: "MPLS0100", PlayList start (u32 at 8), PlayListMark start (u32 at 12),
//        ExtensionData start (u32 at 16), 20 reserved bytes
//   40   AppInfoPlayList: u32 length 14; reserved, playback type 1 (sequential), 2 reserved,
//        8-byte UO mask, 2 flag bytes
//   58   PlayList: u32 length, 2 reserved, u16 PlayItem count (+6), u16 SubPath count 0 (+8),
//        PlayItem records from +10, one after another, 82 bytes each (98 with a PG stream):
//          u16 length 80 (96) (bytes after this field), 5-byte clip name (+2), codec id "M2TS"
//          (+7), u16 multi-angle flag and connection condition (+11), STC id (+13), IN (+14)
//          and OUT (+18) in 45 kHz ticks, 8-byte UO mask (+22), random access flag (+30),
//          still mode (+31), still time (+32), STN table (+34, 48 bytes, 64 with a PG stream):
//          u16 length 46 (62), 2 reserved, seven stream counts (1 video, 1 audio, 0 or 1 PG,
//          0 of the others), 5 reserved, then per stream a 10-byte stream entry (length 9,
//          type 1 = this clip, u16 PID) and a 6-byte attribute block (length 5, coding type,
//          then format and rate and for audio a language, or for PG the language alone):
//          H.264 video (PID 0x1011, coding 0x1B, 1080i at 29.97), audio (PID 0x1100, coding
//          0x81 AC-3 or 0x80 LPCM, stereo at 48 kHz) and an optional presentation graphics
//          stream (PID 0x1200, coding 0x90)
//   ..   PlayListMark: u32 length 2 + 14 k, u16 mark count k, then 14-byte marks: reserved,
//        mark type (+1: 1 entry mark, 2 link point), u16 PlayItem id (+2), u32 time stamp on
//        that PlayItem's clock (+4), u16 entry PID (+8), u32 duration 0 (+10). By default one
//        entry mark per PlayItem at its IN time with entry PID 0x1011, k = n.
//   E    ExtensionData: u32 length = bytes after this field, so that E + 4 + length is the
//        file size; u32 data block start 0x18 counted from E (+4); 3 reserved; u8 entry count
//        (+11); first entry: u16 ID1 0x1000 (+12), u16 ID2 0x0100 (+14), u32 start 0x18 (+16),
//        u32 length to the end of the file (+20); the data block follows at E + 24
//   P    PLEX block: "PLEX", version "0100", u32 PlayListMarkExt start 324 (+8), u32 maker's
//        private data start (+12, counted from P, 0 when there is none), 24 reserved bytes,
//        the playlist meta block (+40, 284 bytes, dated by default with the first dated
//        scene), the PlayListMarkExt (+324): u32 length 2 + 66 m, u16 record count m (+328),
//        the 66-byte scene records (+330), one per entry mark on a camera's card:
//          u16 maker ID (+0), u16 model code (+2), 3 reserved, flags (+7), u16 thumbnail
//          index (+8), time zone (+10), BCD date-time (+11..+17: year in two bytes, month,
//          day, hour, minute, second; year bytes 00 00 mark an undated record), character set
//          (+18, 0x01 by default), name length (+19), name (+20, 24 bytes), maker information
//          (+44, 16 bytes), u32 timecode (+60, FF FF FF FF for none), 2 reserved
//   ..   the maker's private data, optional, still inside the ExtensionData
//
// With n 82-byte PlayItems, as many marks and scene records and t bytes of private data the
// file holds 428 + t + 162 n bytes: 962 for three PlayItems and a 48-byte block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datesrt::test {

using Bytes = std::vector<std::uint8_t>;

// Bytes after a PlayItem's length field in a camcorder's record: 32 bytes of fixed fields and
// the 48-byte STN table, or the 64-byte one that also lists a PG stream.
inline constexpr std::uint16_t kPlayItemLength = 80;
inline constexpr std::uint16_t kPlayItemLengthWithPg = 96;
// The first 22 bytes of a record, up to its OUT time, are laid out even when its length is
// shorter.
inline constexpr std::uint32_t kPlayItemFieldsSize = 22;
inline constexpr std::uint32_t kSceneRecordSize = 66;
// Where a scene record's seven BCD bytes of date-time start, the year's two first.
inline constexpr std::uint32_t kSceneDateOffset = 11;
inline constexpr std::uint32_t kPlexHeadSize = 330;
inline constexpr std::uint32_t kExtensionDataHeadSize = 24;

// The ExtensionData's fields, counted from its u32 length; here rather than with the writer's
// other offsets because the case tables cut the file at them.
namespace Ext {
inline constexpr std::uint32_t kDataBlockStart = 4; // right after the u32 length
inline constexpr std::uint32_t kEntryCount = 11;
inline constexpr std::uint32_t kId1 = 12;
inline constexpr std::uint32_t kId2 = 14;
inline constexpr std::uint32_t kEntryStart = 16;
inline constexpr std::uint32_t kEntryLength = 20;
} // namespace Ext

// Maker IDs that camcorders write into the PLEX block.
inline constexpr std::uint16_t kMakerPanasonic = 0x0103;
inline constexpr std::uint16_t kMakerSony = 0x0108;
inline constexpr std::uint16_t kMakerCanon = 0x1011;
inline constexpr std::uint16_t kMakerJvc = 0x1104;

// Connection conditions of a PlayItem to the one before it: 1 for a new recording, 5 or 6 for
// the continuation of a recording that went on into a new clip file at the 4 GB file limit
// (6: seamless, the 45 kHz clock runs on; 5: seamless with a clean break).
inline constexpr std::uint8_t kNewRecording = 1;
inline constexpr std::uint8_t kSeamlessCleanBreak = 5;
inline constexpr std::uint8_t kSeamlessContinuation = 6;

// Coding types of the audio stream in a PlayItem's STN table.
inline constexpr std::uint8_t kAudioLpcm = 0x80;
inline constexpr std::uint8_t kAudioAc3 = 0x81;

// The PID of the video stream of every PlayItem, which the default entry marks also name; a mark
// that names no stream has entry PID 0xFFFF.
inline constexpr std::uint16_t kVideoPid = 0x1011;
inline constexpr std::uint16_t kNoEntryPid = 0xFFFF;

// Mark types of the PlayListMark block.
inline constexpr std::uint8_t kEntryMark = 1;     // a chapter start, where "next chapter" goes
inline constexpr std::uint8_t kLinkPointMark = 2; // a link point, not a chapter

struct ItemDesc {
    std::string clip = "00001"; // exactly five bytes, used raw (a zero byte, '/' and so on too)
    std::uint32_t inTime = 0;   // 45 kHz ticks
    std::uint32_t outTime = 0;  // 45 kHz ticks
    std::uint8_t connectionCondition = kNewRecording;
    std::string audioLanguage = "jpn"; // ISO 639-2, three bytes
    std::uint8_t audioCoding = kAudioAc3;
    // A presentation graphics (subtitle) stream after the audio, PID 0x1200, coding 0x90, in
    // this language (three bytes); none: the STN table lists video and audio only.
    std::optional<std::string> pgLanguage;
    // The user operations this PlayItem forbids (+22), the first byte in the high bits.
    std::uint64_t uoMask = 0;
    // Bytes after the length field: the record is laid out up to 2 + length bytes, cut short
    // (STN table first) or padded with zero bytes. A length below 20 still gets the clip name
    // and times written; the next record then starts inside them and overwrites. None: the
    // whole record, kPlayItemLength, or kPlayItemLengthWithPg with a PG stream.
    std::optional<std::uint16_t> length;
    // A different value for the length field alone; the record stays laid out as above.
    std::optional<std::uint16_t> lengthField;
};

// A PlayItem of the given duration: OUT = IN + 45 ticks per millisecond, modulo 2^32.
ItemDesc playItem(std::string clip, std::uint32_t durationMs, std::uint32_t inTime = 0);

struct SceneDesc {
    std::uint16_t year = 0; // 0 gives year bytes 00 00: an undated record
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};

struct MarkDesc {
    std::uint16_t playItem = 0;  // the PlayItem id the mark stands in
    std::uint32_t timeStamp = 0; // 45 kHz ticks on that PlayItem's clock
    std::uint8_t type = kEntryMark;
    // The default marks' value, so that marks made with entryMark() for every PlayItem give
    // the default block byte for byte; a Sony card writes kNoEntryPid.
    std::uint16_t entryPid = kVideoPid;
};

SceneDesc datedScene(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                     std::uint8_t minute, std::uint8_t second);
// Year bytes 00 00 with a plausible month, day and time: only the year decides "dated".
SceneDesc undatedScene();

// A maker's private data block of `size` bytes (at least 8): u32 length of what follows, the
// maker ID and model code, then the maker's own bytes: the model's name, if one is given, then
// zero bytes.
Bytes makersPrivateData(std::uint16_t makerId, std::uint16_t modelCode, std::size_t size,
                        const std::string& modelName = "");

struct PlaylistDesc {
    std::vector<ItemDesc> items;
    std::vector<SceneDesc> scenes;

    // The camera, written into the playlist meta block and every scene record.
    std::uint16_t makerId = kMakerPanasonic;
    std::uint16_t modelCode = 0x0205;
    // Bit 0 half an hour, bits 1..4 the hours, bit 5 west of Greenwich, bit 6 summer time:
    // 0x12 is UTC+9.
    std::uint8_t timeZone = 0x12;
    // Scene record byte 18, the character set of the record's name: 0x01 by default, 0x91 on a
    // Sony card.
    std::uint8_t sceneCharset = 0x01;
    // The date-time of the playlist meta block (P + 55); none: the first dated scene's, or
    // zero bytes when there is none. A Sony camera writes the end of the last recording.
    std::optional<SceneDesc> playlistDate;

    // The PlayListMark block's marks, in file order; none: one entry mark per PlayItem at its
    // IN time (defaultMarks).
    std::optional<std::vector<MarkDesc>> marks;

    // Overrides of single fields; each replaces the value the layout gives that field.
    std::optional<std::string> magic;                // 8 bytes at 0 (shorter: only those bytes)
    std::optional<std::uint32_t> playListStart;      // header + 8
    std::optional<std::uint32_t> extensionDataStart; // header + 16
    std::optional<std::uint16_t> playItemCount;      // PlayList + 6
    std::optional<std::uint32_t> extLength;          // E + 0
    std::optional<std::uint32_t> extDataBlockStart;  // E + 4
    std::optional<std::uint8_t> extEntryCount;       // E + 11
    std::optional<std::uint16_t> id1;                // E + 12
    std::optional<std::uint16_t> id2;                // E + 14
    std::optional<std::uint32_t> extEntryStart;      // E + 16, the entry's own start address
    std::optional<std::uint32_t> extEntryLength;     // E + 20, the entry's length
    std::optional<std::string> plexTag;              // P + 0 (4 bytes)
    std::optional<std::uint32_t> plexHeaderWord;     // P + 8, the PlayListMarkExt start
    // P + 326: the low 16 bits of the PlayListMarkExt length, the scene-block size the
    // program compares with 66 * count + 2.
    std::optional<std::uint16_t> sceneBlockSize;
    std::optional<std::uint16_t> sceneCount; // P + 328

    // Bytes after the last scene record, inside the ExtensionData, which counts them: the
    // maker's private data (see makersPrivateData) or, in tests of odd layouts, any bytes.
    // P + 12 gives their start when there are any.
    Bytes trailing;
    // Cut the file to this many bytes. Unless extLength is given, the ExtensionData length is
    // taken from the cut size, so the length sum still holds for a file cut inside its blocks.
    std::optional<std::size_t> truncateTo;
};

// An entry mark at the IN time of desc.items[playItem], with the default entry PID.
MarkDesc entryMark(const PlaylistDesc& desc, std::uint16_t playItem);
// The marks the writer lays out when desc.marks is none: entryMark for every PlayItem.
std::vector<MarkDesc> defaultMarks(const PlaylistDesc& desc);

// Where the writer placed each structure, and the lengths it computed for them, before any
// override or cut: what a test needs to point a field somewhere or cut the file inside a block.
struct Layout {
    std::uint32_t playList = 0;
    std::vector<std::uint32_t> playItems; // each PlayItem record
    std::uint32_t playListMark = 0;
    std::vector<std::uint32_t> marks; // each 14-byte mark
    std::uint32_t extensionData = 0;
    std::uint32_t plex = 0;
    std::uint32_t markExtension = 0;   // P + 324, its u32 length
    std::uint32_t sceneCount = 0;      // P + 328
    std::uint32_t firstScene = 0;      // P + 330, also when there is no record
    std::vector<std::uint32_t> scenes; // each scene record
    std::uint32_t scenesEnd = 0;       // after the last record: the private data starts here
    std::uint32_t end = 0;             // the file size

    std::uint32_t extLength = 0;      // the ExtensionData length that ends it at `end`
    std::uint16_t sceneBlockSize = 0; // 66 * records + 2, cut to 16 bits
};

struct BuiltPlaylist {
    Bytes bytes;
    Layout at;
};

BuiltPlaylist buildPlaylist(const PlaylistDesc& desc);

// Big-endian stores into a built file; the file grows when pos lies at or past its end.
void put8(Bytes& bytes, std::size_t pos, std::uint8_t value);
void put16(Bytes& bytes, std::size_t pos, std::uint16_t value);
void put32(Bytes& bytes, std::size_t pos, std::uint32_t value);

} // namespace datesrt::test
