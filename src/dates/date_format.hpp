// The cue text as the user writes dates: a format of fields (%Y, %d, %H, ...) and text, read
// once into a list of items and then rendered for every cue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dates/camera_zone.hpp"
#include "dates/date_shift.hpp"
#include "datesrt/records.hpp"

namespace datesrt {

// What a cue shows unless told otherwise: "2008/09/10 14:24:20".
inline constexpr char kDefaultDateFormat[] = "%Y/%m/%d %H:%M:%S";

// The longest text a format may give, its line ends included; a format that could give more is
// refused. Room for every field several times over.
inline constexpr std::size_t kMaxShownLength = 200;

enum class FormatItemKind : std::uint8_t {
    Text,          // bytes of the format as they stand
    Year,          // %Y: four digits (five for a year past 9999)
    YearInCentury, // %y: the year's last two digits
    Month,         // %m: two digits
    Day,           // %d
    Hour,          // %H: 00 to 23
    Hour12,        // %I: 01 to 12
    Minute,        // %M
    Second,        // %S
    AmPm,          // %p: AM before noon, PM from noon
    MonthShort,    // %b: Jan to Dec
    MonthLong,     // %B: January to December
    WeekdayShort,  // %a: Sun to Sat
    WeekdayLong,   // %A: Sunday to Saturday
    Zone,          // %z: the camera's zone, "+09:00", "-05:00 DST" or nothing
    LineBreak,     // %n: the cue's next line
};

struct FormatItem {
    FormatItemKind kind = FormatItemKind::Text;
    std::uint8_t textStart = 0; // Text: its bytes in DateFormat::text
    std::uint8_t textLength = 0;
};

struct DateFormat {
    // Every item takes at least one byte of the shown text.
    static constexpr std::size_t kMaxItems = kMaxShownLength;
    FormatItem items[kMaxItems];
    std::size_t itemCount = 0;
    char text[kMaxShownLength] = {}; // the Text items' bytes, "%%" as one "%"
    bool showsSeconds = false;       // %S among the items
};

enum class FormatFault : std::uint8_t {
    None,
    UnknownField, // "%" and a letter that is no field, or "%" at the end
    ControlByte,  // a byte below 0x20 or 0x7F: a line end would break the cue
    EmptyLine,    // a line (between %n) that could show nothing: no field or text but %z
    TooLong,      // could give more than kMaxShownLength bytes
};

struct FormatRead {
    FormatFault fault = FormatFault::None;
    std::size_t at = 0; // the offending byte's position in the format (UnknownField, ControlByte)
};

// Reads `text` into `format`. Every line of the cue must show something for sure: an empty line
// would end the SRT cue block there.
FormatRead readDateFormat(const char* text, DateFormat& format);

// Writes the cue text of `clock` (each %n as CR LF, no line end after the last line) into a
// buffer of at least kMaxShownLength bytes and returns its length.
std::size_t renderDate(const DateFormat& format, const RecordingClock& clock,
                       const CameraZone& zone, char* out);

// What a run asked for: the cue text's format and the shift of the camera's clock.
struct DateDisplay {
    DateFormat format;
    DateShift shift;
};

// The display of the default format and no shift.
DateDisplay defaultDisplay();

// The text a cue shows for a frame's `clock` and `zone`: the clock shifted, then rendered; its
// length in `length`. False when the shift takes the date out of years 0 to 9999.
bool showDate(const DateDisplay& display, RecordingClock clock, const CameraZone& zone, char* out,
              std::size_t& length);

} // namespace datesrt
