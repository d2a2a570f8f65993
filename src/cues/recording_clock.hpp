// The recording clock: the wall-clock date-time the cues show, a plain calendar counter with no
// time zone and no link to the machine's clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datesrt/records.hpp"
#include "output/text_format.hpp"

namespace datesrt {

// The date-time text "%04d/%02d/%02d %02d:%02d:%02d" is at most 25 characters: out-of-range
// fields give a five-digit year and three digits elsewhere ("16665/165/165 165:165:165").
inline constexpr std::size_t kMaxDateTimeLength = 25;
// Room for the longest text and a terminator.
inline constexpr std::size_t kDateTimeBufferSize = 30;
static_assert(kDateTimeBufferSize > kMaxDateTimeLength);

// Writes the date-time text into a buffer of kDateTimeBufferSize (no terminator, no line end)
// and returns its length.
std::size_t formatDateTime(const RecordingClock& clock, char* out);
// The cue's text line and the empty line that closes its block: the date-time and two line ends.
inline constexpr std::size_t kMaxCueText = kMaxDateTimeLength + 2 * kLineEndLength;

// advanceOneSecond from the minute up, once the second has carried.
void carryIntoMinute(RecordingClock& clock);

// `seconds` seconds on, as that many advanceOneSecond would go.
void advanceSeconds(RecordingClock& clock, std::uint32_t seconds);

// The next second. Out-of-range fields (a second of 75, an hour of 30) come back into range at
// their next carry.
inline void advanceOneSecond(RecordingClock& clock) {
    if (++clock.second < 60) {
        return;
    }
    clock.second = 0;
    carryIntoMinute(clock);
}

} // namespace datesrt
