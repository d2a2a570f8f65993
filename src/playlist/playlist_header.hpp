// The MPLS file header, the PlayList block and its PlayItem records.
//
// Each structure has a `...Inside` test of its extent beside its layout. readPlaylist runs the
// test before the structure's fields are read, and it decides which check a short file fails;
// the reads below are checked as every read is, and a read that fails anyway fails that same
// check. The PlayItem records, walked one at a time, are tested by readPlayItem as it meets them.
#pragma once

#include <cstdint>

#include "bytes/byte_reader.hpp"
#include "datesrt/records.hpp"
#include "playlist/record_cursor.hpp"

namespace datesrt {

// One PlayItem as read from its record.
struct PlayItemInfo {
    char clipName[kClipNameLength] = {}; // exactly five bytes, not terminated
    std::uint32_t inTime = 0;            // 45 kHz ticks
    std::uint32_t outTime = 0;           // 45 kHz ticks
    std::uint32_t durationMs = 0;
};

// File header, at position 0.
namespace FileHeader {
inline constexpr ByteOffset kMagic = 0; // "MPLS" and version "0100", compared as one string
inline constexpr char kMagicText[] = "MPLS0100";
inline constexpr std::uint32_t kMagicLength = 8;
inline constexpr ByteOffset kPlayListStart = 8;       // u32, from the start of the file
inline constexpr ByteOffset kPlayListMarkStart = 12;  // u32, from the start of the file
inline constexpr ByteOffset kExtensionDataStart = 16; // u32, from the start of the file
// 20: 20 reserved bytes, then AppInfoPlayList and whatever else: not read
inline constexpr std::uint32_t kReadExtent = 20; // bytes 0..19 hold everything read here
} // namespace FileHeader

// PlayList block, at the PlayList start address.
namespace PlayListBlock {
// 0: u32 length of the block, not read: the walk is driven by the PlayItem count alone
// 4: 2 reserved bytes
inline constexpr ByteOffset kPlayItemCount = 6; // u16
inline constexpr std::uint32_t kPlayItemCountLength = 2;
// 8: u16 number of SubPaths, not read
inline constexpr ByteOffset kFirstPlayItem = 10;
} // namespace PlayListBlock

// PlayItem record; records follow one another from offset 10 of the PlayList block.
namespace PlayItem {
inline constexpr ByteOffset kLength = 0;           // u16, counts the bytes after this field
inline constexpr ByteOffset kAfterLengthField = 2; // where the counted bytes begin
inline constexpr ByteOffset kClipName = 2;         // 5 bytes, the Clip Information file name
inline constexpr std::uint32_t kClipNameLength = datesrt::kClipNameLength;
// 7: 4-byte codec identifier ("M2TS"), not read
// 11: reserved bits, multi-angle flag and connection condition, not read
// 13: STC reference, not read
inline constexpr ByteOffset kInTime = 14;  // u32, 45 kHz ticks
inline constexpr ByteOffset kOutTime = 18; // u32, 45 kHz ticks
// 22: the rest of the record (UO mask, STN table, ...), not read
inline constexpr std::uint32_t kReadExtent = 22;
} // namespace PlayItem

bool hasPlaylistMagic(ByteView image);

// Whether the header's two start addresses (bytes 0..19) are inside the image.
bool headerInside(ByteView image);
[[nodiscard]] bool locatePlayList(ByteView image, ByteOffset& playList);
[[nodiscard]] bool locateExtensionData(ByteView image, ByteOffset& extensionData);

bool playItemCountInside(ByteView image, ByteOffset playList);
[[nodiscard]] bool readPlayItemCount(ByteView image, ByteOffset playList, std::uint16_t& count);
ByteOffset firstPlayItemPosition(ByteOffset playList);

// Reads the PlayItem record at the cursor and moves the cursor on to the next record. False,
// the cursor unmoved, when the record's bytes 0..21, all that is read of it, are not inside the
// image. Its length field may point anywhere: the next record's position is only computed.
[[nodiscard]] bool readPlayItem(ByteView image, RecordCursor& cursor, PlayItemInfo& info);

} // namespace datesrt
