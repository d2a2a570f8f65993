// Cue times and the two cue timelines: "playlist.srt" runs on across PlayItems, an item
// subtitle file starts at zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "subtitle/text_format.hpp"

namespace datesrt {

struct CueTime {
    // Not limited to 24 and wide enough that a playlist of many 26-hour PlayItems (an IN/OUT
    // pair that wraps) never sees its times jump back.
    std::uint32_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint16_t milliseconds = 0;
};

struct CueTimeline {
    CueTime start;
    CueTime end;
    std::int32_t nextNumber = 1;
};

// start 00:00:00,000, end 00:00:01,000, first cue number 1.
CueTimeline freshTimeline();

inline void addOneSecond(CueTime& time) {
    if (++time.seconds < 60) {
        return;
    }
    time.seconds = 0;
    if (++time.minutes < 60) {
        return;
    }
    time.minutes = 0;
    ++time.hours;
}

// Adds r < 1000 milliseconds; at most one carry into the seconds.
void addMilliseconds(CueTime& time, std::uint32_t r);

// After a cue: the next cue starts where this one ended and lasts one second.
inline void stepTimeline(CueTimeline& timeline) {
    timeline.start = timeline.end;
    addOneSecond(timeline.end);
}

// The longest timing line (ten-digit hours on both sides) is well under this.
inline constexpr std::size_t kLineBufferSize = 256;

// The longest lines: "-2147483648" and a line end; ten-digit hours on both sides of the arrow.
inline constexpr std::size_t kMaxCueNumberLine = 13;
inline constexpr std::size_t kMaxTimingLine = 47;

// "%d" and a line end.
std::size_t formatCueNumber(std::int32_t number, char* out);
// "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d" and a line end.
std::size_t formatTimingLine(const CueTimeline& timeline, char* out);

// The text of a timeline's cue-number and timing lines for its next cue, kept in the line
// buffer from one cue to the next so that a whole-second cue rewrites only the digits that
// changed instead of formatting both lines again.
struct TimelineText {
    char* numberLine = nullptr; // formatCueNumber of nextNumber
    std::size_t numberLength = 0;
    char* timingLine = nullptr; // formatTimingLine of start and end
    std::size_t timingLength = 0;
    std::size_t startSeconds = 0; // offsets of the seconds of start and of end in the timing line
    std::size_t endSeconds = 0;
};

// Formats both lines of `timeline` into the places `text` points at.
void formatTimelineText(const CueTimeline& timeline, TimelineText& text);
// Formats the timing line alone, after start or end changed other than by a step.
void formatTimingText(const CueTimeline& timeline, TimelineText& text);

// nextNumber + 1, and its text with it: counted on the ASCII digits. The count wraps like the
// signed 32-bit number it is; a wrapped, negative number is formatted afresh.
inline void nextCueNumber(CueTimeline& timeline, TimelineText& text) {
    timeline.nextNumber =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(timeline.nextNumber) + 1u);
    if (timeline.nextNumber <= 1) {
        text.numberLength = formatCueNumber(timeline.nextNumber, text.numberLine);
        return;
    }
    const std::size_t digits = text.numberLength - kLineEndLength;
    // Nine numbers in ten change only their last digit.
    char& last = text.numberLine[digits - 1];
    if (last != '9') {
        ++last;
        return;
    }
    if (incrementDigits(text.numberLine, digits) != digits) {
        appendLineEnd(text.numberLine + digits + 1);
        ++text.numberLength;
    }
}

// stepTimeline, and the timing line with it. Between whole-second cues a timeline's end is its
// start plus one second, so the step moves both by one second; when neither of them reaches a
// new minute, only their seconds change, and the rest of the line stays as it was.
inline void stepTimeline(CueTimeline& timeline, TimelineText& text) {
    stepTimeline(timeline);
    if (timeline.start.seconds != 0 && timeline.end.seconds != 0) {
        appendPair(text.timingLine + text.startSeconds, timeline.start.seconds);
        appendPair(text.timingLine + text.endSeconds, timeline.end.seconds);
        return;
    }
    formatTimingText(timeline, text);
}

} // namespace datesrt
