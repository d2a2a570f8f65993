// A small playlist writer for tests: lays out a complete, valid camcorder movie playlist
// ("MPLS0100" with a PLEX scene table in its ExtensionData) from a short description, so that
// every test builds its input in code. Each field the program checks can be overridden by name;
// an override changes that field and nothing else, and the positions of all structures are
// returned so that a test can also change single bytes afterwards with put8/put16/put32.
//
// The layout, all numbers big-endian:
//
//   0    header: "MPLS0100", PlayList start (u32 at 8), PlayListMark start (u32 at 12),
//        ExtensionData start (u32 at 16), 20 reserved bytes
//   40   AppInfoPlayList: u32 length 14, then 14 bytes
//   58   PlayList: u32 length, 2 reserved, u16 PlayItem count (+6), u16 SubPath count (+8),
//        PlayItem records from +10, one after another
//        PlayItem: u16 length = bytes after this field, 5-byte clip name (+2), codec id
//        "M2TS" (+7), flags (+11), STC id (+13), IN (+14) and OUT (+18) in 45 kHz ticks, rest
//   ..   PlayListMark: u32 length 2, u16 mark count 0
//   E    ExtensionData: u32 length = bytes after this field, so that E + 4 + length is the
//        file size; u32 data block start counted from E (+4); 3 reserved; u8 entry count
//        (+11); first entry: u16 ID1 0x1000 (+12), u16 ID2 0x0100 (+14), u32 start (+16),
//        u32 length (+20); the data block follows at E + 24
//   P    PLEX block: "PLEX", 4 bytes, u32 header word 324 (+8), 314 bytes, u16 scene-block
//        size = 66 * count + 2 (+326), u16 scene count (+328), 66-byte scene records (+330)
//        Scene record: BCD year (2 bytes at +11), month, day, hour, minute, second (+13..+17);
//        year bytes 00 00 mark an undated record.
//   ..   optional trailing bytes, still inside the ExtensionData
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datesrt::test {

using Bytes = std::vector<std::uint8_t>;

// Bytes after a PlayItem's length field in the records this writer lays out by default:
// the 20 bytes up to the OUT time plus an 8-byte UO mask and two flag bytes.
inline constexpr std::uint16_t kPlayItemLength = 30;
inline constexpr std::uint32_t kSceneRecordSize = 66;
inline constexpr std::uint32_t kPlexHeadSize = 330;
inline constexpr std::uint32_t kExtensionDataHeadSize = 24;

struct ItemDesc {
    std::string clip = "00001"; // exactly five bytes, used raw (a zero byte, '/' and so on too)
    std::uint32_t inTime = 0;   // 45 kHz ticks
    std::uint32_t outTime = 0;  // 45 kHz ticks
    // Bytes after the length field, laid out and written into it. A length below 20 still gets
    // the clip name and times written; the next record then starts inside them and overwrites.
    std::uint16_t length = kPlayItemLength;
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

SceneDesc datedScene(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                     std::uint8_t minute, std::uint8_t second);
// Year bytes 00 00 with a plausible month, day and time: only the year decides "dated".
SceneDesc undatedScene();

struct PlaylistDesc {
    std::vector<ItemDesc> items;
    std::vector<SceneDesc> scenes;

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
    std::optional<std::string> plexTag;              // P + 0 (4 bytes)
    std::optional<std::uint32_t> plexHeaderWord;     // P + 8
    std::optional<std::uint16_t> sceneBlockSize;     // P + 326
    std::optional<std::uint16_t> sceneCount;         // P + 328

    // Bytes after the last scene record; the ExtensionData length counts them.
    Bytes trailing;
    // Cut the file to this many bytes. Unless extLength is given, the ExtensionData length is
    // taken from the cut size, so the length sum still holds for a file cut inside its blocks.
    std::optional<std::size_t> truncateTo;
};

// Where the writer placed each structure (before any truncation).
struct Layout {
    std::uint32_t playList = 0;
    std::vector<std::uint32_t> playItems;
    std::uint32_t extensionData = 0;
    std::uint32_t plex = 0;
    std::uint32_t firstScene = 0;
    std::uint32_t trailing = 0;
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
