// Whole runs of datesrt-clip with --shift, --format and %z: a clip of one frame per date (25
// frames a second, each frame's own MDPM date and zone), its console bytes, status, subtitle
// file byte for byte and the folder's list of files. The clips are written in code, without
// ffmpeg: each frame is an access unit delimiter, the SEI and the start of a slice.
#include "case_name.hpp"
#include "clip_fixture.hpp"

#include <cstdio>

namespace datesrt::test {
namespace {

// The MDPM zone bytes of the rows: bit 6 daylight saving, bit 5 west, bits 4 to 1 the hours,
// bit 0 half an hour.
constexpr std::uint8_t kPlusOne = 0x02;      // the Canon of the tests: +01:00
constexpr std::uint8_t kPlusFiveHalf = 0x0B; // a Panasonic set to India: +05:30
constexpr std::uint8_t kPlusNine = 0x12;     // the test clip writer's camera: +09:00
constexpr std::uint8_t kPlusOneSummer = 0x42;
constexpr std::uint8_t kMinusFive = 0x2A;

struct DatedFrame {
    ClipDate date;
    std::uint8_t zone = kPlusNine;
};

// One frame a date, 40 ms apart from time zero; each frame's SEI holds the camera's entries
// with the zone byte of the date entry set.
ClipBytes clipOf(const std::vector<DatedFrame>& dated) {
    std::vector<ClipFrame> frames;
    for (std::size_t i = 0; i < dated.size(); ++i) {
        ClipFrame frame;
        frame.accessUnit = {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x01, 0x88, 0x84};
        frame.pts = frame.dts = static_cast<std::int64_t>(i) * 3600;
        std::vector<MdpmEntry> entries = cameraEntries(dated[i].date);
        for (MdpmEntry& entry : entries) {
            if (entry.tag == 0x18) {
                entry.data[0] = dated[i].zone;
            }
        }
        frame.sei = seiNal({{5, mdpmPayload(entries)}});
        frames.push_back(frame);
    }
    return muxClip(frames, {});
}

// "HH:MM:SS,mmm" of a cue time.
std::string cueTime(unsigned ms) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u,%03u", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return text;
}

struct ShownCue {
    unsigned fromFrame; // the cue runs from this frame's time to the next cue's
    std::string text;   // its lines joined by CR LF
};

// The file of the cues over `frames` frames of 40 ms.
std::string srtOf(const std::vector<ShownCue>& cues, std::size_t frames) {
    std::string file;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const unsigned end =
            i + 1 < cues.size() ? cues[i + 1].fromFrame : static_cast<unsigned>(frames);
        file += std::to_string(i + 1) + "\r\n" + cueTime(cues[i].fromFrame * 40) + " --> " +
                cueTime(end * 40) + "\r\n" + cues[i].text + "\r\n\r\n";
    }
    return file;
}

struct DatesCase {
    const char* name;
    std::vector<std::string> options; // before the clip
    std::vector<DatedFrame> frames;
    std::vector<ShownCue> cues;
    std::string dates; // of the console line: "2009/01/01 00:00:00 to 00:00:02"
    // The options hold bytes outside ASCII: Windows hands the program its command line in its
    // ANSI code page, where UTF-8 text does not survive, so the row is for Linux.
    bool utf8Options = false;
};

inline void PrintTo(const DatesCase& c, std::ostream* os) {
    *os << c.name;
}

class ClipDates : public ClipRun, public ::testing::WithParamInterface<DatesCase> {};

TEST_P(ClipDates, ShowTheDatesAsAsked) {
    const DatesCase& c = GetParam();
    if (c.utf8Options) {
        DATESRT_SKIP_UNDER_RUNNER("Windows hands the options over in its ANSI code page");
    }
    write("00010.MTS", clipOf(c.frames));
    std::vector<std::string> args = c.options;
    args.emplace_back("00010.MTS");

    const RunResult result = run(args);

    const std::size_t cues = c.cues.size();
    EXPECT_EQ(result.out, "00010.MTS -> 00010.srt: " + c.dates + ", " + std::to_string(cues) +
                              (cues == 1 ? " cue" : " cues") + "\r\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    expectFiles({{"00010.srt", srtOf(c.cues, c.frames.size())}}, {"00010.MTS"});
}

// Three frames a second apart of the camera's clock from `date`.
std::vector<DatedFrame> threeFrom(ClipDate date, std::uint8_t zone = kPlusNine) {
    return {{date, zone}, {nextSecond(date), zone}, {secondsAfter(date, 2), zone}};
}

const DatesCase kShiftCases[] = {
    {"NoShiftIsTheCamerasClock",
     {},
     threeFrom({2008, 9, 10, 14, 24, 20}),
     {{0, "2008/09/10 14:24:20"}, {1, "2008/09/10 14:24:21"}, {2, "2008/09/10 14:24:22"}},
     "2008/09/10 14:24:20 to 14:24:22"},
    {"AnHourAcrossMidnight",
     {"--shift", "+1:00"},
     threeFrom({2008, 9, 10, 23, 59, 59}),
     {{0, "2008/09/11 00:59:59"}, {1, "2008/09/11 01:00:00"}, {2, "2008/09/11 01:00:01"}},
     "2008/09/11 00:59:59 to 01:00:01"},
    {"IntoTheNewYear",
     {"--shift", "+0:30"},
     threeFrom({2008, 12, 31, 23, 29, 59}),
     {{0, "2008/12/31 23:59:59"}, {1, "2009/01/01 00:00:00"}, {2, "2009/01/01 00:00:01"}},
     "2008/12/31 23:59:59 to 2009/01/01 00:00:01"},
    {"EarlierIntoTheMonthBefore",
     {"--shift", "-0:20"},
     threeFrom({2009, 5, 1, 0, 19, 59}),
     {{0, "2009/04/30 23:59:59"}, {1, "2009/05/01 00:00:00"}, {2, "2009/05/01 00:00:01"}},
     "2009/04/30 23:59:59 to 2009/05/01 00:00:01"},
    {"EarlierValueAfterAnEqualsSign",
     {"--shift=-1:00:01"},
     threeFrom({2008, 9, 10, 14, 24, 20}),
     {{0, "2008/09/10 13:24:19"}, {1, "2008/09/10 13:24:20"}, {2, "2008/09/10 13:24:21"}},
     "2008/09/10 13:24:19 to 13:24:21"},
    {"IntoALeapDay",
     {"--shift", "+1:00"},
     threeFrom({2008, 2, 28, 22, 59, 59}),
     {{0, "2008/02/28 23:59:59"}, {1, "2008/02/29 00:00:00"}, {2, "2008/02/29 00:00:01"}},
     "2008/02/28 23:59:59 to 2008/02/29 00:00:01"},
    {"PastTheEndOfACommonFebruary",
     {"--shift", "+1:00"},
     threeFrom({2100, 2, 28, 22, 59, 59}),
     {{0, "2100/02/28 23:59:59"}, {1, "2100/03/01 00:00:00"}, {2, "2100/03/01 00:00:01"}},
     "2100/02/28 23:59:59 to 2100/03/01 00:00:01"},
    {"BackOverALeapDay",
     {"--shift", "-24:00"},
     threeFrom({2000, 3, 1, 12, 0, 0}),
     {{0, "2000/02/29 12:00:00"}, {1, "2000/02/29 12:00:01"}, {2, "2000/02/29 12:00:02"}},
     "2000/02/29 12:00:00 to 12:00:02"},
    {"ACameraAYearBehind",
     {"--shift", "+8760:00"},
     threeFrom({2009, 3, 1, 10, 0, 0}),
     {{0, "2010/03/01 10:00:00"}, {1, "2010/03/01 10:00:01"}, {2, "2010/03/01 10:00:02"}},
     "2010/03/01 10:00:00 to 10:00:02"},
    // Given twice, the last counts, as -o does.
    {"TheLastShiftCounts",
     {"--shift", "+5:00", "--shift", "-0:00:10"},
     threeFrom({2008, 9, 10, 14, 24, 20}),
     {{0, "2008/09/10 14:24:10"}, {1, "2008/09/10 14:24:11"}, {2, "2008/09/10 14:24:12"}},
     "2008/09/10 14:24:10 to 14:24:12"},
};

INSTANTIATE_TEST_SUITE_P(Shifts, ClipDates, ::testing::ValuesIn(kShiftCases), caseName<DatesCase>);

const ClipDate kSunday = {2008, 9, 7, 14, 4, 5}; // 2008/09/07 was a Sunday

const DatesCase kFormatCases[] = {
    {"DefaultWrittenOut",
     {"--format", "%Y/%m/%d %H:%M:%S"},
     threeFrom({2008, 9, 10, 14, 24, 20}),
     {{0, "2008/09/10 14:24:20"}, {1, "2008/09/10 14:24:21"}, {2, "2008/09/10 14:24:22"}},
     "2008/09/10 14:24:20 to 14:24:22"},
    {"EveryNumberField",
     {"--format=%y-%m-%d %I.%M.%S %p"},
     threeFrom({2008, 9, 7, 11, 59, 59}),
     {{0, "08-09-07 11.59.59 AM"}, {1, "08-09-07 12.00.00 PM"}, {2, "08-09-07 12.00.01 PM"}},
     "2008/09/07 11:59:59 to 12:00:01"},
    {"EnglishNamesAndPercent",
     {"--format", "%a %A %d %b %B %Y 100%%"},
     threeFrom({2008, 9, 7, 23, 59, 59}),
     {{0, "Sun Sunday 07 Sep September 2008 100%"}, {1, "Mon Monday 08 Sep September 2008 100%"}},
     "2008/09/07 23:59:59 to 2008/09/08 00:00:01"},
    {"DateOverTime",
     {"--format", "%d.%m.%Y%n%H:%M:%S"},
     threeFrom(kSunday),
     {{0, "07.09.2008\r\n14:04:05"}, {1, "07.09.2008\r\n14:04:06"}, {2, "07.09.2008\r\n14:04:07"}},
     "2008/09/07 14:04:05 to 14:04:07"},
    // Two frames showing 14:24 then two showing 14:25: a cue for each minute.
    {"ACuePerMinuteWithoutSeconds",
     {"--format", "%H:%M"},
     {{{2008, 9, 10, 14, 24, 58}},
      {{2008, 9, 10, 14, 24, 59}},
      {{2008, 9, 10, 14, 25, 0}},
      {{2008, 9, 10, 14, 25, 1}}},
     {{0, "14:24"}, {2, "14:25"}},
     "2008/09/10 14:24:58 to 14:25:01"},
    {"ShiftedThenFormatted",
     {"--shift", "+0:00:01", "--format", "%d %B %Y %H:%M:%S"},
     threeFrom({2008, 12, 31, 23, 59, 58}),
     {{0, "31 December 2008 23:59:59"},
      {1, "01 January 2009 00:00:00"},
      {2, "01 January 2009 00:00:01"}},
     "2008/12/31 23:59:59 to 2009/01/01 00:00:01"},
    {"Utf8Text",
     {"--format", "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5"},
     {{kSunday}, {kSunday}},
     {{0, "2008\xE5\xB9\xB4"
          "09\xE6\x9C\x88"
          "07\xE6\x97\xA5"}},
     "2008/09/07 14:04:05 to 14:04:05",
     true},
};

INSTANTIATE_TEST_SUITE_P(Formats, ClipDates, ::testing::ValuesIn(kFormatCases),
                         caseName<DatesCase>);

const DatesCase kZoneCases[] = {
    {"CanonOneHourEast",
     {"--format", "%H:%M:%S %z"},
     {{kSunday, kPlusOne}, {kSunday, kPlusOne}},
     {{0, "14:04:05 +01:00"}},
     "2008/09/07 14:04:05 to 14:04:05"},
    {"PanasonicIndia",
     {"--format", "%H:%M:%S %z"},
     {{kSunday, kPlusFiveHalf}, {kSunday, kPlusFiveHalf}},
     {{0, "14:04:05 +05:30"}},
     "2008/09/07 14:04:05 to 14:04:05"},
    {"SummerTime",
     {"--format", "%H:%M:%S %z"},
     {{kSunday, kPlusOneSummer}, {kSunday, kPlusOneSummer}},
     {{0, "14:04:05 +01:00 DST"}},
     "2008/09/07 14:04:05 to 14:04:05"},
    {"West",
     {"--format", "%H:%M:%S %z"},
     {{kSunday, kMinusFive}, {kSunday, kMinusFive}},
     {{0, "14:04:05 -05:00"}},
     "2008/09/07 14:04:05 to 14:04:05"},
    // A camera set to another zone mid-second: %z shows the change as a cue of its own...
    {"ZoneChangeIsANewCue",
     {"--format", "%H:%M:%S %z"},
     {{kSunday, kPlusOne}, {kSunday, kPlusOneSummer}, {nextSecond(kSunday), kPlusOneSummer}},
     {{0, "14:04:05 +01:00"}, {1, "14:04:05 +01:00 DST"}, {2, "14:04:06 +01:00 DST"}},
     "2008/09/07 14:04:05 to 14:04:06"},
    // ...and a text without %z does not.
    {"ZoneChangeUnshownIsNoCue",
     {},
     {{kSunday, kPlusOne}, {kSunday, kPlusOneSummer}, {nextSecond(kSunday), kPlusOneSummer}},
     {{0, "2008/09/07 14:04:05"}, {2, "2008/09/07 14:04:06"}},
     "2008/09/07 14:04:05 to 14:04:06"},
    {"ZoneOnASecondLine",
     {"--format", "%Y/%m/%d %H:%M:%S%nUTC%z"},
     {{kSunday, kPlusNine}, {kSunday, kPlusNine}},
     {{0, "2008/09/07 14:04:05\r\nUTC+09:00"}},
     "2008/09/07 14:04:05 to 14:04:05"},
};

INSTANTIATE_TEST_SUITE_P(Zones, ClipDates, ::testing::ValuesIn(kZoneCases), caseName<DatesCase>);

// A shift or a format that cannot be read ends the run before the clip is read: its line on
// standard error, status 1, nothing written.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args; // the clip included
    std::string err;
};

inline void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedDates : public ClipRun, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDates, EndTheRunBeforeAnyClip) {
    const RefusedCase& c = GetParam();
    write("00010.MTS", clipOf(threeFrom(kSunday)));

    const RunResult result = run(c.args);

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, 1);
    expectFiles({}, {"00010.MTS"});
}

const std::string kNotAShift = ": not a shift; write +H:MM or +H:MM:SS, or -H:MM for earlier\r\n";
const std::string kUsageLine = "Usage: datesrt-clip [-o DIR] [--force] [--shift +H:MM] "
                               "[--format FORMAT] CLIP-OR-FOLDER...\r\n";

const RefusedCase kRefusedCases[] = {
    {"ShiftWithoutSign",
     {"--shift", "1:00", "00010.MTS"},
     "datesrt-clip: --shift 1:00" + kNotAShift},
    {"ShiftOfSixtyMinutes",
     {"--shift", "+1:60", "00010.MTS"},
     "datesrt-clip: --shift +1:60" + kNotAShift},
    {"ShiftInHours", {"--shift=+1h", "00010.MTS"}, "datesrt-clip: --shift +1h" + kNotAShift},
    {"EmptyShift", {"--shift=", "00010.MTS"}, "datesrt-clip: --shift " + kNotAShift},
    {"ShiftWithoutValue", {"--shift"}, "datesrt-clip: no value after --shift\r\n" + kUsageLine},
    {"UnknownField",
     {"--format", "%Y-%q", "00010.MTS"},
     "datesrt-clip: --format %Y-%q: unknown field %q\r\n"},
    {"PercentAtTheEnd",
     {"--format", "50%", "00010.MTS"},
     "datesrt-clip: --format 50%: unknown field %\r\n"},
    {"LineBreakAtTheEnd",
     {"--format", "%H:%M%n", "00010.MTS"},
     "datesrt-clip: --format %H:%M%n: a line of it could be empty, which would end the cue (%n "
     "at an end, %n%n, %z alone)\r\n"},
    {"ZoneAlone",
     {"--format=%z", "00010.MTS"},
     "datesrt-clip: --format %z: a line of it could be empty, which would end the cue (%n at an "
     "end, %n%n, %z alone)\r\n"},
    {"ControlCharacter",
     {"--format", "%H\t%M", "00010.MTS"},
     "datesrt-clip: --format %H\\x09%M: a control character, which would break the cue\r\n"},
    {"TooLong",
     {"--format", std::string(201, 'x'), "00010.MTS"},
     "datesrt-clip: --format " + std::string(201, 'x') + ": it could give more than 200 bytes\r\n"},
    {"FormatWithoutValue", {"--format"}, "datesrt-clip: no value after --format\r\n" + kUsageLine},
};

INSTANTIATE_TEST_SUITE_P(Clips, RefusedDates, ::testing::ValuesIn(kRefusedCases),
                         caseName<RefusedCase>);

// A shift that takes a clip's dates past the year 9999 fails that clip alone.
TEST_F(ClipRun, ShiftOutOfTheYearsFailsTheClip) {
    write("00010.MTS", clipOf(threeFrom({9999, 12, 31, 23, 59, 58})));
    write("00011.MTS", clipOf(threeFrom({2008, 9, 10, 14, 24, 20})));

    const RunResult result = run({"--shift", "+0:00:01", "00010.MTS", "00011.MTS"});

    EXPECT_EQ(result.out, "00011.MTS -> 00011.srt: 2008/09/10 14:24:21 to 14:24:23, 3 cues\r\n");
    EXPECT_EQ(result.err, "00010.MTS: --shift takes its dates out of the years 0000 to 9999\r\n"
                          "2 clips: 1 written, 1 failed\r\n");
    EXPECT_EQ(result.status, 1);
    expectFiles({{"00011.srt", srtOf({{0, "2008/09/10 14:24:21"},
                                      {1, "2008/09/10 14:24:22"},
                                      {2, "2008/09/10 14:24:23"}},
                                     3)}},
                {"00010.MTS", "00011.MTS"});
}

// A card's playlist given by mistake is named as one, and the program that reads it.
TEST_F(ClipRun, APlaylistIsNamedAsOne) {
    fs::copy_file(kSample, dir_ / "00000.MPL");
    write("00001.MTS", ClipBytes(1000, 0x55));

    const RunResult result = run({"00000.MPL", "00001.MTS"});

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "00000.MPL: a playlist, not a clip: datesrt reads those\r\n"
                          "00001.MTS: not a transport stream\r\n"
                          "2 clips: 0 written, 2 failed\r\n");
    EXPECT_EQ(result.status, 1);
    expectFiles({}, {"00000.MPL", "00001.MTS"});
}

} // namespace
} // namespace datesrt::test
