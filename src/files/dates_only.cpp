#include "files/dates_only.hpp"

namespace datesrt {

namespace {

// A line as it is read, and the next field to match in it.
struct Cursor {
    const char* at;
    const char* end;
};

// `least` to `most` decimal digits.
bool digits(Cursor& c, std::size_t least, std::size_t most) {
    std::size_t count = 0;
    while (c.at != c.end && *c.at >= '0' && *c.at <= '9' && count < most) {
        ++c.at;
        ++count;
    }
    return count >= least && (c.at == c.end || *c.at < '0' || *c.at > '9');
}

bool literal(Cursor& c, const char* text) {
    for (; *text != '\0'; ++text, ++c.at) {
        if (c.at == c.end || *c.at != *text) {
            return false;
        }
    }
    return true;
}

// The cue number: "1", "2", ...; as many digits as a count of cues takes.
bool isNumberLine(Cursor c) {
    return digits(c, 1, 20) && c.at == c.end;
}

// "HH:MM:SS,mmm" with hours of one digit or more (the writers give two, more past 99 hours).
bool cueTime(Cursor& c) {
    return digits(c, 1, 10) && literal(c, ":") && digits(c, 2, 2) && literal(c, ":") &&
           digits(c, 2, 2) && literal(c, ",") && digits(c, 3, 3);
}

bool isTimingLine(Cursor c) {
    return cueTime(c) && literal(c, " --> ") && cueTime(c) && c.at == c.end;
}

// "%04d/%02d/%02d %02d:%02d:%02d" of a year of two BCD bytes and fields of one, unchecked:
// at most 16665 and 165.
bool isDateTimeLine(Cursor c) {
    return digits(c, 4, 5) && literal(c, "/") && digits(c, 2, 3) && literal(c, "/") &&
           digits(c, 2, 3) && literal(c, " ") && digits(c, 2, 3) && literal(c, ":") &&
           digits(c, 2, 3) && literal(c, ":") && digits(c, 2, 3) && c.at == c.end;
}

// The line just ended (its line end taken off) in its place among the cue's lines.
void takeLine(DatesOnlyCheck& check) {
    Cursor line{check.line, check.line + check.length};
    if (line.end != line.at && line.end[-1] == '\r') {
        --line.end;
    }
    const bool blank = line.at == line.end && !check.tooLong;
    switch (check.step) {
    case DatesOnlyStep::Number:
        if (!blank) {
            check.step = !check.tooLong && isNumberLine(line) ? DatesOnlyStep::Timing
                                                              : DatesOnlyStep::Failed;
        }
        break;
    case DatesOnlyStep::Timing:
        check.step =
            !check.tooLong && isTimingLine(line) ? DatesOnlyStep::DateTime : DatesOnlyStep::Failed;
        break;
    case DatesOnlyStep::DateTime:
        check.step =
            !check.tooLong && isDateTimeLine(line) ? DatesOnlyStep::End : DatesOnlyStep::Failed;
        break;
    case DatesOnlyStep::End:
        // A second line of text is the user's.
        check.step = blank ? DatesOnlyStep::Number : DatesOnlyStep::Failed;
        break;
    case DatesOnlyStep::Failed:
        break;
    }
    check.length = 0;
    check.tooLong = false;
}

} // namespace

void feedDatesOnly(DatesOnlyCheck& check, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && check.step != DatesOnlyStep::Failed; ++i) {
        const char byte = bytes[i];
        if (byte == '\n') {
            takeLine(check);
        } else if (check.length < sizeof check.line) {
            check.line[check.length++] = byte;
        } else {
            check.tooLong = true;
        }
    }
}

bool endDatesOnly(DatesOnlyCheck& check) {
    // A last line without its line end counts as one.
    if (check.length > 0 || check.tooLong) {
        takeLine(check);
    }
    return check.step == DatesOnlyStep::Number || check.step == DatesOnlyStep::End;
}

} // namespace datesrt
