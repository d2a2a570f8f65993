// The recording clock: the wall-clock date-time a PlayItem's cues show, a plain calendar counter
// with no time zone and no link to the machine's clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datesrt/records.hpp"
#include "subtitle/text_format.hpp"

namespace datesrt {

// "%04d/%02d/%02d %02d:%02d:%02d" of out-of-range fields is at most 25 characters.
inline constexpr std::size_t kDateTimeBufferSize = 30;

RecordingClock loadRecordingClock(const SceneRecord& scene);

// Writes the date-time text (no terminator, no line end) and returns its length.
std::size_t formatDateTime(const RecordingClock& clock, char* out);
// The cue's text line and the empty line that closes its block: the date-time and two line ends.
std::size_t formatCueText(const RecordingClock& clock, char* out);
// At most 25 characters of date-time and two line ends.
inline constexpr std::size_t kMaxCueText = 25 + 2 * 2;

void advanceOneSecond(RecordingClock& clock);

// The cue text of the clock, kept in the line buffer from one cue to the next so that each
// advance rewrites only the digits that changed.
struct ClockText {
    char* text = nullptr; // formatCueText of the clock
    std::size_t length = 0;
    std::size_t secondOffset = 0; // where the two digits of the second stand
};

// Formats the cue text of `clock` into the place `text` points at.
void formatClockText(const RecordingClock& clock, ClockText& text);

// advanceOneSecond, and the cue text with it. Below 59 the second goes up without a carry, and
// it had two digits before and has after, so only those two change.
inline void advanceOneSecond(RecordingClock& clock, ClockText& text) {
    if (clock.second < 59) {
        ++clock.second;
        appendPair(text.text + text.secondOffset, clock.second);
        return;
    }
    advanceOneSecond(clock);
    formatClockText(clock, text);
}

bool isLeapYear(std::uint16_t year);
std::uint8_t daysInMonth(std::uint16_t year, std::uint8_t month);

} // namespace datesrt
