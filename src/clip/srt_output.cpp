/*
 * Passes a clip's frame runs as cue records through one writer into the output file, then commits
 * the file, or discards it if a step failed.
 */
#include "clip/srt_output.hpp"

namespace datesrt {

namespace {

void takeCue(void* writer, const CueRecord& record) {
    putClipCue(*static_cast<ClipSrtWriter*>(writer), record);
}

} // namespace

bool writeClipSrt(FrameRuns& runs, OutputFile& output, const DateDisplay& display,
                  ClipSrtSummary& summary) {
    static ClipSrtWriter writer;
    beginClipSrt(writer, output.file, display);
    bool written = handCueRecords(runs, CueSink{takeCue, &writer});
    // The finish call stands first so that it runs even when handing over the cues failed.
    written = finishClipSrt(writer) && written;
    summary = writer.summary;
    if (!written) {
        discardOutput(output);
        return false;
    }
    return commitOutput(output);
}

} // namespace datesrt
