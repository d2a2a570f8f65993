#include "subtitle/subtitle_writer.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "datesrt/messages.hpp"
#include "playlist/play_list_mark.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "subtitle/cue_runs.hpp"
#include "cues/recording_clock.hpp"

namespace datesrt {

namespace {

// Both subtitle files' stream buffers, "playlist.srt" and the current PlayItem's file, in static
// storage whose pages are touched only as far as a stream uses them (out_stream.hpp). Large
// files want large writes, most of all on ext4; 512 KiB is as fast as any size up to 1 MiB.
constexpr std::size_t kStreamBufferSize = kLargeWrite + kLargeWriteRoom;
struct StreamBuffers {
    char playlistSrt[kStreamBufferSize];
    char itemSrt[kStreamBufferSize];
};
StreamBuffers streamBuffers;

// No PlayItem has this index: the entry marks have all been passed.
constexpr std::uint32_t kNoFurtherMark = 0x10000;

// Where a PlayItem starts in its recording: the clock at the start of the recording's second
// that it starts in, and the milliseconds past that second.
struct Continuation {
    RecordingClock clock;
    std::uint32_t ms = 0;
};

// State of one walk over the PlayItems: both streams, where it stands among the scenes and the
// marks, and the next cue.
struct Walk {
    ImageView image;
    const SceneTable& scenes;
    const std::optional<MarkTable>& entryMarks;
    OutStream& playlistSrt;
    OutStream itemSrt = {}; // the current PlayItem's file, open while its cues are written
    SceneCursor sceneCursor = {};
    CueBlock cue = {};
    RecordCursor markCursor = {};
    std::uint32_t nextEntryMarkItem = kNoFurtherMark; // where the next recording begins
    Continuation continued = {};
};

// Moves on to the next entry mark and notes its PlayItem.
void passEntryMark(Walk& walk) {
    EntryMark mark;
    walk.nextEntryMarkItem = nextEntryMark(walk.image, *walk.entryMarks, walk.markCursor, mark)
                                 ? mark.playItem
                                 : kNoFurtherMark;
}

// Whether PlayItem `index` begins a recording and takes the next dated scene: each one does when
// every PlayItem has a scene of its own; otherwise the PlayItem of the next entry mark.
bool beginsRecording(const Walk& walk, std::uint16_t index) {
    return !walk.entryMarks || index == walk.nextEntryMarkItem;
}

// Begins the next recording: takes its dated scene, passes its entry mark, and gives the
// scene's clock.
RecordingClock startRecording(Walk& walk) {
    if (walk.entryMarks) {
        passEntryMark(walk);
    }
    // The checks gave each recording a dated scene, so there is one.
    SceneRecord scene;
    [[maybe_unused]] const bool dated =
        nextDatedScene(walk.image, walk.scenes, walk.sceneCursor, scene);
    assert(dated);
    return loadRecordingClock(scene);
}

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

// A cue shorter than a second, from the next cue's start: the lead cue of a PlayItem that
// continues its recording part-way into a second, or the last of a PlayItem. It shows the
// second that a whole cue there would have shown; the timelines go on from its end, a second
// further on. Only the numbers move on: the texts are made afresh before the next cue.
void writeShortCue(Walk& walk, std::uint32_t ms) {
    shortenCue(walk.cue, ms);
    putCueBlocks(walk.cue, walk.playlistSrt, walk.itemSrt);
    stepCueNumbers(walk.cue);
}

// A PlayItem's cues. Each ends where the recording's clock turns the second: one that starts
// `carriedMs` into a second of its recording leads with a cue to the end of that second, and the
// whole-second cues and the last, shorter one follow from there.
void writeCues(Walk& walk, std::uint32_t carriedMs, std::uint32_t durationMs) {
    std::uint32_t rest = durationMs;
    if (carriedMs != 0 && rest != 0) {
        const std::uint32_t lead = std::min(1000 - carriedMs, rest);
        writeShortCue(walk, lead);
        rest -= lead;
        if (rest >= 1000) {
            formatCueBlock(walk.cue);
        }
    }
    putWholeSecondCues(walk.cue, walk.playlistSrt, walk.itemSrt, rest / 1000);
    if (rest % 1000 != 0) {
        writeShortCue(walk, rest % 1000);
    }
}

// One PlayItem: open its file, take its scene and load the clock (or go on with its recording's
// clock), its cues, close.
WriteOutcome writePlayItemCues(Walk& walk, std::uint16_t index, const PlayItemInfo& info) {
    WriteOutcome outcome;
    char streamFileName[kFileNameBufferSize];
    char itemSubtitleFileName[kFileNameBufferSize];
    buildFileName(streamFileName, info.clipName, ".m2ts");
    buildFileName(itemSubtitleFileName, info.clipName, ".srt");
    printMessage(MsgItemStreamName, streamFileName);
    printMessage(MsgItemSrtName, itemSubtitleFileName);

    if (!openOutStream(walk.itemSrt, itemSubtitleFileName, streamBuffers.itemSrt,
                       kStreamBufferSize)) {
        outcome.status = WriteStatus::ItemOpenFailed;
        return outcome;
    }
    const Continuation start = beginsRecording(walk, index)
                                   ? Continuation{startRecording(walk), 0}
                                   : walk.continued;
    walk.continued = continuationAfter(start, info.durationMs);
    beginPlayItem(walk.cue, start.clock);
    char dateTime[kDateTimeBufferSize] = {};
    formatDateTime(walk.cue.clock, dateTime);
    printMessage(MsgSceneDate, dateTime);

    writeCues(walk, start.ms, info.durationMs);
    if (!closeOutStream(walk.itemSrt)) {
        outcome.status = WriteStatus::WriteFailed;
        std::memcpy(outcome.failedFileName, itemSubtitleFileName, kFileNameBufferSize);
    }
    return outcome;
}

} // namespace

bool openPlaylistSrt(OutStream& stream) {
    return openOutStream(stream, kPlaylistSrtName, streamBuffers.playlistSrt, kStreamBufferSize);
}

WriteOutcome writeSubtitleFiles(ImageView image, std::uint16_t count, FilePos firstPlayItem,
                                const SceneTable& scenes,
                                const std::optional<MarkTable>& entryMarks,
                                OutStream& playlistSrt) {
    Walk walk{.image = image,
              .scenes = scenes,
              .entryMarks = entryMarks,
              .playlistSrt = playlistSrt,
              .sceneCursor = SceneCursor{0, scenes.firstScenePosition},
              .markCursor = RecordCursor{0, entryMarks ? entryMarks->firstMarkPosition : 0}};
    if (entryMarks) {
        passEntryMark(walk); // the checks put the first one at PlayItem 0
    }
    RecordCursor records{0, firstPlayItem};
    while (records.index < count) {
        const std::uint16_t index = records.index;
        // The checks walked these same records: each lies inside the image and its clip name
        // makes a portable file name.
        PlayItemInfo info;
        [[maybe_unused]] const bool inside = readPlayItem(image, records, info);
        assert(inside);
        WriteOutcome outcome = writePlayItemCues(walk, index, info);
        if (outcome.status == WriteStatus::Done && playlistSrt.failed) {
            outcome.status = WriteStatus::WriteFailed;
            std::memcpy(outcome.failedFileName, kPlaylistSrtName, sizeof kPlaylistSrtName);
        }
        if (outcome.status != WriteStatus::Done) {
            return outcome;
        }
    }
    return WriteOutcome{};
}

} // namespace datesrt
