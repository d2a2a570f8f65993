/*
 * Sets up a new timeline, adds milliseconds to a cue time, and writes the cue number and timing
 * lines as text. The formatters write at the caller's pointer, so the caller provides the room,
 * and return the length with the line end counted.
 */
#include "subtitle/cue_timeline.hpp"

#include "subtitle/text_format.hpp"

namespace datesrt {

CueTimeline freshTimeline() {
    CueTimeline timeline;
    timeline.end.seconds = 1;
    return timeline;
}

void addMilliseconds(CueTime& time, std::uint32_t r) {
    // Both parts are below 1000, so the sum is at most 1998 and one carry is enough: 900 + 250
    // leaves 150 and moves the time one second on.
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

char* appendCueTime(char* out, const CueTime& time) {
    out = appendDecimal(out, time.hours, 2);
    *out++ = ':';
    out = appendDecimal(out, time.minutes, 2);
    *out++ = ':';
    out = appendDecimal(out, time.seconds, 2);
    *out++ = ',';
    return appendDecimal(out, time.milliseconds, 3);
}

std::size_t formatTimingLine(const CueTimeline& timeline, char* out) {
    char* p = appendCueTime(out, timeline.start);
    std::memcpy(p, kTimingArrow, kTimingArrowLength);
    p = appendLineEnd(appendCueTime(p + kTimingArrowLength, timeline.end));
    return static_cast<std::size_t>(p - out);
}

} // namespace datesrt
