#include "driver/clip/srt_output.hpp"

namespace datesrt {

namespace {

void takeCue(void* writer, const CueRecord& record) {
    putClipCue(*static_cast<ClipSrtWriter*>(writer), record);
}

// The writer, its stream and the stream's buffer, one for the run: at namespace scope, so that
// they are made before main like the run's other state, and no function-local guard (a C++
// run-time call) is needed. A clip's file is some 60 bytes a second of video.
constexpr std::size_t kSrtBufferSize = std::size_t{64} * 1024;
char srtBuffer[kSrtBufferSize];
OutStream srtStream;
ClipSrtWriter writer;

} // namespace

bool writeClipSrt(Timeline& timeline, OutputFile& output, const DateDisplay& display,
                  ClipSrtSummary& summary) {
    // The file stays open after the stream's close (it is not the stream's): it is committed.
    attachOutStream(srtStream, output.file, srtBuffer, kSrtBufferSize);
    beginClipSrt(writer, srtStream, display);
    bool written = handCueRecords(timeline, CueSink{takeCue, &writer});
    written = finishClipSrt(writer) && written;
    written = closeOutStream(srtStream) && written;
    summary = writer.summary;
    if (!written) {
        discardOutput(output);
        return false;
    }
    return commitOutput(output);
}

} // namespace datesrt
