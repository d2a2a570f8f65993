// Cue times and timelines, seen through the lines of the cue block they format into.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "subtitle/cue_runs.hpp"

namespace datesrt {
namespace {

// Checks time carrying and timeline stepping by comparing formatted text instead of the fields of
// a time. A timeline is put into a cue block, formatted, and one line is cut out of the resulting
// bytes. The carry table then compares only the start time of that line, while the timeline tests
// compare whole lines. A failure here can therefore come from the formatter as well as from the
// arithmetic.
CueTime at(std::uint32_t hours, std::uint8_t minutes, std::uint8_t seconds,
           std::uint16_t milliseconds = 0) {
    return CueTime{hours, minutes, seconds, milliseconds};
}

// Line `index` of the item file's block for `timeline`, with its line end: 0 the cue number,
// 1 the timing line.
std::string blockLine(const CueTimeline& timeline, int index) {
    CueBlock cue;
    cue.item.timeline = timeline;
    formatCueBlock(cue);
    const std::string block(cue.item.text.bytes, cue.item.text.length);
    std::size_t begin = 0;
    for (int line = 0; line < index; ++line) {
        // Steps over the CR LF so that the next search starts on the following line.
        begin = block.find("\r\n", begin) + 2;
    }
    // The + 2 keeps the CR LF in the result, so a wrong line end fails the comparison too.
    return block.substr(begin, block.find("\r\n", begin) + 2 - begin);
}

std::string timingLine(const CueTimeline& timeline) {
    return blockLine(timeline, 1);
}

// The end time stays as CueTimeline initialises it, since everything from the arrow on is cut off.
std::string startOf(CueTime time) {
    CueTimeline timeline;
    timeline.start = time;
    const std::string line = timingLine(timeline);
    return line.substr(0, line.find(" --> "));
}

TEST(CueTimeline, FreshTimelineIsTheFirstSecond) {
    const CueTimeline timeline = freshTimeline();
    EXPECT_EQ(timingLine(timeline), "00:00:00,000 --> 00:00:01,000\r\n");
    EXPECT_EQ(timeline.nextNumber, 1);
}

struct AddCase {
    const char* name;
    CueTime before;
    std::uint32_t milliseconds; // 1000 stands for addOneSecond
    const char* after;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in its
// messages.
void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

class CueTimeAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(CueTimeAdd, Carries) {
    CueTime time = GetParam().before;
    if (GetParam().milliseconds == 1000) {
        addOneSecond(time);
    } else {
        addMilliseconds(time, GetParam().milliseconds);
    }
    EXPECT_EQ(startOf(time), GetParam().after);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold no spaces or punctuation. In the last case 999 + 999 = 1998 ms: 998 stays, and the
// carried second runs through 59:59 into the hour.
INSTANTIATE_TEST_SUITE_P(
    Carries, CueTimeAdd,
    ::testing::Values(
        AddCase{"Second", at(0, 0, 0), 1000, "00:00:01,000"},
        AddCase{"SecondKeepsMilliseconds", at(0, 0, 59, 500), 1000, "00:01:00,500"},
        AddCase{"Hour", at(0, 59, 59), 1000, "01:00:00,000"},
        AddCase{"PastTwentyFourHours", at(23, 59, 59), 1000, "24:00:00,000"},
        AddCase{"ThreeDigitHours", at(99, 59, 59), 1000, "100:00:00,000"},
        // Hours do not wrap at 256: a long playlist's times never jump back.
        AddCase{"PastTwoHundredFiftyFiveHours", at(255, 59, 59), 1000, "256:00:00,000"},
        AddCase{"MillisecondsWithinSecond", at(0, 0, 3), 500, "00:00:03,500"},
        AddCase{"MillisecondsIntoNextSecond", at(0, 0, 6, 500), 700, "00:00:07,200"},
        AddCase{"MillisecondsExactlyToNextSecond", at(0, 0, 6, 500), 500, "00:00:07,000"},
        AddCase{"MillisecondsIntoNextHour", at(0, 59, 59, 999), 999, "01:00:00,998"}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return info.param.name; });

TEST(CueTimeline, StepStartsTheNextCueAtTheEnd) {
    CueTimeline timeline = freshTimeline();
    timeline.end = at(0, 0, 59, 500);
    stepTimeline(timeline);
    EXPECT_EQ(timingLine(timeline), "00:00:59,500 --> 00:01:00,500\r\n");
    // Stepping moves the times only; the cue number stays as it was.
    EXPECT_EQ(timeline.nextNumber, 1);
}

TEST(CueTimeline, SixtiethCueCrossesTheMinute) {
    CueTimeline timeline = freshTimeline();
    // The fresh timeline is already cue 1, so 59 steps reach cue 60.
    for (int cue = 1; cue < 60; ++cue) {
        stepTimeline(timeline);
    }
    EXPECT_EQ(timingLine(timeline), "00:00:59,000 --> 00:01:00,000\r\n");
}

TEST(CueTimeline, CueNumberLine) {
    // The last number is the largest a signed 32-bit integer holds.
    const std::pair<std::int32_t, const char*> cases[] = {
        {1, "1\r\n"}, {1000000, "1000000\r\n"}, {2147483647, "2147483647\r\n"}};
    for (const auto& [number, line] : cases) {
        CueTimeline timeline = freshTimeline();
        timeline.nextNumber = number;
        EXPECT_EQ(blockLine(timeline, 0), line);
    }
}

} // namespace
} // namespace datesrt
