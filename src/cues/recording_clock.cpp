#include "cues/recording_clock.hpp"

#include "output/text_format.hpp"

namespace datesrt {

namespace {

constexpr std::uint8_t commonYearDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::uint8_t leapYearDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

char* appendDateTime(char* out, const RecordingClock& clock) {
    out = appendDecimal(out, clock.year, 4);
    *out++ = '/';
    out = appendDecimal(out, clock.month, 2);
    *out++ = '/';
    out = appendDecimal(out, clock.day, 2);
    *out++ = ' ';
    out = appendDecimal(out, clock.hour, 2);
    *out++ = ':';
    out = appendDecimal(out, clock.minute, 2);
    *out++ = ':';
    return appendDecimal(out, clock.second, 2);
}

// Gregorian: every fourth year, except centuries not divisible by 400.
bool isLeapYear(std::uint16_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// A month byte outside 1..12 (0x00, 0x13, ...) has no table entry; such a month counts 31 days
// and carries on as usual.
std::uint8_t daysInMonth(std::uint16_t year, std::uint8_t month) {
    if (month < 1 || month > 12) {
        return 31;
    }
    return isLeapYear(year) ? leapYearDays[month - 1] : commonYearDays[month - 1];
}

} // namespace

std::size_t formatDateTime(const RecordingClock& clock, char* out) {
    return static_cast<std::size_t>(appendDateTime(out, clock) - out);
}

namespace {

// The month's length is that of the month the day lies in before the advance; it is only
// needed when the day carries, so the leap-year test is left until then.
void carryIntoDay(RecordingClock& clock) {
    if (++clock.day <= daysInMonth(clock.year, clock.month)) {
        return;
    }
    clock.day = 1;
    if (++clock.month <= 12) {
        return;
    }
    clock.month = 1;
    ++clock.year;
}

// `steps` increments of a field that carries on reaching `limit`, at once: gives how often it
// carried. A field at or past its limit carries at its first increment, as a single one would.
std::uint32_t countOn(std::uint8_t& field, std::uint32_t limit, std::uint32_t steps) {
    const std::uint32_t toCarry = field < limit ? limit - field : 1;
    if (steps < toCarry) {
        field = static_cast<std::uint8_t>(field + steps);
        return 0;
    }
    steps -= toCarry;
    field = static_cast<std::uint8_t>(steps % limit);
    return 1 + steps / limit;
}

} // namespace

void carryIntoMinute(RecordingClock& clock) {
    if (++clock.minute < 60) {
        return;
    }
    clock.minute = 0;
    if (++clock.hour < 24) {
        return;
    }
    clock.hour = 0;
    carryIntoDay(clock);
}

void advanceSeconds(RecordingClock& clock, std::uint32_t seconds) {
    const std::uint32_t minutes = countOn(clock.second, 60, seconds);
    const std::uint32_t hours = countOn(clock.minute, 60, minutes);
    for (std::uint32_t days = countOn(clock.hour, 24, hours); days != 0; --days) {
        carryIntoDay(clock);
    }
}

} // namespace datesrt
