#include "playlist/play_list_mark.hpp"

#include "playlist/image_reader.hpp"
#include "playlist/playlist_header.hpp"

namespace datesrt {

FilePos locatePlayListMark(ImageView image) {
    assert(headerInside(image));
    return readBe32(image, FileHeader::kPlayListMarkStart);
}

bool markBlockHeadInside(ImageView image, FilePos markBlock) {
    return contains(image, markBlock, PlayListMarkBlock::kHeadLength);
}

MarkTable readMarkTable(ImageView image, FilePos markBlock) {
    assert(markBlockHeadInside(image, markBlock));
    MarkTable marks;
    marks.markCount = readBe16(image, markBlock + PlayListMarkBlock::kMarkCount);
    marks.firstMarkPosition = markBlock + PlayListMarkBlock::kFirstMark;
    return marks;
}

bool marksInside(ImageView image, const MarkTable& marks) {
    return contains(image, marks.firstMarkPosition, Mark::kLength * std::uint32_t{marks.markCount});
}

bool nextEntryMark(ImageView image, const MarkTable& marks, MarkCursor& cursor, EntryMark& mark) {
    assert(marksInside(image, marks));
    while (cursor.markIndex < marks.markCount) {
        const FilePos at = cursor.markPosition;
        ++cursor.markIndex;
        cursor.markPosition += Mark::kLength;
        if (readU8(image, at + Mark::kType) == Mark::kEntryMarkType) {
            mark.playItem = readBe16(image, at + Mark::kPlayItemId);
            mark.timeStamp = readBe32(image, at + Mark::kTimeStamp);
            return true;
        }
    }
    return false;
}

namespace {

// Walks the PlayItem records forward, one at a time, so that all entry marks together cost one
// pass over the records up to the last mark's.
struct RecordWalk {
    FilePos position = 0;
    std::uint16_t index = 0;
};

// The record of PlayItem `target` (not before the walk's), if it and every record before it
// are inside the image.
bool walkTo(ImageView image, RecordWalk& walk, std::uint16_t target, PlayItemInfo& info) {
    for (;;) {
        if (!playItemRecordInside(image, walk.position)) {
            return false;
        }
        const PlayItemRead read = readPlayItem(image, walk.position);
        if (walk.index == target) {
            info = read.info;
            return true;
        }
        walk.position = read.nextPosition;
        ++walk.index;
    }
}

} // namespace

bool entryMarksLeadScenes(ImageView image, FilePos markBlock, FilePos firstPlayItem,
                          std::uint16_t playItemCount, std::uint16_t datedScenes) {
    if (!markBlockHeadInside(image, markBlock)) {
        return false;
    }
    const MarkTable marks = readMarkTable(image, markBlock);
    if (!marksInside(image, marks)) {
        return false;
    }
    MarkCursor cursor{0, marks.firstMarkPosition};
    RecordWalk records{firstPlayItem, 0};
    std::uint16_t entryMarks = 0;
    EntryMark mark;
    while (nextEntryMark(image, marks, cursor, mark)) {
        // The first recording begins with the playlist; each later one in a later PlayItem.
        const bool inOrder = entryMarks == 0 ? mark.playItem == 0 : mark.playItem > records.index;
        PlayItemInfo item;
        if (!inOrder || mark.playItem >= playItemCount ||
            !walkTo(image, records, mark.playItem, item)) {
            return false;
        }
        if (mark.timeStamp < item.inTime || mark.timeStamp > item.outTime) {
            return false;
        }
        ++entryMarks;
    }
    return entryMarks != 0 && entryMarks == datedScenes;
}

} // namespace datesrt
