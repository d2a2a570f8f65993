// The writer's fast formatting: the digit helpers, the cue block whose texts are kept from cue
// to cue and patched in place, and the writer's loop that stores them into its streams. Each kept
// text is compared, after every step, with the same numbers formatted afresh by the reference
// build's snprintf, and those numbers with plain arithmetic and the tests' calendar model,
// across the carries where patching in place can go wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cue_model.hpp"
#include "file_contents.hpp"
#include "output/out_stream.hpp"
#include "output/text_format.hpp"
#include "snprintf_block.hpp"
#include "subtitle/cue_runs.hpp"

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
        EXPECT_EQ(decimalWidth(c.value, c.minDigits), end - out)
            << c.value << " with " << c.minDigits;
    }
}

// The block of one file as the reference build's snprintf makes it from the numbers.
std::string referenceBlock(const CueTimeline& timeline, const RecordingClock& clock) {
    char text[kMaxCueBlock + 1];
    const int length = snprintfCueBlock(text, sizeof text, timeline, clock);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string keptText(const CueBlockText& text) {
    return std::string(text.bytes, text.length);
}

// One file's cue as the tests' model counts it: the cue number and the times in milliseconds,
// stepped by plain arithmetic and shown by the model's own formatting.
struct ModelCue {
    std::uint64_t number;
    std::uint64_t startMs;
    std::uint64_t endMs;

    void step() {
        ++number;
        startMs = endMs;
        endMs += 1000;
    }
};

std::uint64_t millisecondsOf(const CueTime& time) {
    return ((std::uint64_t{time.hours} * 60 + time.minutes) * 60 + time.seconds) * 1000 +
           time.milliseconds;
}

// A negative number starts as its value modulo 2^64, which the model shows modulo 2^32.
ModelCue modelOf(const CueTimeline& timeline) {
    return {static_cast<std::uint64_t>(std::int64_t{timeline.nextNumber}),
            millisecondsOf(timeline.start), millisecondsOf(timeline.end)};
}

// What the cue should show, kept apart from the program's stepping: both files' cues in the
// model, and the clock as seconds from its start, whose text the model's calendar gives.
struct Expected {
    ModelCue playlist;
    ModelCue item;
    RecordingClock clockStart;
    std::uint64_t seconds = 0;

    void step() {
        playlist.step();
        item.step();
        ++seconds;
    }

    std::string block(const ModelCue& cue) const {
        const RecordingClock& c = clockStart;
        return test::model::cueBlock(
            cue.number, cue.startMs, cue.endMs,
            test::model::dateTimeAfter({c.year, c.month, c.day, c.hour, c.minute, c.second},
                                       seconds));
    }
};

Expected expectedOf(const CueBlock& cue) {
    return {modelOf(cue.playlist.timeline), modelOf(cue.item.timeline), cue.clock, 0};
}

// Both kept texts are the reference's block of the cue's numbers, and that is the model's block.
void expectFollows(const CueBlock& cue, const Expected& expected, const std::string& where) {
    ASSERT_EQ(keptText(cue.playlist.text), referenceBlock(cue.playlist.timeline, cue.clock))
        << where;
    ASSERT_EQ(keptText(cue.item.text), referenceBlock(cue.item.timeline, cue.clock)) << where;
    ASSERT_EQ(keptText(cue.playlist.text), expected.block(expected.playlist)) << where;
    ASSERT_EQ(keptText(cue.item.text), expected.block(expected.item)) << where;
}

CueTimeline wholeSecondTimeline(std::int32_t number, std::uint32_t hours, std::uint8_t minutes,
                                std::uint8_t seconds, std::uint16_t milliseconds = 0) {
    CueTimeline timeline;
    timeline.start = CueTime{hours, minutes, seconds, milliseconds};
    timeline.end = timeline.start;
    addOneSecond(timeline.end);
    timeline.nextNumber = number;
    return timeline;
}

struct StartCase {
    const char* name;
    CueTimeline playlist;
    CueTimeline item;
    RecordingClock clock;
};

constexpr RecordingClock kTypicalClock{2008, 9, 10, 14, 24, 20};

// Starting points just before every carry the texts meet: cue numbers past powers of ten and
// past the largest 32-bit number (where "%d" goes negative and counts up through zero), times
// through minute and hour carries, past 99 and 255 hours and where the hours wrap at 2^32, and
// the clock through every carry of the calendar, leap days, a year that grows a fifth digit,
// and fields out of range as the BCD bytes can give them (they come back at their next carry).
const StartCase kStartCases[] = {
    {"FirstCue", freshTimeline(), freshTimeline(), kTypicalClock},
    {"NumbersPastPowersOfTen", wholeSecondTimeline(995, 0, 0, 58, 500),
     wholeSecondTimeline(99995, 0, 0, 3), kTypicalClock},
    {"NumbersGrowToTenDigits", wholeSecondTimeline(999999995, 0, 59, 30, 999),
     wholeSecondTimeline(9995, 0, 59, 30), kTypicalClock},
    {"NumberWrapsPastTheLargest", wholeSecondTimeline(2147483640, 23, 59, 50),
     wholeSecondTimeline(1, 23, 59, 50), kTypicalClock},
    {"NegativeNumbersCountUpThroughZero", wholeSecondTimeline(-5, 0, 0, 0),
     wholeSecondTimeline(-95, 0, 0, 0), kTypicalClock},
    {"HoursGrowAThirdDigit", wholeSecondTimeline(7, 99, 58, 50, 700),
     wholeSecondTimeline(7, 99, 58, 50), kTypicalClock},
    {"PastTwoHundredFiftyFiveHours", wholeSecondTimeline(7, 255, 59, 50, 1),
     wholeSecondTimeline(7, 999, 59, 0), kTypicalClock},
    {"HoursWrapAtTwoToTheThirtyTwo", wholeSecondTimeline(7, 4294967295u, 59, 50),
     wholeSecondTimeline(7, 9999, 59, 50), kTypicalClock},
    {"YearCarry", freshTimeline(), freshTimeline(), {2008, 12, 31, 23, 58, 30}},
    {"LeapDay", freshTimeline(), freshTimeline(), {2008, 2, 28, 23, 59, 0}},
    {"CenturyWithoutLeapDay", freshTimeline(), freshTimeline(), {2100, 2, 28, 23, 59, 0}},
    {"FourHundredYearLeapDay", freshTimeline(), freshTimeline(), {2000, 2, 28, 23, 59, 0}},
    {"YearGrowsAFifthDigit", freshTimeline(), freshTimeline(), {9999, 12, 31, 23, 59, 0}},
    {"SecondOutOfRange", freshTimeline(), freshTimeline(), {2008, 9, 10, 14, 24, 75}},
    {"ThreeDigitSecond", freshTimeline(), freshTimeline(), {2008, 9, 10, 30, 99, 165}},
    {"ThreeDigitMonthAndDay", freshTimeline(), freshTimeline(), {2008, 165, 165, 23, 59, 10}},
    {"MonthZero", freshTimeline(), freshTimeline(), {2008, 0, 31, 23, 59, 10}},
    {"YearOne", freshTimeline(), freshTimeline(), {1, 1, 1, 0, 0, 0}},
    {"FiveDigitYearAndMonthThirteen",
     freshTimeline(),
     freshTimeline(),
     {16665, 13, 31, 23, 59, 58}},
};

// Streams into temporary files that nobody reads, for the cues of the writer's loop taken one
// at a time.
struct Discard {
    std::FILE* files[2] = {std::tmpfile(), std::tmpfile()};
    char buffers[2][4096] = {};
    OutStream playlistSrt;
    OutStream itemSrt;

    Discard() {
        attachOutStream(playlistSrt, files[0], buffers[0], sizeof buffers[0]);
        attachOutStream(itemSrt, files[1], buffers[1], sizeof buffers[1]);
    }
    Discard(const Discard&) = delete;
    Discard& operator=(const Discard&) = delete;
    ~Discard() {
        closeOutStream(playlistSrt);
        closeOutStream(itemSrt);
        std::fclose(files[0]);
        std::fclose(files[1]);
    }

    // One whole-second cue, the block left at the next one.
    void step(CueBlock& cue) { putWholeSecondCues(cue, playlistSrt, itemSrt, 1); }
};

CueBlock blockFrom(const StartCase& start) {
    CueBlock cue;
    cue.playlist.timeline = start.playlist;
    cue.item.timeline = start.item;
    cue.clock = start.clock;
    formatCueBlock(cue);
    return cue;
}

TEST(FastFormat, KeptTextsFollowEveryWholeSecondStep) {
    for (const StartCase& start : kStartCases) {
        Discard discard;
        ASSERT_NE(discard.files[0], nullptr);
        ASSERT_NE(discard.files[1], nullptr);
        CueBlock cue = blockFrom(start);
        Expected expected = expectedOf(cue);
        expectFollows(cue, expected, std::string(start.name) + ", formatted");
        for (int step = 1; step <= 200; ++step) {
            discard.step(cue);
            expected.step();
            expectFollows(cue, expected,
                          std::string(start.name) + " after " + std::to_string(step) + " steps");
        }
    }
}

// The writer's loop takes the steps that change only the numbers' last two digits in runs
// counted ahead, stored straight into the buffers, cut short where a call's cues end, and
// writing what a buffer holds first where it has no room for the whole run: through calls of 1
// to 19 cues and then of a minute and more, from every starting point, both streams receive the
// reference's block of each cue's numbers, and the block is left at the cue after the last. The
// buffers are small, so that they fill many times, and side by side, as the writer's are, so
// that a run's copy past its room lands in the item stream's bytes and shows in its file.
TEST(FastFormat, CueLoopWritesEveryCueOfItsRuns) {
    for (const StartCase& start : kStartCases) {
        CueBlock cue = blockFrom(start);
        CueBlock numbers = cue; // stepped one cue at a time, its texts unused
        std::string expectedPlaylist;
        std::string expectedItem;
        std::FILE* files[2] = {std::tmpfile(), std::tmpfile()};
        ASSERT_NE(files[0], nullptr);
        ASSERT_NE(files[1], nullptr);
        struct {
            char playlist[8192];
            char item[8192];
        } buffers;
        OutStream playlistSrt;
        OutStream itemSrt;
        attachOutStream(playlistSrt, files[0], buffers.playlist, sizeof buffers.playlist);
        attachOutStream(itemSrt, files[1], buffers.item, sizeof buffers.item);
        std::vector<std::uint32_t> counts;
        for (std::uint32_t count = 1; count < 20; ++count) {
            counts.push_back(count);
        }
        counts.insert(counts.end(), {60, 61, 100, 150});
        for (const std::uint32_t count : counts) {
            putWholeSecondCues(cue, playlistSrt, itemSrt, count);
            for (std::uint32_t i = 0; i < count; ++i) {
                expectedPlaylist += referenceBlock(numbers.playlist.timeline, numbers.clock);
                expectedItem += referenceBlock(numbers.item.timeline, numbers.clock);
                stepCueNumbers(numbers);
            }
        }
        ASSERT_TRUE(closeOutStream(playlistSrt));
        ASSERT_TRUE(closeOutStream(itemSrt));
        EXPECT_EQ(contentsOf(files[0]), expectedPlaylist) << start.name;
        EXPECT_EQ(contentsOf(files[1]), expectedItem) << start.name;
        EXPECT_EQ(keptText(cue.playlist.text),
                  referenceBlock(numbers.playlist.timeline, numbers.clock))
            << start.name;
        EXPECT_EQ(keptText(cue.item.text), referenceBlock(numbers.item.timeline, numbers.clock))
            << start.name;
        std::fclose(files[0]);
        std::fclose(files[1]);
    }
}

struct RemainderCase {
    const char* name;
    CueTimeline playlist;
    std::uint32_t r;
};

// A PlayItem's remainder cue is cut short from the next cue; then the numbers move on as the
// writer moves them, and the next PlayItem's first cue starts the playlist timeline where the
// shortened cue ended and the item timeline at zero.
TEST(FastFormat, ShortenedCueAndTheCuesAfterIt) {
    const RemainderCase cases[] = {
        {"WithinTheSecond", wholeSecondTimeline(4, 0, 0, 3), 500},
        {"IntoTheNextSecond", wholeSecondTimeline(8, 0, 0, 6, 500), 700},
        {"IntoTheNextHour", wholeSecondTimeline(9, 0, 59, 59, 999), 999},
        {"IntoAThreeDigitHour", wholeSecondTimeline(99, 99, 59, 59, 1), 999},
    };
    for (const RemainderCase& c : cases) {
        Discard discard;
        ASSERT_NE(discard.files[0], nullptr);
        ASSERT_NE(discard.files[1], nullptr);
        CueBlock cue = blockFrom({c.name, c.playlist, wholeSecondTimeline(3, 0, 0, 3),
                                  RecordingClock{2008, 12, 31, 23, 59, 59}});
        Expected expected = expectedOf(cue);
        shortenCue(cue, c.r);
        for (ModelCue* model : {&expected.playlist, &expected.item}) {
            model->endMs = model->startMs + c.r;
        }
        expectFollows(cue, expected, std::string(c.name) + ", shortened");
        stepCueNumbers(cue);

        const RecordingClock next{2009, 1, 1, 0, 0, 58};
        beginPlayItem(cue, next);
        expected.playlist.step();
        expected.item = modelOf(freshTimeline());
        expected.clockStart = next;
        expected.seconds = 0;
        expectFollows(cue, expected, std::string(c.name) + ", next PlayItem");
        for (int step = 1; step <= 70; ++step) {
            discard.step(cue);
            expected.step();
            expectFollows(cue, expected,
                          std::string(c.name) + ", next PlayItem after " + std::to_string(step));
        }
    }
}

} // namespace
} // namespace datesrt
