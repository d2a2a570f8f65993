#include "subtitle/cue_block.hpp"

#include <algorithm>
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

// How many steps from this cue on change only last digits: each cue number's last digit,
// until it is a 9 (the number from 1 to ten below the largest), each timeline's seconds,
// until its end's reach 59 (and not the step after a carry, when the new start's minutes
// change), and the clock's second, until it is 59. At most 9, often 0; advanceCueCarrying
// takes every other step.
inline std::uint32_t lastDigitSteps(const CueBlock& cue) {
    const auto steps = [](const CueTimeline& timeline, const CueBlockText& text) -> std::uint32_t {
        const std::uint32_t digit = static_cast<unsigned char>(text.bytes[text.lastDigit]);
        const std::uint32_t seconds = timeline.end.seconds;
        if (static_cast<std::uint32_t>(timeline.nextNumber) - 1u >= 0x7FFFFFF5u || seconds == 0) {
            return 0;
        }
        return std::min('9' - digit, 59 - seconds);
    };
    const std::uint32_t second = cue.clock.second;
    return std::min({steps(cue.playlist, cue.playlistText), steps(cue.item, cue.itemText),
                     second < 59 ? 59 - second : 0});
}

// One timeline's part of such a step. The numbers are read before any digit is stored, as a
// store through a char pointer could change them for all the compiler knows.
inline void stepTimelineDigits(CueTimeline& timeline, CueBlockText& text) {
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

// A step that lastDigitSteps allows.
inline void stepLastDigits(CueBlock& cue) {
    const std::uint8_t second = ++cue.clock.second;
    stepTimelineDigits(cue.playlist, cue.playlistText);
    stepTimelineDigits(cue.item, cue.itemText);
    const char* pair = digitPair(second);
    std::memcpy(cue.playlistText.bytes + cue.playlistText.length - kClockSecondBeforeEnd, pair, 2);
    std::memcpy(cue.itemText.bytes + cue.itemText.length - kClockSecondBeforeEnd, pair, 2);
}

} // namespace

void advanceCue(CueBlock& cue) {
    if (lastDigitSteps(cue) != 0) {
        stepLastDigits(cue);
    } else {
        advanceCueCarrying(cue);
    }
}

// The steps come in runs that lastDigitSteps counts once, each taken with no test of its own,
// and the loop lives here so that those steps are inlined into it. bench/callgrind.sh: 162
// instructions a cue with advanceCue called for every cue, 143 with one inlined test of the
// carries a cue, 130 with the runs.
void putWholeSecondCues(CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt,
                        std::uint32_t count) {
    while (count != 0) {
        std::uint32_t run = std::min(lastDigitSteps(cue), count);
        count -= run;
        // A run leaves the texts' lengths as they are, and mostly both buffers have room for all
        // of it: its copies then go without a test of room each (130 instructions a cue -> 123).
        if (hasRoom(playlistSrt, std::size_t{run} * cue.playlistText.length) &&
            hasRoom(itemSrt, std::size_t{run} * cue.itemText.length)) {
            for (; run != 0; --run) {
                putInRoom(playlistSrt, cue.playlistText.bytes, cue.playlistText.length);
                putInRoom(itemSrt, cue.itemText.bytes, cue.itemText.length);
                stepLastDigits(cue);
            }
        }
        for (; run != 0; --run) {
            putCueBlocks(cue, playlistSrt, itemSrt);
            stepLastDigits(cue);
        }
        if (count != 0) {
            putCueBlocks(cue, playlistSrt, itemSrt);
            advanceCueCarrying(cue);
            --count;
        }
    }
}

} // namespace datesrt
