/*
 * Reads a date format once into a list of items, then renders that list for each date. Reading
 * charges each item the most bytes it can give against kMaxShownLength, and rendering relies on
 * that: it writes without checking the room left. showDate shifts its own copy of the clock before
 * rendering. Clock bytes can be out of range, so month names are looked up only after a check, and
 * weekdays through a day count.
 */
#include "dates/date_format.hpp"

#include <cstring>

#include "dates/civil_days.hpp"
#include "output/text_format.hpp"

namespace datesrt {

namespace {

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr const char* kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
// The names' first three letters are their abbreviations.
constexpr std::size_t kShortNameLength = 3;
constexpr std::size_t kLongestNameLength = 9; // September, Wednesday

// The length check adds up `longest`, so it has to cover the widest text renderDate writes for
// that kind; too small a value would let a format overrun the output buffer.
struct FieldLetter {
    char letter;
    FormatItemKind kind;
    std::size_t longest; // the most bytes it can give
};

// The widest value of each field: a year byte pair that is no BCD gives up to five digits, the
// other bytes up to three (255).
constexpr FieldLetter kFields[] = {
    {'Y', FormatItemKind::Year, 5},
    {'y', FormatItemKind::YearInCentury, 2},
    {'m', FormatItemKind::Month, 3},
    {'d', FormatItemKind::Day, 3},
    {'H', FormatItemKind::Hour, 3},
    {'I', FormatItemKind::Hour12, 2},
    {'M', FormatItemKind::Minute, 3},
    {'S', FormatItemKind::Second, 3},
    {'p', FormatItemKind::AmPm, 2},
    {'b', FormatItemKind::MonthShort, kShortNameLength},
    {'B', FormatItemKind::MonthLong, kLongestNameLength},
    {'a', FormatItemKind::WeekdayShort, kShortNameLength},
    {'A', FormatItemKind::WeekdayLong, kLongestNameLength},
    {'z', FormatItemKind::Zone, kMaxZoneLength},
    {'n', FormatItemKind::LineBreak, kLineEndLength},
};

const FieldLetter* fieldOf(char letter) {
    for (const FieldLetter& field : kFields) {
        if (field.letter == letter) {
            return &field;
        }
    }
    return nullptr;
}

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Appends one byte of text, joining it to the Text item before it when there is one.
void appendText(DateFormat& format, std::size_t& textUsed, char byte) {
    // The text bytes lie in one run in the order read, so a longer item only needs its length
    // raised: "%H h%%" becomes an Hour item and one Text item of three bytes, " h%".
    if (format.itemCount == 0 || format.items[format.itemCount - 1].kind != FormatItemKind::Text) {
        format.items[format.itemCount++] =
            FormatItem{FormatItemKind::Text, static_cast<std::uint8_t>(textUsed), 0};
    }
    ++format.items[format.itemCount - 1].textLength;
    format.text[textUsed++] = byte;
}

char* appendName(char* out, const char* name, std::size_t length) {
    std::memcpy(out, name, length);
    return out + length;
}

// A month's name, or for a month byte out of range its number as %m gives it.
char* appendMonthName(char* out, std::uint8_t month, bool shortName) {
    // The number has at most three digits (255), which fits even the three bytes charged for a
    // short name.
    if (month < 1 || month > 12) {
        return appendDecimal(out, month, 2);
    }
    const char* name = kMonthNames[month - 1];
    return appendName(out, name, shortName ? kShortNameLength : std::strlen(name));
}

// The day of the week of the date its fields add up to (so 2009/02/29 is a Sunday, as March
// the 1st), a month out of range carried into the year as the shift does.
std::uint32_t weekdayOf(const RecordingClock& clock) {
    return weekdayOfDays(daysFromFields(clock.year, clock.month, clock.day));
}

} // namespace

// The format is cleared first and filled as the text is read, so after a fault it holds the items
// up to that point; use it only when the fault is None.
FormatRead readDateFormat(const char* text, DateFormat& format) {
    format = DateFormat{};
    std::size_t longest = 0;
    std::size_t textUsed = 0;
    bool lineShowsSomething = false;
    for (std::size_t at = 0; text[at] != '\0'; ++at) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not negative and taken for
        // control bytes.
        const auto byte = static_cast<unsigned char>(text[at]);
        if (isControl(byte)) {
            return FormatRead{FormatFault::ControlByte, at};
        }
        // Looking one byte ahead is within the string: the current byte is not the terminator, so
        // the next is at worst the terminator itself.
        if (byte != '%' || text[at + 1] == '%') {
            // Tested before the byte is stored. As each item and each text byte costs at least one
            // of the 200, this also keeps both arrays of the format within bounds.
            if (longest + 1 > kMaxShownLength) {
                return FormatRead{FormatFault::TooLong, at};
            }
            appendText(format, textUsed, text[at]);
            at += byte == '%' ? 1 : 0;
            ++longest;
            lineShowsSomething = true;
            continue;
        }
        // A "%" at the end looks up the terminator, which no table entry has, and so is an unknown
        // field. A control byte right after "%" ends here too, not as ControlByte.
        const FieldLetter* field = fieldOf(text[at + 1]);
        if (field == nullptr) {
            return FormatRead{FormatFault::UnknownField, at};
        }
        // "%z%n%Y" is refused at its "%n", position 2: with an unknown zone its first line would
        // be empty.
        if (field->kind == FormatItemKind::LineBreak && !lineShowsSomething) {
            return FormatRead{FormatFault::EmptyLine, at};
        }
        // The default format adds up to 25: 5 for the year, 3 for each of the five other fields
        // and 5 separators.
        longest += field->longest;
        if (longest > kMaxShownLength) {
            return FormatRead{FormatFault::TooLong, at};
        }
        format.items[format.itemCount++] = FormatItem{field->kind, 0, 0};
        format.showsSeconds = format.showsSeconds || field->kind == FormatItemKind::Second;
        if (field->kind == FormatItemKind::LineBreak) {
            // A zone leaves the flag as it was: it neither fills a line nor undoes text before it.
            lineShowsSomething = false;
        } else if (field->kind != FormatItemKind::Zone) {
            lineShowsSomething = true;
        }
        // Passes the "%"; the loop's own step then passes the letter.
        ++at;
    }
    // Catches the empty format, one of "%z" alone and one ending in "%n". The fault shows only at
    // the end, so the position is the text's length.
    if (!lineShowsSomething) {
        return FormatRead{FormatFault::EmptyLine, std::strlen(text)};
    }
    return FormatRead{};
}

std::size_t renderDate(const DateFormat& format, const RecordingClock& clock,
                       const CameraZone& zone, char* out) {
    char* const start = out;
    for (std::size_t i = 0; i < format.itemCount; ++i) {
        const FormatItem& item = format.items[i];
        switch (item.kind) {
        case FormatItemKind::Text:
            out = appendName(out, format.text + item.textStart, item.textLength);
            break;
        case FormatItemKind::Year:
            out = appendDecimal(out, clock.year, 4);
            break;
        case FormatItemKind::YearInCentury:
            // The remainder stays below 100, as a pair of digits needs: 2008 gives "08".
            out = appendPair(out, clock.year % 100U);
            break;
        case FormatItemKind::Month:
            out = appendDecimal(out, clock.month, 2);
            break;
        case FormatItemKind::Day:
            out = appendDecimal(out, clock.day, 2);
            break;
        case FormatItemKind::Hour:
            out = appendDecimal(out, clock.hour, 2);
            break;
        case FormatItemKind::Hour12:
            // Hours 0 and 12 both show as 12, and 13 as 01. An hour out of range still gives two
            // digits: 30 shows as 06.
            out = appendPair(out, clock.hour % 12U == 0 ? 12U : clock.hour % 12U);
            break;
        case FormatItemKind::Minute:
            out = appendDecimal(out, clock.minute, 2);
            break;
        case FormatItemKind::Second:
            out = appendDecimal(out, clock.second, 2);
            break;
        case FormatItemKind::AmPm:
            out = appendName(out, clock.hour < 12 ? "AM" : "PM", 2);
            break;
        case FormatItemKind::MonthShort:
        case FormatItemKind::MonthLong:
            out = appendMonthName(out, clock.month, item.kind == FormatItemKind::MonthShort);
            break;
        case FormatItemKind::WeekdayShort:
        case FormatItemKind::WeekdayLong: {
            const char* name = kWeekdayNames[weekdayOf(clock)];
            out = appendName(out, name,
                             item.kind == FormatItemKind::WeekdayShort ? kShortNameLength
                                                                       : std::strlen(name));
            break;
        }
        case FormatItemKind::Zone:
            out = appendZone(out, zone);
            break;
        case FormatItemKind::LineBreak:
            out = appendLineEnd(out);
            break;
        }
    }
    return static_cast<std::size_t>(out - start);
}

DateDisplay defaultDisplay() {
    DateDisplay display;
    // The result can go unread: the constant has known fields only, one line that shows something,
    // and stays far below the limit.
    readDateFormat(kDefaultDateFormat, display.format);
    return display;
}

// The clock comes by value, so the shift does not reach the caller's. On false, `length` and the
// buffer are left as they were.
bool showDate(const DateDisplay& display, RecordingClock clock, const CameraZone& zone, char* out,
              std::size_t& length) {
    // Without a shift the clock is rendered as recorded, out-of-range fields included, and this
    // call cannot fail.
    if (display.shift.seconds != 0 && !applyShift(clock, display.shift)) {
        return false;
    }
    length = renderDate(display.format, clock, zone, out);
    return true;
}

} // namespace datesrt
