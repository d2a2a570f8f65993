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

// One file's block: the timeline's next number and times, then the date-time text made for
// both files.
void formatText(CueBlockText& text, const CueTimeline& timeline, const char* dateTime,
                std::size_t dateTimeLength) {
    char* p = appendSigned(text.bytes, timeline.nextNumber);
    text.lastDigit = offsetOf(text, p - 1);
    p = appendCueTime(appendLineEnd(p), timeline.start);
    text.startSeconds = offsetOf(text, p - kSecondsBeforeEnd);
    std::memcpy(p, kTimingArrow, kTimingArrowLength);
    p = appendCueTime(p + kTimingArrowLength, timeline.end);
    text.endSeconds = offsetOf(text, p - kSecondsBeforeEnd);
    p = appendLineEnd(p);
    text.dateTime = offsetOf(text, p);
    std::memcpy(p, dateTime, dateTimeLength);
    p = appendLineEnd(appendLineEnd(p + dateTimeLength));
    text.length = offsetOf(text, p);
}

// The cue number's text after the number went up by one, counted on its ASCII digits: a 9
// becomes 0 and carries into the digit before. False when the text cannot follow that way: all
// nines grow a digit, and a number that wrapped past the largest 32-bit value counts up from
// below zero.
bool carryDigits(CueBlockText& text, std::int32_t number) {
    if (number <= 1) {
        return false;
    }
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

// Nine numbers in ten change only their last digit.
inline bool countUp(CueBlockText& text, std::int32_t number) {
    char& last = text.bytes[text.lastDigit];
    if (last != '9' && number > 1) {
        ++last;
        return true;
    }
    return carryDigits(text, number);
}

// The minutes of `time` carried, and perhaps its hours: patchTime's rare part. False when the
// hours grow a digit (99 to 100) or wrap, which moves everything after them.
bool patchCarry(char* text, std::size_t seconds, const CueTime& time) {
    appendPair(text + seconds - 3, time.minutes);
    if (time.minutes != 0) {
        return true;
    }
    const int width = decimalWidth(time.hours, 2);
    if (width != decimalWidth(time.hours - 1, 2)) {
        return false;
    }
    appendDecimal(text + seconds - 4 - width, time.hours, 2);
    return true;
}

// `time` is one second later than the text at `seconds` shows: its seconds always change, its
// minutes when the seconds carried, its hours when the minutes did.
inline bool patchTime(char* text, std::size_t seconds, const CueTime& time) {
    appendPair(text + seconds, time.seconds);
    return time.seconds != 0 || patchCarry(text, seconds, time);
}

// A whole-second step: the new start is the old end, so the start's digits move on by one
// second as the end's do.
inline bool patchTimeline(CueBlockText& text, const CueTimeline& timeline) {
    return countUp(text, timeline.nextNumber) &&
           patchTime(text.bytes, text.startSeconds, timeline.start) &&
           patchTime(text.bytes, text.endSeconds, timeline.end);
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

void advanceCue(CueBlock& cue) {
    // Between whole-second cues the item timeline's milliseconds are 0; only a shortened cue
    // ends on others, and the cue after it shares no time digits with it to patch.
    const bool wholeSecond = cue.item.end.milliseconds == 0;
    stepCueNumbers(cue);
    if (!wholeSecond || !patchTimeline(cue.playlistText, cue.playlist) ||
        !patchTimeline(cue.itemText, cue.item) || !patchDateTime(cue)) {
        formatCueBlock(cue);
    }
}

} // namespace datesrt
