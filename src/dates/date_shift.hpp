// The correction for a camera whose clock was wrong: every date shown moved by the same signed
// number of seconds, written "+H:MM" or "+H:MM:SS" ("-" for earlier).
#pragma once

#include <cstdint>

#include "datesrt/records.hpp"

namespace datesrt {

// The most hours of a shift: a camera set 114 years wrong still fits.
inline constexpr std::uint32_t kMaxShiftHours = 999999;

// The form a shift is written in, for the message that refuses another.
inline constexpr char kShiftForm[] = "+H:MM or +H:MM:SS, or - for earlier (+1:00, -0:30, "
                                     "+8760:00:00)";

struct DateShift {
    std::int64_t seconds = 0; // negative: earlier
};

// Reads a shift: a sign, the hours (digits, at most kMaxShiftHours), ":", the minutes (two
// digits, below 60), optionally ":" and the seconds (the same). False, `shift` unchanged, for
// anything else, a missing sign or a space included.
bool parseShift(const char* text, DateShift& shift);

// The date-time `shift` later, across minutes, days, months, years and leap days. The fields
// are taken as the moment they add up to, so a date with a field out of range (a month of 13,
// an hour of 25) comes out as a real one. False, `clock` unchanged, when the result would lie
// before year 0 or after year 9999.
bool applyShift(RecordingClock& clock, DateShift shift);

} // namespace datesrt
