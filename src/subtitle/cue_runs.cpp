#include "subtitle/cue_runs.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "output/text_format.hpp"

namespace datesrt {

void formatCueBlock(CueBlock& cue) {
    char dateTime[kDateTimeBufferSize];
    const std::size_t length = formatDateTime(cue.clock, dateTime);
    formatBlockText(cue.playlist, dateTime, length);
    formatBlockText(cue.item, dateTime, length);
}

namespace {

// How many steps from `number` on the cue number's text counts up on its digits as the number
// does: until the largest 32-bit value. Past that the number wraps below zero, where "%d" shows
// digits that count down, so below 1 none. The runs and the carrying steps both go by it.
inline std::uint32_t stepsCountingUp(std::int32_t number) {
    return number >= 1 ? static_cast<std::uint32_t>(INT32_MAX - number) : 0;
}

// The steps where something carries: each text patched where it can be.

// The cue number's text one up, counted on its ASCII digits from the last: a 9 becomes 0 and
// carries into the digit before. False when all nines grow a digit.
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

// Nine numbers in ten change only their last digit.
inline bool countUpDigits(CueBlockText& text) {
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

// A whole-second step of one file's text, its timeline already stepped: the new start is the old
// end, so the start's digits move on by one second as the end's do.
inline bool patchFileText(FileCue& file) {
    return countUpDigits(file.text) &&
           patchTime(file.text.bytes, file.text.start, file.timeline.start) &&
           patchTime(file.text.bytes, file.text.end, file.timeline.end);
}

// The date-time after the clock's second carried, made afresh once for both texts. False when
// its length changed (an out-of-range field came back into range, a year reached 10000).
bool patchCarriedDateTime(CueBlock& cue) {
    char dateTime[kDateTimeBufferSize];
    const std::size_t length = formatDateTime(cue.clock, dateTime);
    for (FileCue* file : {&cue.playlist, &cue.item}) {
        CueBlockText& text = file->text;
        if (text.dateTime + length != text.clockSecond + std::size_t{2}) {
            return false;
        }
        std::memcpy(text.bytes + text.dateTime, dateTime, length);
    }
    return true;
}

// The clock's new date-time into both texts. Without a carry only the second changed, from
// below 59, two digits before and after.
bool patchDateTime(CueBlock& cue) {
    if (cue.clock.second == 0) {
        return patchCarriedDateTime(cue);
    }
    for (FileCue* file : {&cue.playlist, &cue.item}) {
        appendPair(file->text.bytes + file->text.clockSecond, cue.clock.second);
    }
    return true;
}

// A step where something carries, the numbers first: each text patched where it can be, made
// afresh if not.
void advanceCueCarrying(CueBlock& cue) {
    const bool numbersCountUp = stepsCountingUp(cue.playlist.timeline.nextNumber) != 0 &&
                                stepsCountingUp(cue.item.timeline.nextNumber) != 0;
    stepCueNumbers(cue);
    if (!numbersCountUp || !patchFileText(cue.playlist) || !patchFileText(cue.item) ||
        !patchDateTime(cue)) {
        formatCueBlock(cue);
    }
}

// The runs: the steps that change only the last two digits of each number.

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

// How many steps from this cue on change only the last two digits of each number: each cue
// number's last pair, until it is 99 or, below 10, until it is 9 (while its text counts up),
// each timeline's seconds, until its end's reach 59 (and not the step after a carry, when the
// new start's minutes change), and the clock's second, until it is 59. At most kMaxRunSteps,
// often 0.
std::uint32_t runSteps(const FileCue& file) {
    const std::int32_t number = file.timeline.nextNumber;
    const std::uint32_t seconds = file.timeline.end.seconds;
    const auto unsignedNumber = static_cast<std::uint32_t>(number);
    const std::uint32_t numberSteps =
        unsignedNumber < 10 ? 9 - unsignedNumber : 99 - unsignedNumber % 100;
    return std::min({numberSteps, stepsCountingUp(number), seconds == 0 ? 0 : 59 - seconds});
}
inline std::uint32_t runSteps(const CueBlock& cue) {
    const std::uint32_t second = cue.clock.second;
    return std::min({runSteps(cue.playlist), runSteps(cue.item), second < 59 ? 59 - second : 0});
}

// The four places of one file's block that change within a run (the cue number's last pair,
// both seconds of the timing line, the clock's second) and their pairs in the run's first
// block, the block as it stands. Each changes by one from block to block without a carry, and
// the tables hold consecutive values one after another, so block k's pairs stand 2k bytes on.
// The timing line's end is one second after its start: its pairs are the start's, one on.
struct RunPlaces {
    std::size_t number;
    std::size_t start;
    std::size_t end;
    std::size_t clock;
    const char* numberPairs;
    const char* startPairs;
    const char* clockPairs;
};

inline RunPlaces runPlacesOf(const FileCue& file, std::uint32_t clockSecond) {
    const CueBlockText& text = file.text;
    const auto number = static_cast<std::uint32_t>(file.timeline.nextNumber);
    const bool oneDigit = number < 10;
    return {oneDigit ? text.lastDigit : text.lastDigit - std::size_t{1},
            text.start.seconds,
            text.end.seconds,
            text.clockSecond,
            oneDigit ? kDigitsBeforeLineEnd.text + 2 * std::size_t{number}
                     : digitPair(number % 100),
            digitPair(file.timeline.start.seconds),
            digitPair(clockSecond)};
}

// Block k of a run, stored over a copy of the run's first block.
inline void storeRunBlock(char* block, const RunPlaces& places, std::size_t k) {
    const std::size_t at = 2 * k;
    std::memcpy(block + places.number, places.numberPairs + at, 2);
    std::memcpy(block + places.start, places.startPairs + at, 2);
    std::memcpy(block + places.end, places.startPairs + at + 2, 2);
    std::memcpy(block + places.clock, places.clockPairs + at, 2);
}

// One file's next cue `steps` steps on within a run: its numbers, and its text as that block of
// the run. Within a run the seconds carry nowhere, so the new start is the old end but for them.
inline void stepFileRun(FileCue& file, const RunPlaces& places, std::uint32_t steps) {
    CueTimeline& timeline = file.timeline;
    const auto endSeconds = static_cast<std::uint8_t>(timeline.end.seconds + steps);
    timeline.nextNumber = cueNumberAfter(timeline.nextNumber, steps);
    timeline.start = timeline.end;
    timeline.start.seconds = static_cast<std::uint8_t>(endSeconds - 1);
    timeline.end.seconds = endSeconds;
    storeRunBlock(file.text.bytes, places, steps);
}

// A block's bytes held by value: a copy that the compiler can keep in registers over a run,
// since no store into the stream can change it.
template <std::size_t Size> struct BlockCopy { char bytes[Size]; };

// The `run` blocks of one file from its next cue on, stored straight into the stream's buffer,
// each as a copy of `Size` bytes of the first, and the file's next cue moved on past them. The
// places and the block are read after the room is made, so that they stay in registers, and
// before any digit is stored, as a store through a char pointer could change them for all the
// compiler knows.
// The room a run reserves fits in what the stream keeps past a large write, so that runs leave
// the large writes at their aligned offsets.
static_assert(kMaxRunSteps * kBlockCopy <= kLargeWriteRoom);

template <std::size_t Size>
void putRunOf(OutStream& stream, FileCue& file, std::uint32_t clockSecond, std::uint32_t run) {
    const std::size_t length = file.text.length;
    char* out = reserveCopies(stream, run, length, Size);
    const RunPlaces places = runPlacesOf(file, clockSecond);
    BlockCopy<Size> block;
    std::memcpy(block.bytes, file.text.bytes, Size);
    for (std::size_t k = 0; k != run; ++k) {
        std::memcpy(out, block.bytes, Size);
        storeRunBlock(out, places, k);
        out += length;
    }
    commit(stream, std::size_t{run} * length);
    stepFileRun(file, places, run);
}

// Most blocks take 64 bytes or fewer (cue numbers of up to eight digits, two-digit hours), and
// the bytes a copy stores past its block are stored again by the next: such blocks go as copies
// of 64 bytes, the others as copies of kBlockCopy.
inline void putRun(OutStream& stream, FileCue& file, std::uint32_t clockSecond, std::uint32_t run) {
    if (file.text.length <= 64) {
        putRunOf<64>(stream, file, clockSecond, run);
    } else {
        putRunOf<kBlockCopy>(stream, file, clockSecond, run);
    }
}

} // namespace

// The steps come in runs that runSteps counts once, each run's blocks stored with no test of
// their own (putRun), and between two runs a step where something carries.
void putWholeSecondCues(CueBlock& cue, OutStream& playlistSrt, OutStream& itemSrt,
                        std::uint32_t count) {
    while (count != 0) {
        const std::uint32_t run = std::min(runSteps(cue), count);
        assert(run <= kMaxRunSteps);
        if (run != 0) {
            const std::uint32_t second = cue.clock.second;
            putRun(playlistSrt, cue.playlist, second, run);
            putRun(itemSrt, cue.item, second, run);
            cue.clock.second = static_cast<std::uint8_t>(second + run);
            count -= run;
        }
        if (count != 0) {
            putCueBlocks(cue, playlistSrt, itemSrt);
            advanceCueCarrying(cue);
            --count;
        }
    }
}

} // namespace datesrt
