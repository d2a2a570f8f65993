#include "subtitle/subtitle_writer.hpp"

#include <cassert>
#include <cstring>

#include "datesrt/messages.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "subtitle/cue_block.hpp"
#include "subtitle/recording_clock.hpp"

namespace datesrt {

namespace {

// Both subtitle files' stream buffers, "playlist.srt" and the current PlayItem's file; each
// fills up before it goes out in one write. Whole runs timed against the bare writing of their
// output (bench/run.sh) came out alike from 256 KiB to 1 MiB on tmpfs and ext4; below that the
// many writes cost on ext4, above it both got slower. 512 KiB is in the middle of that range.
constexpr std::size_t kStreamBufferSize = std::size_t{512} * 1024;
struct StreamBuffers {
    char playlistSrt[kStreamBufferSize];
    char itemSrt[kStreamBufferSize];
};
StreamBuffers streamBuffers;

// State of one walk over the PlayItems.
struct Walk {
    ImageView image;
    const SceneTable& scenes;
    OutStream& playlistSrt;
    SceneCursor cursor;
    CueBlock cue;
};

// One copy of each file's block into its stream.
void putCue(Walk& walk, OutStream& itemSrt) {
    put(walk.playlistSrt, walk.cue.playlistText.bytes, walk.cue.playlistText.length);
    put(itemSrt, walk.cue.itemText.bytes, walk.cue.itemText.length);
}

void writeWholeSecondCue(Walk& walk, OutStream& itemSrt) {
    putCue(walk, itemSrt);
    advanceCue(walk.cue);
}

// The last, shorter cue of a PlayItem shows the second that a further whole cue would have
// shown; the playlist timeline goes on from its end.
void writeRemainderCue(Walk& walk, OutStream& itemSrt, std::uint32_t r) {
    shortenCue(walk.cue, r);
    putCue(walk, itemSrt);
    advanceCue(walk.cue);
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

    OutStream itemSrt;
    if (!openOutStream(itemSrt, itemSubtitleFileName, streamBuffers.itemSrt, kStreamBufferSize)) {
        outcome.status = WriteStatus::ItemOpenFailed;
        return outcome;
    }
    // The checks made the dated scenes as many as the PlayItems, so there is one for each.
    SceneRecord scene;
    [[maybe_unused]] const bool dated = nextDatedScene(walk.image, walk.scenes, walk.cursor, scene);
    assert(dated);
    beginPlayItem(walk.cue, loadRecordingClock(scene));
    char dateTime[kDateTimeBufferSize] = {};
    formatDateTime(walk.cue.clock, dateTime);
    printMessage(MsgSceneDate, dateTime);

    const std::uint32_t wholeSeconds = info.durationMs / 1000;
    const std::uint32_t remainderMs = info.durationMs % 1000;
    for (std::uint32_t cue = 0; cue < wholeSeconds; ++cue) {
        writeWholeSecondCue(walk, itemSrt);
    }
    if (remainderMs != 0) {
        writeRemainderCue(walk, itemSrt, remainderMs);
    }
    if (!closeOutStream(itemSrt)) {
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
                                const SceneTable& scenes, OutStream& playlistSrt) {
    Walk walk{image, scenes, playlistSrt, SceneCursor{0, scenes.firstScenePosition}, CueBlock{}};
    FilePos position = firstPlayItem;
    for (std::uint16_t index = 0; index < count; ++index) {
        // The checks walked these same records: each lies inside the image (readPlayItem
        // asserts it) and its clip name makes a portable file name.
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
