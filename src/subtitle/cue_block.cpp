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

// The clock's second, below 100, into both texts, where their date-times end.
inline void storeClockSecond(CueBlock& cue, std::uint32_t second) {
    const char* pair = digitPair(second);
    for (CueBlockText* text : {&cue.playlistText, &cue.itemText}) {
        std::memcpy(text->bytes + text->length - kClockSecondBeforeEnd, pair, 2);
    }
}

// The clock's new date-time into both texts. Without a carry only the second changed, from
// below 59, with two digits before and after: one pair for both texts.
inline bool patchDateTime(CueBlock& cue) {
    if (cue.clock.second == 0) {
        return patchCarriedDateTime(cue);
    }
    storeClockSecond(cue, cue.clock.second);
    return true;
}

} // namespace

void formatBlockText(CueBlockText& text, const CueTimeline& timeline, const char* dateTime,
                     std::size_t dateTimeLength) {
    formatText(text, timeline, dateTime, dateTimeLength);
}

void formatCueBlock(CueBlock& cue) {
    char dateTime[kDateTimeBufferSize];
    const std::size_t length = formatDateTime(cue.clock, dateTime);
    formatText(cue.playlistText, cue.playlist, dateTime, length);
    formatText(cue.itemText, cue.item, dateTime, length);
}

namespace {

// A cue number of one digit changes with the CR after it as a pair: "1\r", "2\r", ... "9\r".
struct DigitsBeforeLineEnd {
    char text[20];
};
constexpr DigitsBeforeLineEnd kDigitsBeforeLineEnd = [] {
    DigitsBeforeLineEnd pairs{};
    for (std::size_t value = 0; value < 10; ++value) {
        pairs.text[2 * value] = static_cast<char>('0' + value);
        pairs.text[2 * value + 1] = kLineEnd[0];
    }
    return pairs;
}();

// Where a cue number's changing pair stands and its text, for `number` from 1 to below the
// largest: its last two digits, or a single digit and the CR after it.
struct NumberPair {
    std::size_t at;
    const char* text;
};
inline NumberPair numberPairOf(const CueBlockText& text, std::uint32_t number) {
    if (number < 10) {
        return {text.lastDigit, kDigitsBeforeLineEnd.text + 2 * std::size_t{number}};
    }
    return {text.lastDigit - 1u, digitPair(number % 100)};
}

// How many steps from this cue on change only the last two digits of each number: each cue
// number's last pair, until it is 99 or, below 10, until it is 9 (the number from 1 to a hundred
// below the largest), each timeline's seconds, until its end's reach 59 (and not the step after
// a carry, when the new start's minutes change), and the clock's second, until it is 59. At most
// 58, often 0; advanceCueCarrying takes every other step.
inline std::uint32_t lastPairSteps(const CueBlock& cue) {
    const auto steps = [](const CueTimeline& timeline) -> std::uint32_t {
        const auto number = static_cast<std::uint32_t>(timeline.nextNumber);
        const std::uint32_t seconds = timeline.end.seconds;
        if (number - 1u >= 0x7FFFFFFFu - 99u - 1u || seconds == 0) {
            return 0;
        }
        return std::min(number < 10 ? 9 - number : 99 - number % 100, 59 - seconds);
    };
    const std::uint32_t second = cue.clock.second;
    return std::min({steps(cue.playlist), steps(cue.item), second < 59 ? 59 - second : 0});
}

// One timeline's part of `steps` such steps at once. The numbers are read before any digit is
// stored, as a store through a char pointer could change them for all the compiler knows.
inline void stepTimelineDigits(CueTimeline& timeline, CueBlockText& text, std::uint32_t steps) {
    const auto endSeconds = static_cast<std::uint8_t>(timeline.end.seconds + steps);
    const auto number = static_cast<std::uint32_t>(timeline.nextNumber) + steps;
    timeline.nextNumber = static_cast<std::int32_t>(number);
    timeline.start = timeline.end;
    timeline.start.seconds = static_cast<std::uint8_t>(endSeconds - 1);
    timeline.end.seconds = endSeconds;
    const NumberPair pair = numberPairOf(text, number);
    std::memcpy(text.bytes + pair.at, pair.text, 2);
    appendPair(text.bytes + text.start.seconds, endSeconds - 1u);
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

// `steps` steps that lastPairSteps allows (one or more).
inline void stepLastPairs(CueBlock& cue, std::uint32_t steps = 1) {
    const auto second = static_cast<std::uint8_t>(cue.clock.second + steps);
    cue.clock.second = second;
    stepTimelineDigits(cue.playlist, cue.playlistText, steps);
    stepTimelineDigits(cue.item, cue.itemText, steps);
    storeClockSecond(cue, second);
}

// A block's bytes held by value: a copy that the compiler can keep in registers over a run,
// since no store into the stream can change it.
template <std::size_t Size> struct BlockCopy { char bytes[Size]; };

// The `run` blocks of one file that a run of such steps writes, stored straight into the
// stream's buffer: each is the block as it stands before the run, copied whole as `Size` bytes,
// with the four changing places stored over the copy (the cue number's last two digits, both
// seconds of the timing line, the clock's second). The copy's bytes past the block's length
// land where the next block goes, or past the last one, inside the room the caller asked for.
template <std::size_t Size>
void putRunOf(OutStream& stream, const CueBlockText& text, NumberPair number,
              std::uint32_t endSeconds, std::uint32_t clockSecond, std::uint32_t run) {
    BlockCopy<Size> block;
    std::memcpy(block.bytes, text.bytes, Size);
    const std::size_t length = text.length;
    const std::size_t numberAt = number.at;
    const std::size_t startAt = text.start.seconds;
    const std::size_t endAt = text.end.seconds;
    const std::size_t clockAt = length - kClockSecondBeforeEnd;
    // The changing places' digit pairs, block after block, are consecutive pairs of the table.
    const char* numberDigits = number.text;
    const char* startDigits = digitPair(endSeconds - 1);
    const char* clockDigits = digitPair(clockSecond);
    char* out = stream.buffer + stream.used;
    const std::size_t pairsEnd = std::size_t{2} * run;
    for (std::size_t at = 0; at != pairsEnd; at += 2) {
        std::memcpy(out, block.bytes, Size);
        std::memcpy(out + numberAt, numberDigits + at, 2);
        std::memcpy(out + startAt, startDigits + at, 2);
        std::memcpy(out + endAt, startDigits + at + 2, 2);
        std::memcpy(out + clockAt, clockDigits + at, 2);
        out += length;
    }
    stream.used += std::size_t{run} * length;
}

// Whether a run of `run` blocks of `text` written by putRunOf fits: the last copy ends
// kMaxShortCopy bytes at most after the last block's start.
inline bool hasRoomForRun(const OutStream& stream, const CueBlockText& text, std::uint32_t run) {
    return hasRoom(stream, std::size_t{run} * text.length + kMaxShortCopy);
}

inline void putRun(OutStream& stream, const CueBlockText& text, const CueTimeline& timeline,
                   std::uint32_t clockSecond, std::uint32_t run) {
    const NumberPair number = numberPairOf(text, static_cast<std::uint32_t>(timeline.nextNumber));
    if (text.length <= 64) {
        putRunOf<64>(stream, text, number, timeline.end.seconds, clockSecond, run);
    } else {
        putRunOf<kMaxShortCopy>(stream, text, number, timeline.end.seconds, clockSecond, run);
    }
}

} // namespace

void advanceCue(CueBlock& cue) {
    if (lastPairSteps(cue) != 0) {
        stepLastPairs(cue);
    } else {
        advanceCueCarrying(cue);
    }
}

// The steps come in runs that lastPairSteps counts once, each taken with no test of its own,
// and the loop lives here so that those steps are inlined into it. bench/callgrind.sh: 162
// instructions a cue with advanceCue called for every cue, 143 with one inlined test of the
// carries a cue, 130 with runs of last digits, 123 with one test of room a run; 74 with runs of
// last pairs stored straight into the buffers (whole runs of 4 x 26.5 h: 17 ns a cue -> 8.5).
void putWholeSecondCues(CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt,
                        std::uint32_t count) {
    while (count != 0) {
        std::uint32_t run = std::min(lastPairSteps(cue), count);
        count -= run;
        // A run leaves the texts' lengths as they are, and mostly both buffers have room for all
        // of it: its blocks are then stored straight into them and the texts stepped once.
        if (run != 0 && hasRoomForRun(playlistSrt, cue.playlistText, run) &&
            hasRoomForRun(itemSrt, cue.itemText, run)) {
            putRun(playlistSrt, cue.playlistText, cue.playlist, cue.clock.second, run);
            putRun(itemSrt, cue.itemText, cue.item, cue.clock.second, run);
            stepLastPairs(cue, run);
            run = 0;
        }
        // Otherwise block by block, testing room for each.
        for (; run != 0; --run) {
            putCueBlocks(cue, playlistSrt, itemSrt);
            stepLastPairs(cue);
        }
        if (count != 0) {
            putCueBlocks(cue, playlistSrt, itemSrt);
            advanceCueCarrying(cue);
            --count;
        }
    }
}

} // namespace datesrt
