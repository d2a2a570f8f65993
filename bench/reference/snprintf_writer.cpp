// The reference subtitle writer for the benchmark: the straightforward way, every line made by
// snprintf into the line buffer and handed to a default-buffered stdio stream with fputs. It
// writes the same bytes as the program's writer and walks the PlayItems the same way; only the
// formatting and the streams differ, so the benchmark shows what they cost. The files are
// binary, so the formats carry the CR of each line end themselves.
#include <cstdio>
#include <cstring>

#include "datesrt/messages.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "subtitle/cue_timeline.hpp"
#include "subtitle/recording_clock.hpp"
#include "subtitle/subtitle_writer.hpp"

namespace datesrt {

namespace {

// What lasts from the first PlayItem to the last: the playlist's cue numbers and times run on
// across items, and the cursor carries the place among the scenes. The one line buffer serves both
// files, so each line must be put into its stream before the next is formatted.
struct Walk {
    ImageView image;
    const SceneTable& scenes;
    OutStream& playlistSrt;
    CueTimeline playlistTimeline = freshTimeline();
    SceneCursor cursor;
    char line[kLineBufferSize] = {};
};

// What starts afresh with each PlayItem. The clock is set from the item's scene before the first
// cue and dates the cues of both files.
struct Item {
    OutStream srt;
    CueTimeline timeline = freshTimeline();
    RecordingClock clock;
};

// The result of fputs is dropped here; failures are looked for later, through closeOutStream for
// an item's file and ferror for the playlist's.
void putLine(OutStream& stream, const char* line) {
    std::fputs(line, stream.file);
}

void putCueNumber(Walk& walk, OutStream& stream, std::int32_t number) {
    std::snprintf(walk.line, sizeof walk.line, "%d\r\n", number);
    putLine(stream, walk.line);
}

void putTimingLine(Walk& walk, OutStream& stream, const CueTimeline& t) {
    std::snprintf(walk.line, sizeof walk.line, "%02u:%02u:%02u,%03u --> %02u:%02u:%02u,%03u\r\n",
                  unsigned{t.start.hours}, unsigned{t.start.minutes}, unsigned{t.start.seconds},
                  unsigned{t.start.milliseconds}, unsigned{t.end.hours}, unsigned{t.end.minutes},
                  unsigned{t.end.seconds}, unsigned{t.end.milliseconds});
    putLine(stream, walk.line);
}

// Both files show the same date, so it is formatted once and put twice. The second CR LF makes the
// empty line that ends a cue.
void putCueText(Walk& walk, Item& item) {
    const RecordingClock& c = item.clock;
    std::snprintf(walk.line, sizeof walk.line, "%04u/%02u/%02u %02u:%02u:%02u\r\n\r\n",
                  unsigned{c.year}, unsigned{c.month}, unsigned{c.day}, unsigned{c.hour},
                  unsigned{c.minute}, unsigned{c.second});
    putLine(walk.playlistSrt, walk.line);
    putLine(item.srt, walk.line);
}

// Numbers and times step only after their lines are formatted, and the clock last, once both files
// have its text.
void writeWholeSecondCue(Walk& walk, Item& item) {
    putCueNumber(walk, walk.playlistSrt, walk.playlistTimeline.nextNumber);
    putCueNumber(walk, item.srt, item.timeline.nextNumber);
    ++walk.playlistTimeline.nextNumber;
    ++item.timeline.nextNumber;
    putTimingLine(walk, walk.playlistSrt, walk.playlistTimeline);
    putTimingLine(walk, item.srt, item.timeline);
    stepTimeline(walk.playlistTimeline);
    stepTimeline(item.timeline);
    putCueText(walk, item);
    advanceOneSecond(item.clock);
}

// The last, shorter cue of a PlayItem: both ends become start plus r, so 2500 ms gives two
// whole-second cues and one of 500 ms. Only the playlist's number and timeline step on, as the
// next PlayItem goes on from them, while the item's own are finished with.
void writeRemainderCue(Walk& walk, Item& item, std::uint32_t r) {
    putCueNumber(walk, walk.playlistSrt, walk.playlistTimeline.nextNumber);
    putCueNumber(walk, item.srt, item.timeline.nextNumber);
    ++walk.playlistTimeline.nextNumber;
    walk.playlistTimeline.end = walk.playlistTimeline.start;
    addMilliseconds(walk.playlistTimeline.end, r);
    item.timeline.end = item.timeline.start;
    addMilliseconds(item.timeline.end, r);
    putTimingLine(walk, walk.playlistSrt, walk.playlistTimeline);
    putTimingLine(walk, item.srt, item.timeline);
    stepTimeline(walk.playlistTimeline);
    putCueText(walk, item);
}

// clipName is copied by its size and needs no terminator; the zero fill supplies the one in name.
// With .m2ts the buffer must hold at least 5 + 5 + 1 = 11 bytes.
void buildFileName(char (&name)[kFileNameBufferSize], const char (&clipName)[5],
                   const char* extension) {
    std::memset(name, 0, sizeof name);
    std::memcpy(name, clipName, sizeof clipName);
    std::memcpy(name + sizeof clipName, extension, std::strlen(extension));
}

WriteOutcome writePlayItemCues(Walk& walk, const PlayItemInfo& info) {
    WriteOutcome outcome;
    char streamFileName[kFileNameBufferSize];
    char itemSubtitleFileName[kFileNameBufferSize];
    buildFileName(streamFileName, info.clipName, ".m2ts");
    buildFileName(itemSubtitleFileName, info.clipName, ".srt");
    printMessage(MsgItemStreamName, streamFileName);
    printMessage(MsgItemSrtName, itemSubtitleFileName);

    Item item;
    if (!openOutStream(item.srt, itemSubtitleFileName, nullptr, 0)) {
        outcome.status = WriteStatus::ItemOpenFailed;
        return outcome;
    }
    SceneRecord scene;
    nextDatedScene(walk.image, walk.scenes, walk.cursor, scene);
    item.clock = loadRecordingClock(scene);
    char dateTime[kDateTimeBufferSize] = {};
    formatDateTime(item.clock, dateTime);
    printMessage(MsgSceneDate, dateTime);

    const std::uint32_t wholeSeconds = info.durationMs / 1000;
    const std::uint32_t remainderMs = info.durationMs % 1000;
    for (std::uint32_t cue = 0; cue < wholeSeconds; ++cue) {
        writeWholeSecondCue(walk, item);
    }
    if (remainderMs != 0) {
        writeRemainderCue(walk, item, remainderMs);
    }
    // Closing flushes what stdio still buffers, so a full disk may show only here.
    if (!closeOutStream(item.srt)) {
        outcome.status = WriteStatus::WriteFailed;
        std::memcpy(outcome.failedFileName, itemSubtitleFileName, kFileNameBufferSize);
    }
    return outcome;
}

} // namespace

// Finds each PlayItem through the nextPosition of the one before and stops at the first failure,
// leaving the files written so far in place.
WriteOutcome writeSubtitleFiles(ImageView image, std::uint16_t count, FilePos firstPlayItem,
                                const SceneTable& scenes, OutStream& playlistSrt) {
    Walk walk{
        image, scenes, playlistSrt, freshTimeline(), SceneCursor{0, scenes.firstScenePosition}, {}};
    FilePos position = firstPlayItem;
    for (std::uint16_t index = 0; index < count; ++index) {
        const PlayItemRead read = readPlayItem(image, position);
        WriteOutcome outcome = writePlayItemCues(walk, read.info);
        // The playlist's stream is looked at only when the item itself went well, so an item's
        // failure keeps its own status and file name.
        if (outcome.status == WriteStatus::Done && std::ferror(playlistSrt.file) != 0) {
            outcome.status = WriteStatus::WriteFailed;
            std::memcpy(outcome.failedFileName, kPlaylistSrtName, sizeof kPlaylistSrtName);
        }
        if (outcome.status != WriteStatus::Done) {
            return outcome;
        }
        position = read.nextPosition;
    }
    return WriteOutcome{};
}

} // namespace datesrt
