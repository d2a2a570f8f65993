#include "clip/clip_srt.hpp"

#include "clip/clip_files.hpp"
#include "subtitle/cue_block.hpp"
#include "subtitle/cue_timeline.hpp"
#include "subtitle/out_stream.hpp"
#include "subtitle/recording_clock.hpp"

namespace datesrt {

namespace {

// A clip's file is some 60 bytes a second of video.
constexpr std::size_t kSrtBufferSize = std::size_t{64} * 1024;
char srtBuffer[kSrtBufferSize];

CueTime cueTimeOf(std::uint64_t ms) {
    CueTime time;
    const std::uint64_t hours = ms / 3600000;
    time.hours = hours > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(hours);
    time.minutes = static_cast<std::uint8_t>(ms / 60000 % 60);
    time.seconds = static_cast<std::uint8_t>(ms / 1000 % 60);
    time.milliseconds = static_cast<std::uint16_t>(ms % 1000);
    return time;
}

void putCue(OutStream& out, FileCue& cue, const RecordingClock& clock, std::uint64_t startMs,
            std::uint64_t endMs) {
    CueTimeline& timeline = cue.timeline;
    timeline.start = cueTimeOf(startMs);
    timeline.end = cueTimeOf(endMs);
    char dateTime[kDateTimeBufferSize];
    const std::size_t length = formatDateTime(clock, dateTime);
    formatBlockText(cue, dateTime, length);
    putBlock(out, cue.text);
    // Cue numbers wrap like the signed 32-bit numbers of the playlist's files.
    timeline.nextNumber =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(timeline.nextNumber) + 1u);
}

// Every cue into the stream; false when the runs could not be read back.
bool putCues(OutStream& out, FrameRuns& runs, ClipSrtSummary& summary) {
    RunStore& store = runs.runs;
    DateRun run;
    if (!beginReadingRuns(store) || !nextRun(store, run)) {
        return false;
    }
    summary.first = run.clock;
    summary.cues = 0;
    FileCue cue;
    for (;;) {
        DateRun next;
        const bool more = nextRun(store, next);
        const std::uint64_t startMs = frameTimeMs(runs, run.firstPts);
        const std::uint64_t endMs = more ? frameTimeMs(runs, next.firstPts)
                                         : frameTimeMs(runs, runs.lastPts) + frameIntervalMs(runs);
        putCue(out, cue, run.clock, startMs, endMs);
        ++summary.cues;
        if (!more) {
            break;
        }
        run = next;
    }
    summary.last = run.clock;
    return !store.failed;
}

} // namespace

bool writeClipSrt(FrameRuns& runs, OutputFile& output, ClipSrtSummary& summary) {
    OutStream out;
    attachOutStream(out, output.file, srtBuffer, kSrtBufferSize);
    bool written = putCues(out, runs, summary);
    written = closeOutStream(out) && written;
    if (!written) {
        discardOutput(output);
        return false;
    }
    return commitOutput(output);
}

} // namespace datesrt
