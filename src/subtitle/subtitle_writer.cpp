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

// The line buffer is cut into fixed regions, one per kind of line, where each line's text is
// kept from one cue to the next. A region is as long as the fixed-size copy that putLine makes
// of it, and that is at least as long as the longest line of its kind.
constexpr std::size_t kNumberRegion = 16;
constexpr std::size_t kTimingRegion = 48;
constexpr std::size_t kCueTextRegion = 32;
static_assert(kNumberRegion >= kMaxCueNumberLine && kTimingRegion >= kMaxTimingLine &&
              kCueTextRegion >= kMaxCueText);
constexpr std::size_t kPlaylistNumberAt = 0;
constexpr std::size_t kItemNumberAt = kPlaylistNumberAt + kNumberRegion;
constexpr std::size_t kPlaylistTimingAt = kItemNumberAt + kNumberRegion;
constexpr std::size_t kItemTimingAt = kPlaylistTimingAt + kTimingRegion;
constexpr std::size_t kCueTextAt = kItemTimingAt + kTimingRegion;
static_assert(kCueTextAt + kCueTextRegion <= kLineBufferSize);

// State of one walk over the PlayItems. Its texts point into its own line buffer, so a Walk
// stays where it was made.
struct Walk {
    ImageView image;
    const SceneTable& scenes;
    OutStream& playlistSrt;
    CueTimeline playlistTimeline = freshTimeline();
    SceneCursor cursor;
    char line[kLineBufferSize] = {};
    TimelineText playlistText{line + kPlaylistNumberAt, 0, line + kPlaylistTimingAt};
    // The cue text is made once per cue and written to both files.
    ClockText cueText{line + kCueTextAt};
};

// The PlayItem being written.
struct Item {
    OutStream srt;
    CueTimeline timeline = freshTimeline();
    TimelineText text;
    RecordingClock clock;
};

void putCueNumbers(Walk& walk, Item& item) {
    putLine<kNumberRegion>(walk.playlistSrt, walk.playlistText.numberLine,
                           walk.playlistText.numberLength);
    putLine<kNumberRegion>(item.srt, item.text.numberLine, item.text.numberLength);
}

void putTimingLines(Walk& walk, Item& item) {
    putLine<kTimingRegion>(walk.playlistSrt, walk.playlistText.timingLine,
                           walk.playlistText.timingLength);
    putLine<kTimingRegion>(item.srt, item.text.timingLine, item.text.timingLength);
}

// The same date-time text closes the cue in both files.
void putCueText(Walk& walk, Item& item) {
    putLine<kCueTextRegion>(walk.playlistSrt, walk.cueText.text, walk.cueText.length);
    putLine<kCueTextRegion>(item.srt, walk.cueText.text, walk.cueText.length);
}

// Every line's text stands ready from the cue before (or from the start of the PlayItem); each
// step below rewrites only the digits the next cue changes.
void writeWholeSecondCue(Walk& walk, Item& item) {
    putCueNumbers(walk, item);
    nextCueNumber(walk.playlistTimeline, walk.playlistText);
    nextCueNumber(item.timeline, item.text);
    putTimingLines(walk, item);
    stepTimeline(walk.playlistTimeline, walk.playlistText);
    stepTimeline(item.timeline, item.text);
    putCueText(walk, item);
    advanceOneSecond(item.clock, walk.cueText);
}

// The last, shorter cue of a PlayItem: r milliseconds from the timeline's start. On the
// playlist timeline the start's milliseconds take part, so its end can pass into the next
// second; the clock shows the second a further whole cue would have shown. Its timing lines
// are formatted afresh, and so is the playlist's once it has stepped past the cue.
void writeRemainderCue(Walk& walk, Item& item, std::uint32_t r) {
    putCueNumbers(walk, item);
    nextCueNumber(walk.playlistTimeline, walk.playlistText);
    walk.playlistTimeline.end = walk.playlistTimeline.start;
    addMilliseconds(walk.playlistTimeline.end, r);
    item.timeline.end = item.timeline.start;
    addMilliseconds(item.timeline.end, r);
    formatTimingText(walk.playlistTimeline, walk.playlistText);
    formatTimingText(item.timeline, item.text);
    putTimingLines(walk, item);
    stepTimeline(walk.playlistTimeline);
    formatTimingText(walk.playlistTimeline, walk.playlistText);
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
    item.text = TimelineText{walk.line + kItemNumberAt, 0, walk.line + kItemTimingAt};
    formatTimelineText(item.timeline, item.text);
    // The checks made the dated scenes as many as the PlayItems, so there is one for each.
    SceneRecord scene;
    nextDatedScene(walk.image, walk.scenes, walk.cursor, scene);
    item.clock = loadRecordingClock(scene);
    formatClockText(item.clock, walk.cueText);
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
    Walk walk{image, scenes, playlistSrt, freshTimeline(),
              SceneCursor{0, scenes.firstScenePosition}};
    formatTimelineText(walk.playlistTimeline, walk.playlistText);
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
