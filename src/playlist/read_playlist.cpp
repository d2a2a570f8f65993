#include "playlist/read_playlist.hpp"

#include <cassert>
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
    FilePos firstPlayItem = 0;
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
    ImageView image;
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
// mark), and the others go on where the one before ended.
Continuation startOf(Decoder& decoder, std::uint16_t index) {
    if (decoder.located.entryMarks && index != decoder.nextEntryMarkItem) {
        return decoder.continued;
    }
    if (decoder.located.entryMarks) {
        passEntryMark(decoder);
    }
    // The checks gave each recording a dated scene, so there is one.
    FilePos scene = 0;
    [[maybe_unused]] const bool dated =
        nextDatedScene(decoder.image, decoder.located.scenes, decoder.sceneCursor, scene);
    assert(dated);
    return Continuation{sceneClock(decoder.image, scene), 0};
}

// The last check, in the walk that decodes: each of the PlayItem records is inside the image
// and its clip name makes a file name of its own in the current directory on every platform.
// Last, so that the writer never meets a broken record half-way through its files.
bool decodePlayItems(ImageView image, const Located& located, PlayItemTable& table) {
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
        if (!readPlayItem(image, records, info) || !isPortableFileName(info.clipName)) {
            return false;
        }
        const Continuation start = startOf(decoder, index);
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

PlaylistRead readPlaylist(ImageView image, PlayItemTable& table) {
    PlaylistRead read;
    const auto refuse = [&read](ReadFailure failure) {
        read.failure = failure;
        return read;
    };
    table.count = 0;
    if (!hasPlaylistMagic(image)) {
        return refuse(ReadFailure::NotPlaylist);
    }
    if (!headerInside(image)) {
        return refuse(ReadFailure::ExtensionData);
    }
    const FilePos extensionData = locateExtensionData(image);
    if (!extensionDataInside(image, extensionData) || !checkExtensionData(image, extensionData)) {
        return refuse(ReadFailure::ExtensionData);
    }
    const FilePos playList = locatePlayList(image);
    if (!playItemCountInside(image, playList)) {
        return refuse(ReadFailure::NotPlaylist);
    }
    Located located;
    located.count = readPlayItemCount(image, playList);
    read.playItemCount = located.count;

    const FilePos plex = locatePlexBlock(image, extensionData);
    if (!plexHeadInside(image, plex) || !checkPlexHeader(image, plex)) {
        return refuse(ReadFailure::PlexHeader);
    }
    located.scenes = readSceneTable(image, plex);
    if (!sceneTableSizeMatches(located.scenes) || !sceneRecordsInside(image, located.scenes)) {
        return refuse(ReadFailure::SceneTableSize);
    }
    // One dated scene a PlayItem pairs them in order. A recording that went on into further
    // clip files has one scene for all of them; its entry mark says where it begins.
    located.firstPlayItem = firstPlayItemPosition(playList);
    const std::uint16_t datedScenes = countDatedScenes(image, located.scenes);
    if (datedScenes != located.count) {
        located.entryMarks = entryMarksLeadingScenes(
            image, locatePlayListMark(image), located.firstPlayItem, located.count, datedScenes);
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
