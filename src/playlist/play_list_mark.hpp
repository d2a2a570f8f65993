// The PlayListMark block: the playlist's marks, where a player's "next chapter" goes.
//
// A camcorder sets one entry mark where each recording begins. A recording longer than one clip
// file goes on seamlessly into the next clip, so it spans several PlayItems, and the scene table
// then holds one record per entry mark rather than one per PlayItem: the k-th entry mark leads
// the k-th dated scene, which covers the mark's PlayItem and every PlayItem up to the next entry
// mark.
#pragma once

#include <cstdint>
#include <optional>

#include "bytes/byte_reader.hpp"
#include "playlist/record_cursor.hpp"

namespace datesrt {

// The PlayListMark block's marks: how many there are and where the first one starts. Marks
// are 14 bytes each, one after another.
struct MarkTable {
    std::uint16_t markCount = 0;
    ByteOffset firstMarkPosition = 0;
};

// An entry mark as read: the PlayItem it stands in and its time on that PlayItem's clock.
struct EntryMark {
    std::uint16_t playItem = 0;
    std::uint32_t timeStamp = 0; // 45 kHz ticks
};

// PlayListMark block, at the header's PlayListMark start address.
namespace PlayListMarkBlock {
// 0: u32 length of the block, not read: the marks are found by their count alone
inline constexpr ByteOffset kMarkCount = 4; // u16
inline constexpr ByteOffset kFirstMark = 6;
inline constexpr std::uint32_t kHeadLength = 6;
} // namespace PlayListMarkBlock

// One mark; marks follow one another from offset 6 of the block.
namespace Mark {
// 0: reserved, not read
inline constexpr ByteOffset kType = 1;       // u8, 1 for an entry mark
inline constexpr ByteOffset kPlayItemId = 2; // u16, the PlayItem the mark stands in
inline constexpr ByteOffset kTimeStamp = 4;  // u32, 45 kHz ticks on that PlayItem's clock
// 8: u16 entry ES PID and 10: u32 duration, not read
inline constexpr std::uint32_t kLength = 14;
inline constexpr std::uint8_t kEntryMarkType = 1; // others (2: a link point) are passed over
} // namespace Mark

[[nodiscard]] bool locatePlayListMark(ByteView image, ByteOffset& markBlock);

// The next entry mark at or after the cursor, moving the cursor past it. False when the marks
// end first (the cursor then stays at the end). The marks are those entryMarksLeadingScenes gave.
bool nextEntryMark(ByteView image, const MarkTable& marks, RecordCursor& cursor, EntryMark& mark);

// The block's marks, when their entry marks can lead the dated scenes (which are not as many as
// the PlayItems): every byte this reads is inside the image; there are exactly `datedScenes`
// entry marks, at least one; the first stands in PlayItem 0 and each later one in a higher
// PlayItem, the last below `playItemCount`; and each time stamp lies within its PlayItem,
// IN <= time stamp <= OUT. None when they cannot.
std::optional<MarkTable> entryMarksLeadingScenes(ByteView image, ByteOffset markBlock,
                                                 ByteOffset firstPlayItem,
                                                 std::uint16_t playItemCount,
                                                 std::uint16_t datedScenes);

} // namespace datesrt
