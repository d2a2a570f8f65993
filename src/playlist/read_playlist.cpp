#include "playlist/read_playlist.hpp"

#include <cstring>

#include "cues/recording_clock.hpp"
#include "playlist/clip_name.hpp"
#include "playlist/play_list_mark.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"

namespace datesrt {

namespace {

// Where the checks found the PlayItems, the scenes and, when the scenes are fewer than the
// PlayItems, the entry marks that lead them.
struct Located {
    std::uint16_t count = 0;
    ByteOffset firstPlayItem = 0;
    SceneTable scenes;
    std::optional<MarkTable> entryMarks;
};

// No PlayItem has this index: the entry marks have all been passed.
constexpr std::uint32_t kNoFurtherMark = 0x10000;

// Where a PlayItem starts in its recording: the clock at the start of the recording's second
// that it starts in, and the milliseconds past that second.
struct Continuation {
    RecordingClock clock;
    std::uint32_t ms = 0;
};

// Where the next PlayItem of the recording starts, `durationMs` after `start`: the milliseconds
// add up, and each full second of them moves the clock on by one. Summing milliseconds, not
// rounded seconds, keeps the clips' clocks on the recording's own: ten clips of 1.999 s start 0,
// 1, 3, 5, 7, ... s in.
Continuation continuationAfter(Continuation start, std::uint32_t durationMs) {
    // Below 1000 + 2^32 / 45: no wrap.
    const std::uint32_t ms = start.ms + durationMs;
    advanceSeconds(start.clock, ms / 1000);
    return Continuation{start.clock, ms % 1000};
}

// The walk that decodes the records: where it stands among the scenes and the marks, and where
// the PlayItem after the last one would start, should it continue that one's recording.
struct Decoder {
    ByteView image;
    const Located& located;
    RecordCursor sceneCursor = {};
    RecordCursor markCursor = {};
    std::uint32_t nextEntryMarkItem = kNoFurtherMark; // where the next recording begins
    Continuation continued = {};
};

// Moves on to the next entry mark and notes its PlayItem.
void passEntryMark(Decoder& decoder) {
    EntryMark mark;
    decoder.nextEntryMarkItem =
        nextEntryMark(decoder.image, *decoder.located.entryMarks, decoder.markCursor, mark)
            ? mark.playItem
            : kNoFurtherMark;
}

// Where PlayItem `index` starts: a PlayItem that begins a recording takes the next dated scene
// (each does when every PlayItem has a scene of its own; otherwise the PlayItem of the next entry
// mark), and the others go on where the one before ended. The checks gave each recording a
// dated scene inside the image, so this does not fail; should it, the PlayItem fails.
bool startOf(Decoder& decoder, std::uint16_t index, Continuation& start) {
    if (decoder.located.entryMarks && index != decoder.nextEntryMarkItem) {
        start = decoder.continued;
        return true;
    }
    if (decoder.located.entryMarks) {
        passEntryMark(decoder);
    }
    ByteOffset scene = 0;
    start.ms = 0;
    return nextDatedScene(decoder.image, decoder.located.scenes, decoder.sceneCursor, scene) &&
           sceneClock(decoder.image, scene, start.clock);
}

// The last check, in the walk that decodes: each of the PlayItem records is inside the image
// and its clip name makes a file name of its own in the current directory on every platform.
// Last, so that the writer never meets a broken record half-way through its files.
bool decodePlayItems(ByteView image, const Located& located, PlayItemTable& table) {
    Decoder decoder{.image = image,
                    .located = located,
                    .sceneCursor = RecordCursor{0, located.scenes.firstScenePosition},
                    .markCursor = RecordCursor{
                        0, located.entryMarks ? located.entryMarks->firstMarkPosition : 0}};
    if (located.entryMarks) {
        passEntryMark(decoder); // the checks put the first one at PlayItem 0
    }
    RecordCursor records{0, located.firstPlayItem};
    while (records.index < located.count) {
        const std::uint16_t index = records.index;
        PlayItemInfo info;
        Continuation start;
        if (!readPlayItem(image, records, info) || !isPortableFileName(info.clipName) ||
            !startOf(decoder, index, start)) {
            return false;
        }
        decoder.continued = continuationAfter(start, info.durationMs);
        PlayItemRecord& record = table.items[index];
        std::memcpy(record.clipName, info.clipName, kClipNameLength);
        record.carriedMs = static_cast<std::uint16_t>(start.ms);
        record.start = start.clock;
        record.durationMs = info.durationMs;
    }
    table.count = located.count;
    return true;
}

} // namespace

PlaylistRead readPlaylist(ByteView image, PlayItemTable& table) {
    PlaylistRead read;
    const auto refuse = [&read](ReadFailure failure) {
        read.failure = failure;
        return read;
    };
    table.count = 0;
    if (!hasPlaylistMagic(image)) {
        return refuse(ReadFailure::NotPlaylist);
    }
    ByteOffset extensionData = 0;
    ByteOffset playList = 0;
    ByteOffset markBlock = 0;
    if (!headerInside(image) || !locateExtensionData(image, extensionData) ||
        !locatePlayList(image, playList) || !locatePlayListMark(image, markBlock)) {
        return refuse(ReadFailure::ExtensionData);
    }
    if (!extensionDataInside(image, extensionData) || !checkExtensionData(image, extensionData)) {
        return refuse(ReadFailure::ExtensionData);
    }
    Located located;
    if (!playItemCountInside(image, playList) ||
        !readPlayItemCount(image, playList, located.count)) {
        return refuse(ReadFailure::NotPlaylist);
    }
    read.playItemCount = located.count;

    ByteOffset plex = 0;
    if (!locatePlexBlock(image, extensionData, plex) || !plexHeadInside(image, plex) ||
        !checkPlexHeader(image, plex)) {
        return refuse(ReadFailure::PlexHeader);
    }
    if (!readSceneTable(image, plex, located.scenes) || !sceneTableSizeMatches(located.scenes) ||
        !sceneRecordsInside(image, located.scenes)) {
        return refuse(ReadFailure::SceneTableSize);
    }
    // One dated scene a PlayItem pairs them in order. A recording that went on into further
    // clip files has one scene for all of them; its entry mark says where it begins.
    located.firstPlayItem = firstPlayItemPosition(playList);
    const std::uint16_t datedScenes = countDatedScenes(image, located.scenes);
    if (datedScenes != located.count) {
        located.entryMarks = entryMarksLeadingScenes(image, markBlock, located.firstPlayItem,
                                                     located.count, datedScenes);
        if (!located.entryMarks) {
            return refuse(ReadFailure::CountMismatch);
        }
    }
    if (!decodePlayItems(image, located, table)) {
        return refuse(ReadFailure::NotPlaylist);
    }
    return read;
}

} // namespace datesrt
