#include "clip/clip_srt.hpp"

#include "clip/clip_files.hpp"
#include "cues/cue_block.hpp"
#include "cues/cue_timeline.hpp"
#include "cues/recording_clock.hpp"
#include "output/out_stream.hpp"

namespace datesrt {

namespace {

// A clip's file is some 60 bytes a second of video.
constexpr std::size_t kSrtBufferSize = std::size_t{64} * 1024;
// A single static buffer serves the output stream, so two calls of writeClipSrt must not overlap.
char srtBuffer[kSrtBufferSize];

void putCue(OutStream& out, FileCue& cue, const RecordingClock& clock, std::uint64_t startMs,
            std::uint64_t endMs) {
    CueTimeline& timeline = cue.timeline;
    timeline.start = cueTimeAt(startMs);
    timeline.end = cueTimeAt(endMs);
    char dateTime[kDateTimeBufferSize];
    const std::size_t length = formatDateTime(clock, dateTime);
    formatBlockText(cue, dateTime, length);
    putBlock(out, cue.text);
    timeline.nextNumber = cueNumberAfter(timeline.nextNumber, 1);
}

// Every cue into the stream; false when the runs could not be read back.
bool putCues(OutStream& out, FrameRuns& runs, ClipSrtSummary& summary) {
    RunStore& store = runs.store;
    DateRun run;
    if (!beginReadingRuns(store) || !nextRun(store, run)) {
        return false;
    }
    summary.cues = 0;
    FileCue cue;
    for (;;) {
        DateRun next;
        const bool more = nextRun(store, next);
        const std::uint64_t startMs = frameTimeMs(runs, run.firstPts);
        const std::uint64_t endMs = more ? frameTimeMs(runs, next.firstPts)
                                         : frameTimeMs(runs, runs.lastPts) + frameIntervalMs(runs);
        // A run that the next one follows within its millisecond is shown by no player: it has
        // no cue, and no cue is of no length.
        if (endMs > startMs) {
            if (summary.cues == 0) {
                summary.first = run.clock;
            }
            putCue(out, cue, run.clock, startMs, endMs);
            ++summary.cues;
        }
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
