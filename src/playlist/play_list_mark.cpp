#include "playlist/play_list_mark.hpp"

#include <cassert>

#include "playlist/playlist_header.hpp"

namespace datesrt {

bool locatePlayListMark(ByteView image, ByteOffset& markBlock) {
    return readBe32(image, FileHeader::kPlayListMarkStart, markBlock);
}

namespace {

bool markBlockHeadInside(ByteView image, ByteOffset markBlock) {
    return contains(image, markBlock, PlayListMarkBlock::kHeadLength);
}

bool readMarkTable(ByteView image, ByteOffset markBlock, MarkTable& marks) {
    marks.firstMarkPosition = markBlock + PlayListMarkBlock::kFirstMark;
    return readBe16(image, markBlock + PlayListMarkBlock::kMarkCount, marks.markCount);
}

// Whether all `markCount` marks lie inside the image.
bool marksInside(ByteView image, const MarkTable& marks) {
    return contains(image, marks.firstMarkPosition, Mark::kLength * std::uint32_t{marks.markCount});
}

// The marks were found inside at the table's step; one that is not, all the same, is no entry
// mark.
bool isEntryMark(ByteView image, ByteOffset mark) {
    std::uint8_t type = 0;
    return readU8(image, mark + Mark::kType, type) && type == Mark::kEntryMarkType;
}

} // namespace

bool nextEntryMark(ByteView image, const MarkTable& marks, RecordCursor& cursor, EntryMark& mark) {
    assert(marksInside(image, marks));
    ByteOffset at = 0;
    if (!nextRecordWhere(image, cursor, marks.markCount, Mark::kLength, isEntryMark, at)) {
        return false;
    }
    // isEntryMark read the mark's type, so the mark is inside: these reads do not fail.
    return readBe16(image, at + Mark::kPlayItemId, mark.playItem) &&
           readBe32(image, at + Mark::kTimeStamp, mark.timeStamp);
}

namespace {

// Reads PlayItem `target`, not before the cursor, moving the cursor on past it; false when it or
// a record before it is not inside the image. The cursor only moves forward, so all entry marks
// together cost one pass over the records up to the last mark's.
bool walkTo(ByteView image, RecordCursor& records, std::uint16_t target, PlayItemInfo& info) {
    assert(target >= records.index);
    while (records.index <= target) {
        if (!readPlayItem(image, records, info)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<MarkTable> entryMarksLeadingScenes(ByteView image, ByteOffset markBlock,
                                                 ByteOffset firstPlayItem,
                                                 std::uint16_t playItemCount,
                                                 std::uint16_t datedScenes) {
    if (!markBlockHeadInside(image, markBlock)) {
        return std::nullopt;
    }
    MarkTable marks;
    if (!readMarkTable(image, markBlock, marks) || !marksInside(image, marks)) {
        return std::nullopt;
    }
    RecordCursor markCursor{0, marks.firstMarkPosition};
    RecordCursor records{0, firstPlayItem};
    std::uint16_t entryMarks = 0;
    EntryMark mark;
    while (nextEntryMark(image, marks, markCursor, mark)) {
        // The first recording begins with the playlist; each later one in a later PlayItem than
        // the one before, and the record cursor stands just past that one.
        const bool inOrder = entryMarks == 0 ? mark.playItem == 0 : mark.playItem >= records.index;
        PlayItemInfo item;
        if (!inOrder || mark.playItem >= playItemCount ||
            !walkTo(image, records, mark.playItem, item)) {
            return std::nullopt;
        }
        if (mark.timeStamp < item.inTime || mark.timeStamp > item.outTime) {
            return std::nullopt;
        }
        ++entryMarks;
    }
    if (entryMarks == 0 || entryMarks != datedScenes) {
        return std::nullopt;
    }
    return marks;
}

} // namespace datesrt
