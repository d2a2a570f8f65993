// Cue times and the two cue timelines: "playlist.srt" runs on across PlayItems, an item
// subtitle file starts at zero.
#pragma once

#include <cstddef>
#include <cstdint>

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

void addOneSecond(CueTime& time);
// Adds r < 1000 milliseconds; at most one carry into the seconds.
void addMilliseconds(CueTime& time, std::uint32_t r);
// After a cue: the next cue starts where this one ended and lasts one second.
void stepTimeline(CueTimeline& timeline);

// The longest timing line (ten-digit hours on both sides) is well under this.
inline constexpr std::size_t kLineBufferSize = 256;

// "%d" and a line end.
std::size_t formatCueNumber(std::int32_t number, char* out);
// "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d" and a line end.
std::size_t formatTimingLine(const CueTimeline& timeline, char* out);

} // namespace datesrt
