#include "subtitle/cue_block.hpp"

#include <cstring>

#include "subtitle/text_format.hpp"

namespace datesrt {

namespace {

// The date-time ends in the second's two digits, and the block in two line ends after it.
constexpr std::size_t kClockSecondBeforeEnd = 2 + 2 * kLineEndLength;
constexpr std::size_t kLineEndsAfterDateTime = 2 * kLineEndLength;

std::uint8_t offsetOf(const CueBlockText& text, const char* at) {
    return static_cast<std::uint8_t>(at - text.bytes);
}

// Writes "%02d:%02d:%02d,%03d" of hours, minutes, seconds and milliseconds, noting where each
// of the first three fields stands, and returns the position after it.
char* appendCueTime(const CueBlockText& text, char* out, const CueTime& time, CueTimeDigits& at) {
    at.hours = offsetOf(text, out);
    out = appendDecimal(out, time.hours, 2);
    *out++ = ':';
    at.minutes = offsetOf(text, out);
    out = appendPair(out, time.minutes);
    *out++ = ':';
    at.seconds = offsetOf(text, out);
    out = appendPair(out, time.seconds);
    *out++ = ',';
    return appendDecimal(out, time.milliseconds, 3);
}

// One file's block: the timeline's next number and times, then the date-time text made for
// both files.
void formatText(CueBlockText& text, const CueTimeline& timeline, const char* dateTime,
                std::size_t dateTimeLength) {
    char* p = appendSigned(text.bytes, timeline.nextNumber);
    text.lastDigit = offsetOf(text, p - 1);
    p = appendCueTime(text, appendLineEnd(p), timeline.start, text.start);
    std::memcpy(p, kTimingArrow, kTimingArrowLength);
    p = appendCueTime(text, p + kTimingArrowLength, timeline.end, text.end);
    p = appendLineEnd(p);
    text.dateTime = offsetOf(text, p);
    std::memcpy(p, dateTime, dateTimeLength);
    p = appendLineEnd(appendLineEnd(p + dateTimeLength));
    text.length = offsetOf(text, p);
}

// The cue number's text after the number went up by one, counted on its ASCII digits from the
// last: a 9 becomes 0 and carries into the digit before. False when the text cannot follow that
// way: all nines grow a digit.
bool carryDigits(CueBlockText& text) {
    for (std::size_t i = text.lastDigit;; --i) {
        char& digit = text.bytes[i];
        if (digit != '9') {
            ++digit;
            return true;
        }
        digit = '0';
        if (i == 0) {
            return false;
        }
    }
}

// Nine numbers in ten change only their last digit. A number that wrapped past the largest
// 32-bit value counts up from below zero, where the digits would count down: false from there
// up to 1.
inline bool countUp(CueBlockText& text, std::int32_t number) {
    if (number <= 1) {
        return false;
    }
    char& last = text.bytes[text.lastDigit];
    if (last != '9') {
        ++last;
        return true;
    }
    return carryDigits(text);
}

// The minutes of `time` carried, and perhaps its hours: patchTime's rare part. False when the
// hours grow a digit (99 to 100) or wrap, which moves everything after them.
bool patchCarry(char* text, const CueTimeDigits& at, const CueTime& time) {
    appendPair(text + at.minutes, time.minutes);
    if (time.minutes != 0) {
        return true;
    }
    if (decimalWidth(time.hours, 2) != decimalWidth(time.hours - 1, 2)) {
        return false;
    }
    appendDecimal(text + at.hours, time.hours, 2);
    return true;
}

// `time` is one second later than the text at `at` shows: its seconds always change, its
// minutes when the seconds carried, its hours when the minutes did.
inline bool patchTime(char* text, const CueTimeDigits& at, const CueTime& time) {
    appendPair(text + at.seconds, time.seconds);
    return time.seconds != 0 || patchCarry(text, at, time);
}

// A whole-second step: the new start is the old end, so the start's digits move on by one
// second as the end's do.
inline bool patchTimeline(CueBlockText& text, const CueTimeline& timeline) {
    return countUp(text, timeline.nextNumber) &&
           patchTime(text.bytes, text.start, timeline.start) &&
           patchTime(text.bytes, text.end, timeline.end);
}

// The date-time after the clock's second carried, made afresh once for both texts. False when
// its length changed (an out-of-range field came back into range, a year reached 10000).
bool patchCarriedDateTime(CueBlock& cue) {
    char dateTime[kDateTimeBufferSize];
    const std::size_t length = formatDateTime(cue.clock, dateTime);
    for (CueBlockText* text : {&cue.playlistText, &cue.itemText}) {
        if (text->dateTime + length + kLineEndsAfterDateTime != text->length) {
            return false;
        }
        std::memcpy(text->bytes + text->dateTime, dateTime, length);
    }
    return true;
}

// The clock's new date-time into both texts. Without a carry only the second changed, from
// below 59, with two digits before and after: one pair for both texts.
inline bool patchDateTime(CueBlock& cue) {
    if (cue.clock.second == 0) {
        return patchCarriedDateTime(cue);
    }
    const char* pair = digitPair(cue.clock.second);
    std::memcpy(cue.playlistText.bytes + cue.playlistText.length - kClockSecondBeforeEnd, pair, 2);
    std::memcpy(cue.itemText.bytes + cue.itemText.length - kClockSecondBeforeEnd, pair, 2);
    return true;
}

} // namespace

void formatCueBlock(CueBlock& cue) {
    char dateTime[kDateTimeBufferSize];
    const std::size_t length = formatDateTime(cue.clock, dateTime);
    formatText(cue.playlistText, cue.playlist, dateTime, length);
    formatText(cue.itemText, cue.item, dateTime, length);
}

namespace {

// Whether the next cue changes only last digits: each cue number's last digit, which is not a
// 9 and counts up (the number is from 1 to below the largest), each timeline's seconds, which
// neither carry nor have just carried (the new start's minutes stay), and the clock's second,
// which stays below 60: nine cues in ten. Taking these apart from advanceCueCarrying, inlined
// into the loop of putWholeSecondCues, brought bench/callgrind.sh from 162 instructions a cue
// to 143 (149 with the tests joined by & into one branch, no faster in whole runs).
inline bool changesLastDigitsOnly(const CueBlock& cue) {
    const auto counts = [](const CueTimeline& timeline, const CueBlockText& text) {
        return (static_cast<std::uint32_t>(timeline.nextNumber) - 1u < 0x7FFFFFFEu) &&
               (text.bytes[text.lastDigit] != '9') &&
               (static_cast<unsigned>(timeline.end.seconds) - 1u < 58u);
    };
    return counts(cue.playlist, cue.playlistText) && counts(cue.item, cue.itemText) &&
           (cue.clock.second < 59);
}

// The step of such a cue. The numbers are read before any digit is stored, as a store through
// a char pointer could change them for all the compiler knows.
inline void stepLastDigits(CueTimeline& timeline, CueBlockText& text) {
    const std::uint8_t startSeconds = timeline.end.seconds;
    const auto endSeconds = static_cast<std::uint8_t>(startSeconds + 1);
    ++timeline.nextNumber;
    timeline.start = timeline.end;
    timeline.end.seconds = endSeconds;
    ++text.bytes[text.lastDigit];
    appendPair(text.bytes + text.start.seconds, startSeconds);
    appendPair(text.bytes + text.end.seconds, endSeconds);
}

// A step whose digits carry somewhere: each text patched where it can be, made afresh if not.
void advanceCueCarrying(CueBlock& cue) {
    stepCueNumbers(cue);
    if (!patchTimeline(cue.playlistText, cue.playlist) || !patchTimeline(cue.itemText, cue.item) ||
        !patchDateTime(cue)) {
        formatCueBlock(cue);
    }
}

// advanceCue, here for the loop below to inline.
void stepCue(CueBlock& cue) {
    if (!changesLastDigitsOnly(cue)) {
        advanceCueCarrying(cue);
        return;
    }
    const std::uint8_t second = ++cue.clock.second;
    stepLastDigits(cue.playlist, cue.playlistText);
    stepLastDigits(cue.item, cue.itemText);
    const char* pair = digitPair(second);
    std::memcpy(cue.playlistText.bytes + cue.playlistText.length - kClockSecondBeforeEnd, pair, 2);
    std::memcpy(cue.itemText.bytes + cue.itemText.length - kClockSecondBeforeEnd, pair, 2);
}

} // namespace

void advanceCue(CueBlock& cue) {
    stepCue(cue);
}

void putWholeSecondCues(CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt,
                        std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        put(playlistSrt, cue.playlistText.bytes, cue.playlistText.length);
        put(itemSrt, cue.itemText.bytes, cue.itemText.length);
        stepCue(cue);
    }
}

} // namespace datesrt
