#include "driver/clip/srt_output.hpp"

namespace datesrt {

namespace {

void takeCue(void* writer, const CueRecord& record) {
    putClipCue(*static_cast<ClipSrtWriter*>(writer), record);
}

// The writer and its buffers, one for the run: at namespace scope, so that it is made before
// main like the run's other state, and no function-local guard (a C++ run-time call) is needed.
ClipSrtWriter writer;

} // namespace

bool writeClipSrt(Timeline& timeline, OutputFile& output, const DateDisplay& display,
                  ClipSrtSummary& summary) {
    beginClipSrt(writer, output.file, display);
    bool written = handCueRecords(timeline, CueSink{takeCue, &writer});
    written = finishClipSrt(writer) && written;
    summary = writer.summary;
    if (!written) {
        discardOutput(output);
        return false;
    }
    return commitOutput(output);
}

} // namespace datesrt
