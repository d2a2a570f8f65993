// Cue times and the two cue timelines: "playlist.srt" runs on across PlayItems, an item
// subtitle file starts at zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace datesrt {

struct CueTime {
    // Not limited to 24 and wide enough that a playlist of many 26-hour PlayItems (an IN/OUT
    // pair that wraps) never sees its times jump back; past 2^32 - 1 it wraps, by its type.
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

// The cue number `steps` further on. Cue numbers are the signed 32-bit numbers "%d" shows and
// wrap like them: past the largest they go on from the smallest, below zero.
inline std::int32_t cueNumberAfter(std::int32_t number, std::uint32_t steps) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number) + steps);
}

// The cue time `ms` milliseconds from the start, its hours wrapping past 2^32 - 1 as those of
// a timeline stepped on a second at a time do.
inline CueTime cueTimeAt(std::uint64_t ms) {
    CueTime time;
    time.hours = static_cast<std::uint32_t>(ms / 3600000);
    time.minutes = static_cast<std::uint8_t>(ms / 60000 % 60);
    time.seconds = static_cast<std::uint8_t>(ms / 1000 % 60);
    time.milliseconds = static_cast<std::uint16_t>(ms % 1000);
    return time;
}

// start 00:00:00,000, end 00:00:01,000, first cue number 1.
CueTimeline freshTimeline();

inline void addOneSecond(CueTime& time) {
    if (++time.seconds < 60) {
        return;
    }
    time.seconds = 0;
    if (++time.minutes == 60) {
        time.minutes = 0;
        ++time.hours;
    }
}

// Adds r < 1000 milliseconds; at most one carry into the seconds.
void addMilliseconds(CueTime& time, std::uint32_t r);

// After a cue: the next cue starts where this one ended and lasts one second.
inline void stepTimeline(CueTimeline& timeline) {
    timeline.start = timeline.end;
    addOneSecond(timeline.end);
}

// The longest lines: "-2147483648" and a line end; ten-digit hours on both sides of the arrow.
inline constexpr std::size_t kMaxCueNumberLine = 13;
inline constexpr std::size_t kMaxTimingLine = 47;

// What stands between a cue's start and end on its timing line.
inline constexpr char kTimingArrow[] = " --> ";
inline constexpr std::size_t kTimingArrowLength = sizeof kTimingArrow - 1;

} // namespace datesrt
