// The recording clock: the date-time text and the second-by-second calendar. Its loading from a
// scene's BCD bytes is the reader's (reader_test.cpp).
#include "cue_model.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "cues/recording_clock.hpp"
#include "subtitle/cue_runs.hpp"

namespace datesrt {
namespace {

RecordingClock clockAt(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                       std::uint8_t minute, std::uint8_t second) {
    return RecordingClock{year, month, day, hour, minute, second};
}

std::string dateTimeText(const RecordingClock& clock) {
    char text[kDateTimeBufferSize] = {};
    return std::string(text, formatDateTime(clock, text));
}

// The cue block ends in the date-time line and the empty line that closes the block.
TEST(RecordingClock, CueTextEndsWithTwoCrLf) {
    CueBlock cue;
    cue.clock = clockAt(2008, 9, 10, 14, 24, 20);
    formatCueBlock(cue);
    EXPECT_EQ(std::string(cue.item.text.bytes, cue.item.text.length),
              "1\r\n00:00:00,000 --> 00:00:01,000\r\n2008/09/10 14:24:20\r\n\r\n");
}

struct AdvanceCase {
    const char* name;
    RecordingClock before;
    const char* after;
};

void PrintTo(const AdvanceCase& c, std::ostream* os) {
    *os << c.name;
}

class AdvanceOneSecond : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceOneSecond, CarriesThroughTheCalendar) {
    RecordingClock clock = GetParam().before;
    advanceOneSecond(clock);
    EXPECT_EQ(dateTimeText(clock), GetParam().after);
}

const AdvanceCase kAdvanceCases[] = {
    AdvanceCase{"Second", clockAt(2008, 9, 10, 14, 24, 20), "2008/09/10 14:24:21"},
    AdvanceCase{"Minute", clockAt(2008, 9, 10, 14, 24, 59), "2008/09/10 14:25:00"},
    AdvanceCase{"Day", clockAt(2008, 9, 10, 23, 59, 59), "2008/09/11 00:00:00"},
    AdvanceCase{"ThirtyDayMonth", clockAt(2008, 4, 30, 23, 59, 59), "2008/05/01 00:00:00"},
    AdvanceCase{"NovemberEnd", clockAt(2008, 11, 30, 23, 59, 59), "2008/12/01 00:00:00"},
    AdvanceCase{"YearEnd", clockAt(2008, 12, 31, 23, 59, 59), "2009/01/01 00:00:00"},
    AdvanceCase{"LeapFebruary28", clockAt(2008, 2, 28, 23, 59, 59), "2008/02/29 00:00:00"},
    AdvanceCase{"LeapFebruary29", clockAt(2008, 2, 29, 23, 59, 59), "2008/03/01 00:00:00"},
    AdvanceCase{"CommonFebruary", clockAt(2009, 2, 28, 23, 59, 59), "2009/03/01 00:00:00"},
    // Centuries are leap years only when divisible by 400.
    AdvanceCase{"Century2100", clockAt(2100, 2, 28, 23, 59, 59), "2100/03/01 00:00:00"},
    AdvanceCase{"Century1900", clockAt(1900, 2, 28, 23, 59, 59), "1900/03/01 00:00:00"},
    AdvanceCase{"Century2000", clockAt(2000, 2, 28, 23, 59, 59), "2000/02/29 00:00:00"},
    // Out-of-range fields come back into range at their next carry.
    AdvanceCase{"SecondOutOfRange", clockAt(2008, 9, 10, 14, 24, 75), "2008/09/10 14:25:00"},
    AdvanceCase{"HourOutOfRange", clockAt(2008, 9, 10, 30, 59, 59), "2008/09/11 00:00:00"},
    AdvanceCase{"DayPastMonthEnd", clockAt(2008, 4, 31, 23, 59, 59), "2008/05/01 00:00:00"},
    // A month outside 1..12 counts 31 days and carries like any other.
    AdvanceCase{"MonthZero", clockAt(2008, 0, 31, 23, 59, 59), "2008/01/01 00:00:00"},
    AdvanceCase{"MonthZeroMidway", clockAt(2008, 0, 30, 23, 59, 59), "2008/00/31 00:00:00"},
    AdvanceCase{"MonthThirteen", clockAt(2008, 13, 31, 23, 59, 59), "2009/01/01 00:00:00"},
    AdvanceCase{"MonthOneHundredSixtyFive", clockAt(2008, 165, 31, 23, 59, 59),
                "2009/01/01 00:00:00"},
};

INSTANTIATE_TEST_SUITE_P(Carries, AdvanceOneSecond, ::testing::ValuesIn(kAdvanceCases),
                         [](const ::testing::TestParamInfo<AdvanceCase>& info) {
                             return info.param.name;
                         });

// Many seconds at once land where as many single seconds do, from every starting point of the
// table above (out-of-range fields among them) and across every carry, days and months too.
TEST(RecordingClock, ManySecondsAtOnceGoAsSingleSecondsDo) {
    const std::uint32_t counts[] = {0,    1,    2,     58,    59,    60,    61,     119,   3599,
                                    3600, 3601, 86399, 86400, 86401, 95444, 172800, 200000};
    for (const AdvanceCase& start : kAdvanceCases) {
        for (const std::uint32_t count : counts) {
            RecordingClock single = start.before;
            for (std::uint32_t i = 0; i < count; ++i) {
                advanceOneSecond(single);
            }
            RecordingClock atOnce = start.before;
            advanceSeconds(atOnce, count);
            EXPECT_EQ(dateTimeText(atOnce), dateTimeText(single)) << start.name << " + " << count;
        }
    }
}

// Every month's end, in a common year, a leap year and the two kinds of century, with the
// lengths taken from the standard library's calendar: the second before its last midnight
// reaches the month's last day, the second before the next midnight the next month's first.
TEST(RecordingClock, EveryMonthEndsOnTheCalendarsLastDay) {
    using namespace std::chrono;
    for (const int y : {2009, 2008, 2000, 2100}) {
        for (unsigned m = 1; m <= 12; ++m) {
            const year_month_day_last monthEnd{year{y} / month{m} / last};
            const auto lastDay = static_cast<std::uint8_t>(unsigned{monthEnd.day()});
            for (const std::uint8_t day : {static_cast<std::uint8_t>(lastDay - 1), lastDay}) {
                RecordingClock clock = clockAt(static_cast<std::uint16_t>(y),
                                               static_cast<std::uint8_t>(m), day, 23, 59, 59);
                advanceOneSecond(clock);
                const sys_days midnight =
                    sys_days{year{y} / month{m} / std::chrono::day{day}} + days{1};
                EXPECT_EQ(dateTimeText(clock), test::model::dateTimeText(midnight, 0, 0, 0))
                    << y << "/" << m << "/" << unsigned{day} << " 23:59:59";
            }
        }
    }
}

// A whole day second by second lands exactly one day later.
TEST(RecordingClock, ADayOfSecondsAdvancesOneDay) {
    RecordingClock clock = clockAt(2008, 2, 28, 12, 34, 56);
    for (int second = 0; second < 86400; ++second) {
        advanceOneSecond(clock);
    }
    EXPECT_EQ(dateTimeText(clock), "2008/02/29 12:34:56");
}

} // namespace
} // namespace datesrt
