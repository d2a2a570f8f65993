// Days counted on the proleptic Gregorian calendar, so that a date moves by any number of
// seconds with one addition and comes back as year, month and day.
#pragma once

#include <cstdint>

namespace datesrt {

// A calendar date; the month 1 to 12, the day 1 up to the month's length.
struct CivilDate {
    std::int64_t year = 0;
    std::uint32_t month = 1;
    std::uint32_t day = 1;
};

// Days from 1970-01-01 to the date (negative before it). The year is counted from March, so
// that the leap day is the last day of its year and the month lengths follow one pattern:
// 153 days every five months from March on. 400 years are always 146097 days.
inline std::int64_t daysFromCivil(const CivilDate& date) {
    const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The date `days` days from 1970-01-01: daysFromCivil undone.
inline CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<std::uint32_t>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month =
        static_cast<std::uint32_t>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

// Days from 1970-01-01 to the day `day` of month `month` of `year`, any of them out of range:
// the month carried into the year first (0 is the December before, 13 the January after), the
// day then counted on from the month's first.
inline std::int64_t daysFromFields(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t monthsFromYear0 = year * 12 + month - 1;
    const std::int64_t wholeYear =
        monthsFromYear0 >= 0 ? monthsFromYear0 / 12 : (monthsFromYear0 - 11) / 12;
    const auto monthInYear = static_cast<std::uint32_t>(monthsFromYear0 - wholeYear * 12 + 1);
    return daysFromCivil(CivilDate{wholeYear, monthInYear, 1}) + day - 1;
}

// The day of the week, 0 for Sunday: 1970-01-01 was a Thursday.
inline std::uint32_t weekdayOfDays(std::int64_t days) {
    const std::int64_t weekday = (days + 4) % 7;
    return static_cast<std::uint32_t>(weekday < 0 ? weekday + 7 : weekday);
}

} // namespace datesrt
