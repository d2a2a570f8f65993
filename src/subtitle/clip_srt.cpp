#include "subtitle/clip_srt.hpp"

#include "cues/cue_timeline.hpp"
#include "cues/recording_clock.hpp"

namespace datesrt {

namespace {

// A clip's file is some 60 bytes a second of video.
constexpr std::size_t kSrtBufferSize = std::size_t{64} * 1024;
char srtBuffer[kSrtBufferSize];

} // namespace

void beginClipSrt(ClipSrtWriter& writer, std::FILE* file) {
    attachOutStream(writer.out, file, srtBuffer, kSrtBufferSize);
    writer.cue = FileCue{};
    writer.summary = ClipSrtSummary{};
}

void putClipCue(ClipSrtWriter& writer, const CueRecord& record) {
    CueTimeline& timeline = writer.cue.timeline;
    timeline.start = cueTimeAt(record.startMs);
    timeline.end = cueTimeAt(record.endMs);
    char dateTime[kDateTimeBufferSize];
    const std::size_t length = formatDateTime(record.shown, dateTime);
    formatBlockText(writer.cue, dateTime, length);
    putBlock(writer.out, writer.cue.text);
    timeline.nextNumber = cueNumberAfter(timeline.nextNumber, 1);
    if (writer.summary.cues == 0) {
        writer.summary.first = record.shown;
    }
    writer.summary.last = record.shown;
    ++writer.summary.cues;
}

bool finishClipSrt(ClipSrtWriter& writer) {
    return closeOutStream(writer.out);
}

} // namespace datesrt
