#include "subtitle/clip_srt.hpp"

#include <cstring>

#include "cues/cue_timeline.hpp"
#include "cues/recording_clock.hpp"
#include "dates/camera_zone.hpp"
#include "dates/date_shift.hpp"
#include "output/text_format.hpp"

namespace datesrt {

namespace {

// The text that the record to come is compared with.
ShownText recordText;

bool sameText(const ShownText& a, const ShownText& b) {
    return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}

// The cue being made, into the stream.
void putPendingCue(ClipSrtWriter& writer) {
    CueTimeline& timeline = writer.cue.timeline;
    timeline.start = cueTimeAt(writer.pendingStartMs);
    timeline.end = cueTimeAt(writer.pendingEndMs);
    const ShownText& text = writer.pendingText;
    if (text.length <= kMaxDateTimeLength) {
        formatBlockText(writer.cue, text.bytes, text.length);
        putBlock(*writer.out, writer.cue.text);
    } else {
        // A text longer than the block holds: the block's number and timing lines, then the
        // text and the two line ends after it.
        formatBlockText(writer.cue, "", 0);
        put(*writer.out, writer.cue.text.bytes, writer.cue.text.dateTime);
        put(*writer.out, text.bytes, text.length);
        put(*writer.out, kLineEnd, kLineEndLength);
        put(*writer.out, kLineEnd, kLineEndLength);
    }
    timeline.nextNumber = cueNumberAfter(timeline.nextNumber, 1);
    ++writer.summary.cues;
}

} // namespace

void beginClipSrt(ClipSrtWriter& writer, OutStream& out, const DateDisplay& display) {
    writer.out = &out;
    writer.cue = FileCue{};
    writer.summary = ClipSrtSummary{};
    writer.display = &display;
    writer.pending = false;
}

void putClipCue(ClipSrtWriter& writer, const CueRecord& record) {
    const DateDisplay& display = *writer.display;
    RecordingClock shifted = record.shown;
    if (writer.summary.outOfYears ||
        (display.shift.seconds != 0 && !applyShift(shifted, display.shift)) ||
        !showDate(display, record.shown, unpackZone(record.zone), recordText.bytes,
                  recordText.length)) {
        writer.summary.outOfYears = true;
        return;
    }
    if (!writer.pending) {
        writer.summary.first = shifted;
    }
    writer.summary.last = shifted;
    // A record that shows the text of the one before (a format without seconds, a zone that
    // changed with a clock that did not) goes on with its cue.
    if (writer.pending && writer.pendingEndMs == record.startMs &&
        sameText(recordText, writer.pendingText)) {
        writer.pendingEndMs = record.endMs;
        return;
    }
    if (writer.pending) {
        putPendingCue(writer);
    }
    writer.pending = true;
    writer.pendingStartMs = record.startMs;
    writer.pendingEndMs = record.endMs;
    writer.pendingText = recordText;
}

bool finishClipSrt(ClipSrtWriter& writer) {
    if (writer.pending && !writer.summary.outOfYears) {
        putPendingCue(writer);
    }
    writer.pending = false;
    return !writer.summary.outOfYears;
}

} // namespace datesrt
