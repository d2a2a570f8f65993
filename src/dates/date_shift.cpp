/*
 * Turns the text of a signed shift into seconds and moves a recording clock by them. Parsing works
 * in local variables and stores the shift only once the whole text has matched. Applying it
 * flattens the clock's fields into one count of seconds, adds the shift and splits the sum again,
 * so carries across minutes, days and years need no cases of their own.
 */
#include "dates/date_shift.hpp"

#include "dates/civil_days.hpp"

namespace datesrt {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Two digits below 60 at `text`; their value in `value`.
bool readSixtieth(const char* text, std::int64_t& value) {
    // The second character is read only after the first proved a digit, so a text that ends early
    // is not read past its terminator.
    if (!isDigit(text[0]) || !isDigit(text[1])) {
        return false;
    }
    value = (text[0] - '0') * 10 + (text[1] - '0');
    return value < 60;
}

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kLastYear = 9999;

} // namespace

bool parseShift(const char* text, DateShift& shift) {
    if (text[0] != '+' && text[0] != '-') {
        return false;
    }
    const bool earlier = text[0] == '-';
    const char* p = text + 1;
    std::int64_t hours = 0;
    int digits = 0;
    // Stopping once the limit is passed keeps a long run of digits from overflowing: hours never
    // exceeds 9999999.
    for (; isDigit(*p) && hours <= kMaxShiftHours; ++p, ++digits) {
        hours = hours * 10 + (*p - '0');
    }
    if (digits == 0 || hours > kMaxShiftHours || *p != ':') {
        return false;
    }
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    if (!readSixtieth(p + 1, minutes)) {
        return false;
    }
    p += 3;
    if (*p == ':') {
        if (!readSixtieth(p + 1, seconds)) {
            return false;
        }
        p += 3;
    }
    if (*p != '\0') {
        return false;
    }
    const std::int64_t total = hours * 3600 + minutes * 60 + seconds;
    shift.seconds = earlier ? -total : total;
    return true;
}

bool applyShift(RecordingClock& clock, DateShift shift) {
    const std::int64_t days = daysFromFields(clock.year, clock.month, clock.day);
    const std::int64_t moment = days * kSecondsPerDay + std::int64_t{clock.hour} * 3600 +
                                std::int64_t{clock.minute} * 60 + clock.second + shift.seconds;
    std::int64_t shiftedDays = moment / kSecondsPerDay;
    std::int64_t secondOfDay = moment % kSecondsPerDay;
    // Division truncates toward zero, so a negative moment needs a borrowed day: -1800 gives day 0
    // and -1800, corrected to day -1 and 84600, which is 23:30:00.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --shiftedDays;
    }
    const CivilDate date = civilFromDays(shiftedDays);
    if (date.year < 0 || date.year > kLastYear) {
        return false;
    }
    clock.year = static_cast<std::uint16_t>(date.year);
    clock.month = static_cast<std::uint8_t>(date.month);
    clock.day = static_cast<std::uint8_t>(date.day);
    clock.hour = static_cast<std::uint8_t>(secondOfDay / 3600);
    clock.minute = static_cast<std::uint8_t>(secondOfDay / 60 % 60);
    clock.second = static_cast<std::uint8_t>(secondOfDay % 60);
    return true;
}

} // namespace datesrt
