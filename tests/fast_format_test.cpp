// The writer's fast formatting: the digit helpers, the line texts that are kept from cue to cue
// and updated in place, and the fixed-size copy into the stream. Each kept text is checked
// against a fresh format of the same value after every step, across the carries where an
// in-place update can go wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "subtitle/cue_timeline.hpp"
#include "subtitle/out_stream.hpp"
#include "subtitle/recording_clock.hpp"
#include "subtitle/text_format.hpp"

namespace datesrt {
namespace {

struct DecimalCase {
    std::uint32_t value;
    int minDigits;
    const char* text;
};

TEST(FastFormat, AppendDecimalPadsLikePrintf) {
    const DecimalCase cases[] = {
        {0, 1, "0"},
        {7, 1, "7"},
        {0, 2, "00"},
        {7, 2, "07"},
        {42, 2, "42"},
        {100, 2, "100"},
        {165, 2, "165"},
        {5, 3, "005"},
        {999, 3, "999"},
        {7, 4, "0007"},
        {2008, 4, "2008"},
        {16665, 4, "16665"},
        {10, 1, "10"},
        {1000000, 1, "1000000"},
        {4294967295u, 2, "4294967295"},
    };
    for (const DecimalCase& c : cases) {
        char out[16];
        char* end = appendDecimal(out, c.value, c.minDigits);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(end - out)), c.text)
            << c.value << " with " << c.minDigits;
    }
}

TEST(FastFormat, IncrementDigitsCarriesAndGrows) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {{"0", "1"},     {"8", "9"},       {"9", "10"},     {"19", "20"},
                 {"99", "100"},  {"1299", "1300"}, {"999", "1000"}, {"2147483646", "2147483647"},
                 {"109", "110"}, {"1009", "1010"}};
    for (const auto& c : cases) {
        char digits[16] = {};
        const std::string before = c.before;
        before.copy(digits, before.size());
        const std::size_t count = incrementDigits(digits, before.size());
        EXPECT_EQ(std::string(digits, count), c.after) << c.before;
    }
}

// A timeline's text in a line buffer of its own.
struct KeptTimeline {
    char line[kLineBufferSize] = {};
    CueTimeline timeline = freshTimeline();
    TimelineText text{line, 0, line + 16};

    explicit KeptTimeline(const CueTimeline& start) : timeline(start) {
        formatTimelineText(timeline, text);
    }
    std::string numberLine() const { return std::string(text.numberLine, text.numberLength); }
    std::string timingLine() const { return std::string(text.timingLine, text.timingLength); }
};

std::string freshNumberLine(std::int32_t number) {
    char line[kLineBufferSize];
    return std::string(line, formatCueNumber(number, line));
}

std::string freshTimingLine(const CueTimeline& timeline) {
    char line[kLineBufferSize];
    return std::string(line, formatTimingLine(timeline, line));
}

// From each first number, the text must match a fresh format of every following number: past
// each power of ten, and past the largest 32-bit number, where the count wraps like "%d" of a
// signed 32-bit value, and on from a negative number up through zero.
TEST(FastFormat, CueNumberTextFollowsTheNumber) {
    const std::int32_t firsts[] = {1, 995, 99995, 999999995, 2147483640, -5};
    for (const std::int32_t first : firsts) {
        CueTimeline start = freshTimeline();
        start.nextNumber = first;
        KeptTimeline kept(start);
        std::int64_t expected = first;
        for (int step = 0; step < 120; ++step) {
            nextCueNumber(kept.timeline, kept.text);
            expected = expected == INT32_MAX ? INT32_MIN : expected + 1;
            ASSERT_EQ(kept.timeline.nextNumber, expected);
            ASSERT_EQ(kept.numberLine(), freshNumberLine(kept.timeline.nextNumber))
                << "from " << first << " after " << step + 1 << " steps";
        }
    }
}

CueTimeline wholeSecondTimeline(std::uint32_t hours, std::uint8_t minutes, std::uint8_t seconds,
                                std::uint16_t milliseconds) {
    CueTimeline timeline;
    timeline.start = CueTime{hours, minutes, seconds, milliseconds};
    timeline.end = timeline.start;
    addOneSecond(timeline.end);
    return timeline;
}

// Between whole-second cues the end is the start plus one second; the kept timing line must
// match a fresh format after every step, through minute and hour carries, past 99 and 255
// hours, and when the hours wrap at 2^32.
TEST(FastFormat, TimingTextFollowsTheTimeline) {
    const CueTimeline firsts[] = {
        freshTimeline(),
        wholeSecondTimeline(0, 0, 58, 500),
        wholeSecondTimeline(0, 59, 30, 999),
        wholeSecondTimeline(23, 59, 50, 0),
        wholeSecondTimeline(99, 58, 50, 700),
        wholeSecondTimeline(255, 59, 50, 1),
        wholeSecondTimeline(4294967295u, 59, 50, 0),
    };
    for (const CueTimeline& first : firsts) {
        KeptTimeline kept(first);
        CueTimeline expected = first;
        for (int step = 0; step < 200; ++step) {
            stepTimeline(kept.timeline, kept.text);
            stepTimeline(expected);
            ASSERT_EQ(kept.timingLine(), freshTimingLine(expected))
                << "from " << freshTimingLine(first) << " after " << step + 1 << " steps";
        }
    }
}

std::string freshCueText(const RecordingClock& clock) {
    char line[kLineBufferSize];
    return std::string(line, formatCueText(clock, line));
}

// The kept cue text must match a fresh format after every advance: through every carry of the
// calendar, Gregorian leap days, a year that grows a fifth digit, and fields out of range as
// the BCD bytes can give them (they come back into range at their next carry).
TEST(FastFormat, CueTextFollowsTheClock) {
    const RecordingClock firsts[] = {
        {2008, 9, 10, 14, 24, 20}, {2008, 12, 31, 23, 58, 30}, {2008, 2, 28, 23, 59, 0},
        {2100, 2, 28, 23, 59, 0},  {2000, 2, 28, 23, 59, 0},   {9999, 12, 31, 23, 59, 0},
        {2008, 9, 10, 14, 24, 75}, {2008, 9, 10, 30, 99, 165}, {2008, 165, 165, 23, 59, 10},
        {2008, 0, 31, 23, 59, 10}, {1, 1, 1, 0, 0, 0},         {16665, 13, 31, 23, 59, 58},
    };
    for (const RecordingClock& first : firsts) {
        char line[kLineBufferSize] = {};
        RecordingClock clock = first;
        RecordingClock expected = first;
        ClockText text{line};
        formatClockText(clock, text);
        ASSERT_EQ(std::string(text.text, text.length), freshCueText(clock));
        for (int step = 0; step < 150; ++step) {
            advanceOneSecond(clock, text);
            advanceOneSecond(expected);
            ASSERT_EQ(std::string(text.text, text.length), freshCueText(expected))
                << "from " << freshCueText(first) << " after " << step + 1 << " advances";
        }
    }
}

// Lines of every length through a stream whose buffer fills up again and again: exactly the
// bytes of each line arrive, in order, whatever the fixed-size copy wrote past them, and it
// never writes past the end of the buffer.
TEST(FastFormat, PutLineWritesOnlyTheLinesBytes) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    constexpr std::size_t kCapacity = 40;
    constexpr char kGuard = '!';
    char storage[kCapacity + 32];
    std::fill(std::begin(storage), std::end(storage), kGuard);
    OutStream stream;
    attachOutStream(stream, file, storage, kCapacity);
    char line[16];
    std::string expected;
    for (int round = 0; round < 50; ++round) {
        for (std::size_t length = 0; length <= sizeof line; ++length) {
            for (std::size_t i = 0; i < sizeof line; ++i) {
                line[i] = static_cast<char>(i < length ? 'a' + (round + i) % 26 : '#');
            }
            putLine<sizeof line>(stream, line, length);
            expected.append(line, length);
        }
    }
    ASSERT_TRUE(closeOutStream(stream));
    EXPECT_EQ(std::string(storage + kCapacity, sizeof storage - kCapacity),
              std::string(sizeof storage - kCapacity, kGuard));
    std::rewind(file);
    std::string written(expected.size() + 1, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), file));
    std::fclose(file);
    EXPECT_EQ(written, expected);
}

} // namespace
} // namespace datesrt
