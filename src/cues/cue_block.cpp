/*
 * Lays out one cue as text in a fixed buffer, front to back, and notes the byte offsets of the
 * fields that change between cues. Each append step returns the position after what it wrote and
 * the next step starts there, so an offset is only right if taken at its place in that chain.
 */
#include "cues/cue_block.hpp"

#include <cassert>

#include "output/text_format.hpp"

namespace datesrt {

namespace {

// A byte is wide enough: a block has at most kBlockCopy (96) bytes.
std::uint8_t offsetOf(const CueBlockText& text, const char* at) {
    return static_cast<std::uint8_t>(at - text.bytes);
}

// Writes "%02d:%02d:%02d,%03d" of hours, minutes, seconds and milliseconds, noting where each
// of the first three fields stands, and returns the position after it.
char* appendCueTime(const CueBlockText& text, char* out, const CueTime& time, CueTimeDigits& at) {
    at.hours = offsetOf(text, out);
    out = appendDecimal(out, time.hours, 2);
    *out++ = ':';
    at.minutes = offsetOf(text, out);
    out = appendPair(out, time.minutes);
    *out++ = ':';
    at.seconds = offsetOf(text, out);
    out = appendPair(out, time.seconds);
    *out++ = ',';
    return appendDecimal(out, time.milliseconds, 3);
}

} // namespace

void formatBlockText(FileCue& file, const char* dateTime, std::size_t dateTimeLength) {
    assert(dateTimeLength <= kMaxDateTimeLength);
    CueBlockText& text = file.text;
    const CueTimeline& timeline = file.timeline;
    char* p = appendSigned(text.bytes, timeline.nextNumber);
    text.lastDigit = offsetOf(text, p - 1);
    p = appendCueTime(text, appendLineEnd(p), timeline.start, text.start);
    std::memcpy(p, kTimingArrow, kTimingArrowLength);
    p = appendCueTime(text, p + kTimingArrowLength, timeline.end, text.end);
    p = appendLineEnd(p);
    text.dateTime = offsetOf(text, p);
    std::memcpy(p, dateTime, dateTimeLength);
    p += dateTimeLength;
    // Counted back from the end, since wider fields earlier in the text move the second.
    text.clockSecond = offsetOf(text, p - 2);
    p = appendLineEnd(appendLineEnd(p));
    text.length = offsetOf(text, p);
}

} // namespace datesrt
