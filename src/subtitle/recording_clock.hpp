// The recording clock: the wall-clock date-time a PlayItem's cues show, a plain calendar counter
// with no time zone and no link to the machine's clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datesrt/records.hpp"

namespace datesrt {

// "%04d/%02d/%02d %02d:%02d:%02d" of out-of-range fields is at most 25 characters.
inline constexpr std::size_t kDateTimeBufferSize = 30;

RecordingClock loadRecordingClock(const SceneRecord& scene);

// Writes the date-time text "%04d/%02d/%02d %02d:%02d:%02d" (no terminator, no line end) and
// returns the position after it.
char* appendDateTime(char* out, const RecordingClock& clock);
// The same into a buffer of kDateTimeBufferSize; returns its length.
std::size_t formatDateTime(const RecordingClock& clock, char* out);
// The cue's text line and the empty line that closes its block: the date-time and two line ends.
std::size_t formatCueText(const RecordingClock& clock, char* out);
// At most 25 characters of date-time and two line ends.
inline constexpr std::size_t kMaxCueText = 25 + 2 * 2;

// advanceOneSecond from the minute up, once the second has carried.
void carryIntoMinute(RecordingClock& clock);

// The next second. Out-of-range fields (a second of 75, an hour of 30) come back into range at
// their next carry.
inline void advanceOneSecond(RecordingClock& clock) {
    if (++clock.second < 60) {
        return;
    }
    clock.second = 0;
    carryIntoMinute(clock);
}

bool isLeapYear(std::uint16_t year);
std::uint8_t daysInMonth(std::uint16_t year, std::uint8_t month);

} // namespace datesrt
