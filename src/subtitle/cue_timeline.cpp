#include "subtitle/cue_timeline.hpp"

#include "subtitle/text_format.hpp"

namespace datesrt {

CueTimeline freshTimeline() {
    CueTimeline timeline;
    timeline.end.seconds = 1;
    return timeline;
}

void addMilliseconds(CueTime& time, std::uint32_t r) {
    const std::uint32_t sum = time.milliseconds + r;
    if (sum < 1000) {
        time.milliseconds = static_cast<std::uint16_t>(sum);
        return;
    }
    time.milliseconds = static_cast<std::uint16_t>(sum - 1000);
    addOneSecond(time);
}

std::size_t formatCueNumber(std::int32_t number, char* out) {
    char* p = appendLineEnd(appendSigned(out, number));
    return static_cast<std::size_t>(p - out);
}

namespace {

// Writes "HH:MM:SS,mmm" and notes where its seconds stand.
char* appendCueTime(char* out, const CueTime& time, char*& seconds) {
    out = appendDecimal(out, time.hours, 2);
    *out++ = ':';
    out = appendDecimal(out, time.minutes, 2);
    *out++ = ':';
    seconds = out;
    out = appendDecimal(out, time.seconds, 2);
    *out++ = ',';
    return appendDecimal(out, time.milliseconds, 3);
}

// The timing line at `out`; the seconds of start and end are noted.
std::size_t formatTimingLine(const CueTimeline& timeline, char* out, char*& startSeconds,
                             char*& endSeconds) {
    char* p = appendCueTime(out, timeline.start, startSeconds);
    std::memcpy(p, " --> ", 5);
    p = appendLineEnd(appendCueTime(p + 5, timeline.end, endSeconds));
    return static_cast<std::size_t>(p - out);
}

} // namespace

std::size_t formatTimingLine(const CueTimeline& timeline, char* out) {
    char* startSeconds = nullptr;
    char* endSeconds = nullptr;
    return formatTimingLine(timeline, out, startSeconds, endSeconds);
}

void formatTimingText(const CueTimeline& timeline, TimelineText& text) {
    char* startSeconds = nullptr;
    char* endSeconds = nullptr;
    text.timingLength = formatTimingLine(timeline, text.timingLine, startSeconds, endSeconds);
    text.startSeconds = static_cast<std::size_t>(startSeconds - text.timingLine);
    text.endSeconds = static_cast<std::size_t>(endSeconds - text.timingLine);
}

void formatTimelineText(const CueTimeline& timeline, TimelineText& text) {
    text.numberLength = formatCueNumber(timeline.nextNumber, text.numberLine);
    formatTimingText(timeline, text);
}

} // namespace datesrt
