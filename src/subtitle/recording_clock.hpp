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

// Writes the date-time text (no terminator, no line end) and returns its length.
std::size_t formatDateTime(const RecordingClock& clock, char* out);
// The cue's text line and the empty line that closes its block: the date-time and two line ends.
std::size_t formatCueText(const RecordingClock& clock, char* out);

void advanceOneSecond(RecordingClock& clock);

bool isLeapYear(std::uint16_t year);
std::uint8_t daysInMonth(std::uint16_t year, std::uint8_t month);

} // namespace datesrt
