// The dates engine: the shift of a camera's clock, the cue text's format and the camera's zone.
// The calendar is checked against the standard library's.
#include "case_name.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cues/recording_clock.hpp"
#include "dates/camera_zone.hpp"
#include "dates/date_format.hpp"
#include "dates/date_shift.hpp"

namespace datesrt {
namespace {

using test::caseName;

// Narrows plain numbers to the clock's field widths, 16 bits for the year and 8 for the others, so
// the tables below need no casts. Nothing checks a range: month 13 or hour 25 goes through as
// given, which several cases rely on, while a number too wide for its field would wrap silently.
RecordingClock clockAt(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                       unsigned second) {
    return RecordingClock{static_cast<std::uint16_t>(year),  static_cast<std::uint8_t>(month),
                          static_cast<std::uint8_t>(day),    static_cast<std::uint8_t>(hour),
                          static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second)};
}

// Gives the clock's text as a string of exactly the length formatDateTime returns. The buffer is
// filled while the constructor's arguments are evaluated, so the text is there before the string
// copies it, and no terminator is needed.
std::string textOf(const RecordingClock& clock) {
    char text[kDateTimeBufferSize] = {};
    return std::string(text, formatDateTime(clock, text));
}

// ---------------------------------------------------------------------------------------------
// Reading a shift.

struct ShiftTextCase {
    const char* name;
    const char* text;
    bool read;
    // A refused case carries 0 here only as a filler; the test compares it with nothing.
    std::int64_t seconds; // when read
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of the
// struct's bytes, so it has to stay in the namespace of its type. The same holds for the other
// PrintTo functions below.
void PrintTo(const ShiftTextCase& c, std::ostream* os) {
    *os << c.name;
}

class ShiftText : public ::testing::TestWithParam<ShiftTextCase> {};

TEST_P(ShiftText, IsReadOrRefused) {
    const ShiftTextCase& c = GetParam();
    // A start value that is the answer to none of the cases. It shows a refused text that wrote
    // part of its result before failing, and a read text that adds to the old shift instead of
    // replacing it: "+0:00" has to turn 12345 into 0.
    DateShift shift{12345};
    EXPECT_EQ(parseShift(c.text, shift), c.read) << c.text;
    EXPECT_EQ(shift.seconds, c.read ? c.seconds : 12345) << "a refused text leaves the shift";
}

// The hours are limited by value, not by digits: "+0000001:00" has seven and is one hour,
// "+1000000:00" is refused. The largest shift, 999999 * 3600 + 3599 = 3599999999 seconds, does not
// fit a signed 32-bit number, hence the LL in its product. Minutes and seconds of 60 or of a
// single digit are refused, and so is anything before the sign or after the last part.
INSTANTIATE_TEST_SUITE_P(
    Shifts, ShiftText,
    ::testing::Values(
        ShiftTextCase{"AnHour", "+1:00", true, 3600},
        ShiftTextCase{"HalfAnHourEarlier", "-0:30", true, -1800},
        ShiftTextCase{"WithSeconds", "+1:02:03", true, 3723},
        ShiftTextCase{"AYear", "+8760:00", true, 8760LL * 3600},
        ShiftTextCase{"LeadingZeros", "-0001:00:00", true, -3600},
        ShiftTextCase{"Nothing", "+0:00", true, 0},
        ShiftTextCase{"Largest", "+999999:59:59", true, 999999LL * 3600 + 3599},
        ShiftTextCase{"Empty", "", false, 0}, ShiftTextCase{"NoSign", "1:00", false, 0},
        ShiftTextCase{"SignAlone", "+", false, 0}, ShiftTextCase{"NoMinutes", "+1", false, 0},
        ShiftTextCase{"NoHours", "+:30", false, 0},
        ShiftTextCase{"OneMinuteDigit", "+1:5", false, 0},
        ShiftTextCase{"SixtyMinutes", "+1:60", false, 0},
        ShiftTextCase{"SixtySeconds", "+1:00:60", false, 0},
        ShiftTextCase{"OneSecondDigit", "+1:00:5", false, 0},
        ShiftTextCase{"EmptySeconds", "+1:00:", false, 0},
        ShiftTextCase{"TooManyHours", "+1000000:00", false, 0},
        ShiftTextCase{"SevenDigitHourOfLeadingZeros", "+0000001:00", true, 3600},
        ShiftTextCase{"HoursPastAnyNumber", "+99999999999999999999999:00", false, 0},
        ShiftTextCase{"TrailingSpace", "+1:00 ", false, 0},
        ShiftTextCase{"LeadingSpace", " +1:00", false, 0},
        ShiftTextCase{"FourParts", "+1:00:00:00", false, 0},
        ShiftTextCase{"TwoSigns", "+-1:00", false, 0}, ShiftTextCase{"Unit", "+1h", false, 0},
        ShiftTextCase{"DaysAndTime", "+1 2:00", false, 0}),
    caseName<ShiftTextCase>);

// ---------------------------------------------------------------------------------------------
// Applying a shift.

struct ShiftCase {
    const char* name;
    RecordingClock before;
    // Kept as text, so each case also passes through parseShift and has to be one it accepts.
    const char* shift;
    const char* after; // nullptr: refused, the clock unchanged
};

void PrintTo(const ShiftCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplyShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ApplyShift, MovesTheDateAcrossTheCalendar) {
    const ShiftCase& c = GetParam();
    DateShift shift;
    // Stops the case here when the text is not read; otherwise the checks below would run with a
    // shift that is not the one in the table.
    ASSERT_TRUE(parseShift(c.shift, shift)) << c.shift;
    RecordingClock clock = c.before;
    EXPECT_EQ(applyShift(clock, shift), c.after != nullptr);
    // With no expected text the clock has to show what it showed before, so a shift refused for
    // leaving the calendar may not leave half-moved fields behind.
    EXPECT_EQ(textOf(clock), c.after != nullptr ? c.after : textOf(c.before));
}

// The range runs from 0000/01/01 00:00:00 to 9999/12/31 23:59:59, both ends included, and one
// second beyond either is refused. 8760 hours are 365 days, so from 2008/01/01 they end on 12/31
// of that leap year but from 2009/03/01 on the same date a year later. 876600 hours are 36525
// days, the century from 1924/07/08 with its 25 leap days. The MonthThirteen and MonthZero cases
// show that even a shift of zero brings fields back into range.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ApplyShift,
    ::testing::Values(
        ShiftCase{"WithinTheDay", clockAt(2008, 9, 10, 14, 24, 20), "+1:00", "2008/09/10 15:24:20"},
        ShiftCase{"Seconds", clockAt(2008, 9, 10, 14, 24, 20), "-0:00:21", "2008/09/10 14:23:59"},
        ShiftCase{"AcrossMidnight", clockAt(2008, 9, 10, 23, 30, 0), "+1:00",
                  "2008/09/11 00:30:00"},
        ShiftCase{"BackAcrossMidnight", clockAt(2008, 9, 11, 0, 15, 0), "-0:30",
                  "2008/09/10 23:45:00"},
        ShiftCase{"ThirtyDayMonthEnd", clockAt(2009, 4, 30, 23, 59, 59), "+0:00:01",
                  "2009/05/01 00:00:00"},
        ShiftCase{"BackIntoThirtyOneDayMonth", clockAt(2009, 5, 1, 0, 0, 0), "-0:00:01",
                  "2009/04/30 23:59:59"},
        ShiftCase{"YearEnd", clockAt(2008, 12, 31, 23, 30, 0), "+1:00", "2009/01/01 00:30:00"},
        ShiftCase{"BackAcrossYearEnd", clockAt(2009, 1, 1, 0, 10, 0), "-0:20",
                  "2008/12/31 23:50:00"},
        ShiftCase{"IntoLeapDay", clockAt(2008, 2, 28, 23, 0, 0), "+1:00", "2008/02/29 00:00:00"},
        ShiftCase{"PastCommonFebruary", clockAt(2009, 2, 28, 23, 0, 0), "+1:00",
                  "2009/03/01 00:00:00"},
        ShiftCase{"BackIntoLeapDay", clockAt(2008, 3, 1, 0, 0, 0), "-0:00:01",
                  "2008/02/29 23:59:59"},
        ShiftCase{"CenturyLeapYear", clockAt(2000, 2, 28, 12, 0, 0), "+24:00",
                  "2000/02/29 12:00:00"},
        ShiftCase{"CenturyCommonYear", clockAt(1900, 2, 28, 12, 0, 0), "+24:00",
                  "1900/03/01 12:00:00"},
        ShiftCase{"AYearOverALeapDay", clockAt(2008, 1, 1, 0, 0, 0), "+8760:00",
                  "2008/12/31 00:00:00"},
        ShiftCase{"AYearOfCommonDays", clockAt(2009, 3, 1, 0, 0, 0), "+8760:00",
                  "2010/03/01 00:00:00"},
        ShiftCase{"ACenturyBack", clockAt(2024, 7, 8, 19, 55, 58), "-876600:00",
                  "1924/07/08 19:55:58"},
        ShiftCase{"FirstMoment", clockAt(0, 1, 1, 0, 0, 1), "-0:00:01", "0000/01/01 00:00:00"},
        ShiftCase{"BeforeYearZero", clockAt(0, 1, 1, 0, 0, 0), "-0:00:01", nullptr},
        ShiftCase{"LastMoment", clockAt(9999, 12, 31, 23, 59, 58), "+0:00:01",
                  "9999/12/31 23:59:59"},
        ShiftCase{"AfterYear9999", clockAt(9999, 12, 31, 23, 59, 59), "+0:00:01", nullptr},
        // A camera's bytes out of range are the moment they add up to.
        ShiftCase{"MonthThirteen", clockAt(2008, 13, 1, 0, 0, 0), "+0:00", "2009/01/01 00:00:00"},
        ShiftCase{"MonthZero", clockAt(2008, 0, 31, 0, 0, 0), "+0:00", "2007/12/31 00:00:00"},
        ShiftCase{"HourTwentyFive", clockAt(2008, 9, 10, 25, 0, 0), "+0:30",
                  "2008/09/11 01:30:00"}),
    caseName<ShiftCase>);

// Every shift from a spread of hours, days and a century against the standard library's
// calendar, from the last second of every month of a common, a leap and two century years.
TEST(ApplyShift, AgreesWithTheStandardCalendar) {
    using namespace std::chrono;
    // Seconds: an hour, a day less one, 29 and 60 days, a common and a leap year, a century.
    const std::int64_t shifts[] = {
        1,        -1,       3600,      -3600,        86399,         -86401,   2505600,
        -5184000, 31536000, -31622400, 3155695200LL, -3155695200LL, 12345678, -87654321};
    // 2000 is a leap year because 400 divides it, 2100 is not. With 12 months and 14 shifts that
    // makes 672 dates. The century is 36524.25 days, so it moves the time of day by six hours as
    // well. None of the shifts leaves the years 0 to 9999, so each has to be accepted.
    for (const int y : {2009, 2008, 2000, 2100}) {
        for (unsigned m = 1; m <= 12; ++m) {
            const year_month_day_last monthEnd{year{y} / month{m} / last};
            const sys_seconds start = sys_days{monthEnd} + hours{23} + minutes{59} + seconds{59};
            for (const std::int64_t s : shifts) {
                const sys_seconds expected = start + seconds{s};
                // Rounds down, not towards zero. Dates before 1970 count negative, as when a
                // century is taken from 2000; a plain cast would give them the following day and
                // leave a negative time of day.
                const sys_days day = floor<days>(expected);
                const year_month_day ymd{day};
                const hh_mm_ss<seconds> time{expected - day};
                char want[kDateTimeBufferSize] = {};
                // The expected text is printed from the library's own values and not through
                // textOf, so a mistake in formatDateTime cannot appear on both sides and cancel
                // out.
                std::snprintf(want, sizeof want, "%04d/%02u/%02u %02d:%02d:%02d", int{ymd.year()},
                              unsigned{ymd.month()}, unsigned{ymd.day()},
                              static_cast<int>(time.hours().count()),
                              static_cast<int>(time.minutes().count()),
                              static_cast<int>(time.seconds().count()));
                RecordingClock clock =
                    clockAt(static_cast<unsigned>(y), m, unsigned{monthEnd.day()}, 23, 59, 59);
                // A refusal ends the whole test, not just this pass of the loops.
                ASSERT_TRUE(applyShift(clock, DateShift{s}));
                EXPECT_EQ(textOf(clock), want) << y << "/" << m << " end, " << s << " s";
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The cue text's format.

std::string rendered(const char* formatText, const RecordingClock& clock,
                     const CameraZone& zone = CameraZone{}) {
    DateFormat format;
    const FormatRead read = readDateFormat(formatText, format);
    // An EXPECT because GoogleTest's ASSERT macros return without a value and so cannot be used in
    // a function that returns a string. After a fault the rendering below still runs, and the
    // comparison in the caller may then fail too.
    EXPECT_EQ(read.fault, FormatFault::None) << formatText;
    char out[kMaxShownLength] = {};
    return std::string(out, renderDate(format, clock, zone, out));
}

// The default gives the date-time text of the playlist's cues, byte for byte, also for the
// widest fields a camera's bytes can hold.
TEST(DateFormat, DefaultIsTheDateTimeText) {
    // 65535 and 255 are the most the clock's 16-bit and 8-bit fields can hold; they give a
    // five-digit year and three-digit fields, the longest text the buffers have to take.
    for (const RecordingClock& clock :
         {clockAt(2008, 9, 10, 14, 24, 20), clockAt(0, 1, 1, 0, 0, 0),
          clockAt(9999, 12, 31, 23, 59, 59), clockAt(16665, 165, 165, 165, 165, 165),
          clockAt(65535, 255, 255, 255, 255, 255), clockAt(7, 0, 0, 99, 60, 75)}) {
        // Compares two formatters of the program with each other. It pins that they agree,
        // out-of-range fields included, not what either should show; the field cases below do
        // that.
        EXPECT_EQ(rendered(kDefaultDateFormat, clock), textOf(clock));
    }
}

struct FieldCase {
    const char* name;
    const char* format;
    RecordingClock clock;
    const char* shown;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FormatField, ShowsTheDate) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(rendered(c.format, c.clock), c.shown);
}

// 2008/09/07 was a Sunday.
const RecordingClock kSunday = clockAt(2008, 9, 7, 14, 4, 5);

// On the 12-hour clock both hour 0 and hour 12 show as 12, told apart by AM and PM, and 14 shows
// as 02. A month without a name falls back to its number, and %n gives a carriage return and line
// feed. 2009/02/29 counts on to March 1st, a Sunday. The expected UTF-8 text is split into two
// literals because a hex escape takes in every hex digit after it: \xB4 followed directly by 09
// would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Fields, FormatField,
    ::testing::Values(
        FieldCase{"Year", "%Y", kSunday, "2008"},
        FieldCase{"EarlyYear", "%Y", clockAt(7, 1, 1, 0, 0, 0), "0007"},
        FieldCase{"YearInCentury", "%y", kSunday, "08"},
        FieldCase{"YearInCenturyOf2000", "%y", clockAt(2000, 1, 1, 0, 0, 0), "00"},
        FieldCase{"Month", "%m", kSunday, "09"}, FieldCase{"Day", "%d", kSunday, "07"},
        FieldCase{"Hour", "%H", kSunday, "14"}, FieldCase{"Minute", "%M", kSunday, "04"},
        FieldCase{"Second", "%S", kSunday, "05"},
        FieldCase{"Hour12Afternoon", "%I %p", kSunday, "02 PM"},
        FieldCase{"Midnight", "%I:%M %p", clockAt(2008, 9, 7, 0, 30, 0), "12:30 AM"},
        FieldCase{"Morning", "%I %p", clockAt(2008, 9, 7, 11, 0, 0), "11 AM"},
        FieldCase{"Noon", "%I:%M %p", clockAt(2008, 9, 7, 12, 0, 0), "12:00 PM"},
        FieldCase{"MonthNames", "%b %B", kSunday, "Sep September"},
        FieldCase{"January", "%b %B", clockAt(2008, 1, 7, 0, 0, 0), "Jan January"},
        FieldCase{"December", "%b %B", clockAt(2008, 12, 7, 0, 0, 0), "Dec December"},
        FieldCase{"MonthOutOfRange", "%b %B", clockAt(2008, 13, 7, 0, 0, 0), "13 13"},
        FieldCase{"WeekdayNames", "%a %A", kSunday, "Sun Sunday"},
        FieldCase{"Wednesday", "%a %A", clockAt(2008, 9, 10, 0, 0, 0), "Wed Wednesday"},
        FieldCase{"Saturday", "%a %A", clockAt(2008, 9, 13, 0, 0, 0), "Sat Saturday"},
        FieldCase{"LeapDay", "%A", clockAt(2008, 2, 29, 0, 0, 0), "Friday"},
        FieldCase{"ImpossibleLeapDayIsMarchFirst", "%A", clockAt(2009, 2, 29, 0, 0, 0), "Sunday"},
        FieldCase{"NoZone", "[%z]", kSunday, "[]"},
        FieldCase{"Percent", "100%% %H%%", kSunday, "100% 14%"},
        FieldCase{"SecondLine", "%d.%m.%Y%n%H:%M", kSunday, "07.09.2008\r\n14:04"},
        FieldCase{"ThreeLines", "%A%n%d %B %Y%n%H:%M:%S", kSunday,
                  "Sunday\r\n07 September 2008\r\n14:04:05"},
        FieldCase{"TextOnly", "Holiday", kSunday, "Holiday"},
        FieldCase{"Utf8Text", "%Y\xE5\xB9\xB4%m\xE6\x9C\x88", kSunday,
                  "2008\xE5\xB9\xB4"
                  "09\xE6\x9C\x88"},
        FieldCase{"AmericanOrder", "%m/%d/%y %I:%M:%S %p", kSunday, "09/07/08 02:04:05 PM"}),
    caseName<FieldCase>);

struct ZoneFieldCase {
    const char* name;
    const char* format;
    CameraZone zone;
    const char* shown;
};

void PrintTo(const ZoneFieldCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatZone : public ::testing::TestWithParam<ZoneFieldCase> {};

TEST_P(FormatZone, ShowsTheCamerasZone) {
    const ZoneFieldCase& c = GetParam();
    EXPECT_EQ(rendered(c.format, kSunday, c.zone), c.shown);
}

// An unknown zone puts nothing in the place of %z but leaves the text around it, so the None case
// keeps the space after the time. The daylight saving mark belongs to the zone's text and needs no
// field of its own.
INSTANTIATE_TEST_SUITE_P(
    Zones, FormatZone,
    ::testing::Values(ZoneFieldCase{"East", "%H:%M %z", zoneOfMdpmDate(0x0B), "14:04 +05:30"},
                      ZoneFieldCase{"WestWithDaylightSaving", "%H:%M %z", zoneOfDvDatePack(0x59),
                                    "14:04 -05:00 DST"},
                      ZoneFieldCase{"None", "%H:%M %z", zoneOfDvDatePack(0xFF), "14:04 "},
                      ZoneFieldCase{"OnALineOfItsOwnWithText", "%H:%M%nUTC%z", zoneOfMdpmDate(0x02),
                                    "14:04\r\nUTC+01:00"}),
    caseName<ZoneFieldCase>);

struct RefusedFormatCase {
    const char* name;
    // Owns its text, unlike the literals in the other tables: some of these formats are built at
    // run time, and a plain pointer would outlive the temporary string it came from.
    std::string format;
    FormatFault fault;
    // Offset in bytes from the start of the format to the place of the fault.
    std::size_t at;
};

void PrintTo(const RefusedFormatCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedFormat : public ::testing::TestWithParam<RefusedFormatCase> {};

TEST_P(RefusedFormat, NamesTheFaultAndWhere) {
    const RefusedFormatCase& c = GetParam();
    DateFormat format;
    const FormatRead read = readDateFormat(c.format.c_str(), format);
    EXPECT_EQ(read.fault, c.fault);
    EXPECT_EQ(read.at, c.at);
}

std::string repeated(const char* piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

// An unknown field is reported at its percent sign, a control byte at itself, and an empty line
// where that line ends: "%H%n" ends at 4, while "%d%n%n%H" has its empty line end at the second
// %n, also at 4. A line with nothing but %z counts as empty, since the zone may show no text. A
// format that is too long is reported at the first piece that no longer fits: the 23rd %A starts
// at 22 * 2 = 44, the 201st x at 200.
INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedFormat,
    ::testing::Values(
        RefusedFormatCase{"UnknownLetter", "%Y-%q", FormatFault::UnknownField, 3},
        RefusedFormatCase{"FieldOfOtherTools", "%F", FormatFault::UnknownField, 0},
        RefusedFormatCase{"PercentAtTheEnd", "%H:%M%", FormatFault::UnknownField, 5},
        RefusedFormatCase{"PercentBeforeSpace", "50% %H", FormatFault::UnknownField, 2},
        RefusedFormatCase{"Empty", "", FormatFault::EmptyLine, 0},
        RefusedFormatCase{"ZoneAlone", "%z", FormatFault::EmptyLine, 2},
        RefusedFormatCase{"LineBreakFirst", "%n%H", FormatFault::EmptyLine, 0},
        RefusedFormatCase{"LineBreakLast", "%H%n", FormatFault::EmptyLine, 4},
        RefusedFormatCase{"TwoLineBreaks", "%d%n%n%H", FormatFault::EmptyLine, 4},
        RefusedFormatCase{"LineOfZoneAlone", "%H%n%z", FormatFault::EmptyLine, 6},
        RefusedFormatCase{"LineFeed", "%d\n%H", FormatFault::ControlByte, 2},
        RefusedFormatCase{"CarriageReturn", "%d\r", FormatFault::ControlByte, 2},
        RefusedFormatCase{"Tab", "\t%H", FormatFault::ControlByte, 0},
        RefusedFormatCase{"Delete", "%H\x7F", FormatFault::ControlByte, 2},
        // 22 weekday names are 198 bytes at most, a 23rd would give 207.
        RefusedFormatCase{"TooLong", repeated("%A", 23), FormatFault::TooLong, 44},
        RefusedFormatCase{"TooMuchText", std::string(201, 'x'), FormatFault::TooLong, 200}),
    caseName<RefusedFormatCase>);

// The accepted side of the two TooLong cases. 2008/09/10 was a Wednesday, the longest weekday
// name, so 22 of them really fill 22 * 9 = 198 bytes, and 200 plain bytes reach the limit exactly.
TEST(DateFormat, TakesAsMuchAsFitsItsBuffer) {
    EXPECT_EQ(rendered(repeated("%A", 22).c_str(), clockAt(2008, 9, 10, 0, 0, 0)),
              repeated("Wednesday", 22));
    EXPECT_EQ(rendered(std::string(200, 'x').c_str(), kSunday), std::string(200, 'x'));
}

TEST(DateFormat, SaysWhetherItShowsSeconds) {
    DateFormat format;
    ASSERT_EQ(readDateFormat(kDefaultDateFormat, format).fault, FormatFault::None);
    EXPECT_TRUE(format.showsSeconds);
    // Reads into the same object on purpose: the flag the default format set has to be cleared by
    // the second read.
    ASSERT_EQ(readDateFormat("%H:%M", format).fault, FormatFault::None);
    EXPECT_FALSE(format.showsSeconds);
}

// ---------------------------------------------------------------------------------------------
// The camera's zone.

struct ZoneCase {
    const char* name;
    CameraZone zone;
    const char* text;
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
    *os << c.name;
}

// One fixture for both encodings; the two instantiations below differ only in the function that
// reads the camera's byte.
class ZoneText : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneText, IsWhatTheCameraKept) {
    char out[kMaxZoneLength + 1] = {};
    // appendZone returns the length it wrote, which is 0 for an unknown zone, so that case
    // compares with an empty string.
    EXPECT_EQ(std::string(out, appendZone(out, GetParam().zone)), GetParam().text);
}

// The low five bits count half hours, 0x20 means west, 0x40 daylight saving, and 0x80 changes
// nothing. So 0x2A is 10 half hours west, -05:00, and 0x6A the same with DST. With all bits set,
// 31 half hours west give -15:30 DST.
INSTANTIATE_TEST_SUITE_P(
    Avchd, ZoneText,
    ::testing::Values(ZoneCase{"CanonOneHourEast", zoneOfMdpmDate(0x02), "+01:00"},
                      ZoneCase{"PanasonicFiveAndAHalfEast", zoneOfMdpmDate(0x0B), "+05:30"},
                      ZoneCase{"NineEast", zoneOfMdpmDate(0x12), "+09:00"},
                      ZoneCase{"Utc", zoneOfMdpmDate(0x00), "+00:00"},
                      ZoneCase{"FiveWest", zoneOfMdpmDate(0x2A), "-05:00"},
                      ZoneCase{"ThreeAndAHalfWest", zoneOfMdpmDate(0x27), "-03:30"},
                      ZoneCase{"DaylightSaving", zoneOfMdpmDate(0x42), "+01:00 DST"},
                      ZoneCase{"WestWithDaylightSaving", zoneOfMdpmDate(0x6A), "-05:00 DST"},
                      ZoneCase{"HighBitUnused", zoneOfMdpmDate(0x82), "+01:00"},
                      ZoneCase{"AllBits", zoneOfMdpmDate(0xFF), "-15:30 DST"}),
    caseName<ZoneCase>);

// The low six bits are the hours east as two decimal digits; a clear bit 6 adds half an hour and a
// clear bit 7 means daylight saving. Anything above 12 hours is shown as west by taking off 24:
// 0xD9 holds 19, so 19 - 24 = -5, and 0xA0 holds 20 and a half, so -03:30. Exactly 12 stays east.
// A units digit past nine or 24 hours and more give no zone at all.
INSTANTIATE_TEST_SUITE_P(
    Dv, ZoneText,
    ::testing::Values(ZoneCase{"None", zoneOfDvDatePack(0xFF), ""},
                      ZoneCase{"NineteenEastIsFiveWest", zoneOfDvDatePack(0xD9), "-05:00"},
                      ZoneCase{"DaylightSavingWhenBit7Clear", zoneOfDvDatePack(0x59), "-05:00 DST"},
                      ZoneCase{"HalfAnHourWhenBit6Clear", zoneOfDvDatePack(0x85), "+05:30"},
                      ZoneCase{"Utc", zoneOfDvDatePack(0xC0), "+00:00"},
                      ZoneCase{"NineEast", zoneOfDvDatePack(0xC9), "+09:00"},
                      ZoneCase{"TwelveEast", zoneOfDvDatePack(0xD2), "+12:00"},
                      ZoneCase{"ThirteenEastIsElevenWest", zoneOfDvDatePack(0xD3), "-11:00"},
                      ZoneCase{"Hawaii", zoneOfDvDatePack(0xD4), "-10:00"},
                      ZoneCase{"TwentyAndAHalfEastIsThreeAndAHalfWest", zoneOfDvDatePack(0xA0),
                               "-03:30"},
                      ZoneCase{"TwentyThreeAndAHalfEast", zoneOfDvDatePack(0x23 | 0x80), "-00:30"},
                      ZoneCase{"UnitsPastNine", zoneOfDvDatePack(0xCA), ""},
                      ZoneCase{"TwentyFourHours", zoneOfDvDatePack(0xE4), ""},
                      ZoneCase{"AllButDaylightSaving", zoneOfDvDatePack(0x7F), ""}),
    caseName<ZoneCase>);

// Every zone a camera can keep survives its one-byte form, and no zone is the zero byte.
TEST(CameraZone, PacksIntoOneByte) {
    // Zero is kept for the unknown zone. UTC is a known zone and needs another byte; if it packed
    // to 0, the loop below would read back an empty text instead of "+00:00".
    EXPECT_EQ(packZone(CameraZone{}), 0);
    EXPECT_FALSE(unpackZone(0).known);
    // The counter is wider than a byte because an 8-bit one would wrap from 255 to 0 and the loop
    // would not end.
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (const CameraZone& zone : {zoneOfMdpmDate(static_cast<std::uint8_t>(byte)),
                                       zoneOfDvDatePack(static_cast<std::uint8_t>(byte))}) {
            const CameraZone back = unpackZone(packZone(zone));
            char want[kMaxZoneLength] = {};
            char got[kMaxZoneLength] = {};
            // The zones are compared by their shown text, so offset, direction, daylight saving
            // and being unknown all count, but a difference the text does not show would go
            // unnoticed.
            EXPECT_EQ(std::string(got, appendZone(got, back)),
                      std::string(want, appendZone(want, zone)))
                << "byte " << byte;
        }
    }
}

// The shown text: the shift first, then the format; the default display shows the clock as it
// stands.
TEST(DateDisplay, ShiftsThenRenders) {
    char out[kMaxShownLength] = {};
    std::size_t length = 0;
    DateDisplay display = defaultDisplay();
    ASSERT_TRUE(showDate(display, kSunday, CameraZone{}, out, length));
    EXPECT_EQ(std::string(out, length), "2008/09/07 14:04:05");
    // One second more than the time of day of 14:04:05, so the result falls on the evening before.
    // The weekday below has to turn from Sunday to Saturday with it, which shows that the format
    // sees the shifted date. The zone is printed as the camera kept it; the shift does not touch
    // it.
    ASSERT_TRUE(parseShift("-14:04:06", display.shift));
    ASSERT_EQ(readDateFormat("%a %d %b %Y %H:%M:%S %z", display.format).fault, FormatFault::None);
    ASSERT_TRUE(showDate(display, kSunday, zoneOfMdpmDate(0x12), out, length));
    EXPECT_EQ(std::string(out, length), "Sat 06 Sep 2008 23:59:59 +09:00");
    // A marker to show that a failed call leaves the length alone. The display still holds the
    // shift of -14:04:06 from above, which takes the first moment of year 0 out of the calendar.
    length = 7;
    EXPECT_FALSE(showDate(display, clockAt(0, 1, 1, 0, 0, 0), CameraZone{}, out, length));
    EXPECT_EQ(length, 7U);
}

} // namespace
} // namespace datesrt
