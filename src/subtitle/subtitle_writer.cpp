#include "subtitle/subtitle_writer.hpp"

#include <cstring>

#include "datesrt/messages.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "subtitle/cue_timeline.hpp"
#include "subtitle/recording_clock.hpp"

namespace datesrt {

namespace {

// The item subtitle file's stream buffer; "playlist.srt" has one of the same size (driver).
constexpr std::size_t kItemBufferSize = std::size_t{1} << 20;
char itemBuffer[kItemBufferSize];

// State of one walk over the PlayItems.
struct Walk {
    ImageView image;
    const SceneTable& scenes;
    OutStream& playlistSrt;
    CueTimeline playlistTimeline = freshTimeline();
    SceneCursor cursor;
    char line[kLineBufferSize] = {};
};

// The PlayItem being written.
struct Item {
    OutStream srt;
    CueTimeline timeline = freshTimeline();
    RecordingClock clock;
};

void buildFileName(char (&name)[kFileNameBufferSize], const char (&clipName)[5],
                   const char* extension) {
    std::memset(name, 0, sizeof name);
    std::memcpy(name, clipName, sizeof clipName);
    std::memcpy(name + sizeof clipName, extension, std::strlen(extension));
}

void putCueNumbers(Walk& walk, Item& item) {
    put(walk.playlistSrt, walk.line, formatCueNumber(walk.playlistTimeline.nextNumber, walk.line));
    put(item.srt, walk.line, formatCueNumber(item.timeline.nextNumber, walk.line));
}

void putTimingLines(Walk& walk, Item& item) {
    put(walk.playlistSrt, walk.line, formatTimingLine(walk.playlistTimeline, walk.line));
    put(item.srt, walk.line, formatTimingLine(item.timeline, walk.line));
}

// The same date-time text closes the cue in both files.
void putCueText(Walk& walk, Item& item) {
    const std::size_t length = formatCueText(item.clock, walk.line);
    put(walk.playlistSrt, walk.line, length);
    put(item.srt, walk.line, length);
}

void writeWholeSecondCue(Walk& walk, Item& item) {
    putCueNumbers(walk, item);
    ++walk.playlistTimeline.nextNumber;
    ++item.timeline.nextNumber;
    putTimingLines(walk, item);
    stepTimeline(walk.playlistTimeline);
    stepTimeline(item.timeline);
    putCueText(walk, item);
    advanceOneSecond(item.clock);
}

// The last, shorter cue of a PlayItem: r milliseconds from the timeline's start. On the
// playlist timeline the start's milliseconds take part, so its end can pass into the next
// second; the clock shows the second a further whole cue would have shown.
void writeRemainderCue(Walk& walk, Item& item, std::uint32_t r) {
    putCueNumbers(walk, item);
    ++walk.playlistTimeline.nextNumber;
    walk.playlistTimeline.end = walk.playlistTimeline.start;
    addMilliseconds(walk.playlistTimeline.end, r);
    item.timeline.end = item.timeline.start;
    addMilliseconds(item.timeline.end, r);
    putTimingLines(walk, item);
    stepTimeline(walk.playlistTimeline);
    putCueText(walk, item);
}

// One PlayItem: open its file, take its scene, load the clock, the whole-second cues, the
// remainder cue, close.
WriteOutcome writePlayItemCues(Walk& walk, const PlayItemInfo& info) {
    WriteOutcome outcome;
    char streamFileName[kFileNameBufferSize];
    char itemSubtitleFileName[kFileNameBufferSize];
    buildFileName(streamFileName, info.clipName, ".m2ts");
    buildFileName(itemSubtitleFileName, info.clipName, ".srt");
    printMessage(MsgItemStreamName, streamFileName);
    printMessage(MsgItemSrtName, itemSubtitleFileName);

    Item item;
    if (!openOutStream(item.srt, itemSubtitleFileName, itemBuffer, kItemBufferSize)) {
        outcome.status = WriteStatus::ItemOpenFailed;
        return outcome;
    }
    // The checks made the dated scenes as many as the PlayItems, so there is one for each.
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
    if (!closeOutStream(item.srt)) {
        outcome.status = WriteStatus::WriteFailed;
        std::memcpy(outcome.failedFileName, itemSubtitleFileName, kFileNameBufferSize);
    }
    return outcome;
}

} // namespace

WriteOutcome writeSubtitleFiles(ImageView image, std::uint16_t count, FilePos firstPlayItem,
                                const SceneTable& scenes, OutStream& playlistSrt) {
    Walk walk{
        image, scenes, playlistSrt, freshTimeline(), SceneCursor{0, scenes.firstScenePosition}, {}};
    FilePos position = firstPlayItem;
    for (std::uint16_t index = 0; index < count; ++index) {
        const PlayItemRead read = readPlayItem(image, position);
        WriteOutcome outcome = writePlayItemCues(walk, read.info);
        if (outcome.status == WriteStatus::Done && playlistSrt.failed) {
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
