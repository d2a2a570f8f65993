// Whole runs of datesrt-clip on clips of the test clip writer: console bytes, status, every
// file byte for byte and the folder's list of files, against the plain model of the rule
// (clip_fixture.hpp) and, for one clip, against its file written out by hand.
#include "case_name.hpp"
#include "clip_fixture.hpp"

#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datesrt::test {
namespace {

constexpr std::int64_t kFirstPts = 900000; // the muxer's default: 10 s
constexpr std::uint64_t kWrap = std::uint64_t{1} << 33;

// Each frame dated with `start` plus the whole seconds of its PTS since the first frame's and
// `shift`, as a camcorder stamps the frames it shows. A shift of 0.36 s puts the changes on
// B-frames (the 16th frame of each second at 25 frames a second), decoded after the P-frame
// shown after them; without it they fall on the I-frames.
constexpr std::int64_t kChangeOnBFrames = 32400;

// How a case's clip is made from the test video, and what the model expects of it.
struct ClipPlan {
    std::vector<std::optional<ClipDate>> dates; // by decode order
    MuxOptions mux;
    int audioFrames = 0;
    std::function<void(std::vector<ClipFrame>&)> editFrames; // after the dates are put in
    std::function<void(std::vector<ModelFrame>&)> editModel; // where the model needs telling
};

struct ClipCase {
    const char* name;
    VideoRequest video;
    std::function<ClipPlan(const EncodedVideo&)> plan;
};

inline void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.name;
}

ClipPlan datedFrom(const EncodedVideo& video, ClipDate start, std::int64_t shift = 0) {
    ClipPlan plan;
    plan.dates = datesByPts(video, start, shift);
    return plan;
}

const ClipCase kClipCases[] = {
    {"DatesOfEverySecondInBdavPackets", {}, [](const EncodedVideo& v) { return datedFrom(v, {}); }},
    {"PlainTransportPackets",
     {},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {});
         plan.mux.bdav = false;
         return plan;
     }},
    {"BFramesInPresentationOrder",
     {.frames = 75, .bFrames = true},
     [](const EncodedVideo& v) { return datedFrom(v, {}, kChangeOnBFrames); }},
    {"PFramesShownAfterBFramesDecodedLater",
     {.frames = 75, .bFrames = true},
     [](const EncodedVideo& v) { return datedFrom(v, {}, kChangeOnBFrames + 3600); }},
    {"SoundBeforePictureIsTimeZero",
     {.frames = 75, .bFrames = true},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {}, kChangeOnBFrames);
         plan.audioFrames = 100;
         return plan;
     }},
    {"SoundAfterPictureLeavesTheFirstFrameAtZero",
     {},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {});
         plan.audioFrames = 100;
         plan.mux.audioLead = -4000;
         return plan;
     }},
    {"UndatedFirstFramesShowNothing",
     {.frames = 75, .bFrames = true},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {});
         for (std::size_t i = 0; i < 12; ++i) {
             plan.dates[i].reset();
         }
         return plan;
     }},
    {"UndatedFramesShowTheDateBefore",
     {.frames = 75, .bFrames = true},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {}, kChangeOnBFrames);
         for (std::size_t i = 0; i < plan.dates.size(); ++i) {
             if (i % 4 != 0) {
                 plan.dates[i].reset();
             }
         }
         return plan;
     }},
    {"MessageSplitOverTwoPackets",
     {},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {});
         // Breaks inside the UUID, "MDPM", the count and each entry in turn.
         plan.editFrames = [](std::vector<ClipFrame>& frames) {
             for (std::size_t i = 0; i < frames.size(); ++i) {
                 frames[i].splitInsideSei = 8 + i % 30;
             }
         };
         return plan;
     }},
    {"EmulationPreventionInsideAnEntry",
     {},
     [](const EncodedVideo& v) {
         // 00:00:01 gives the time entry 19 17 00 00 01: the writer puts a 03 before the 01.
         return datedFrom(v, {2021, 1, 17, 0, 0, 1});
     }},
    {"PtsWrapInTheMiddle",
     {.frames = 75, .bFrames = true},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {}, kChangeOnBFrames);
         plan.mux.firstPts = kWrap - 100000;
         plan.audioFrames = 100;
         return plan;
     }},
    {"SoundBeforeTheWrapPictureAfterIt",
     {},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {});
         plan.mux.firstPts = 3000;
         plan.audioFrames = 100;
         return plan;
     }},
    {"SoundFarFromThePictureMovesNoneOfItsPts",
     {},
     [](const EncodedVideo& v) {
         // The sound starts 40,000 ticks after the picture, muxed after its ninth frame, but
         // with a PTS 2^32 - 1000 ticks below the eighth's: unwrapped against the video it is
         // that far below it, and takes the clip's start there; the video's own PTS keep their
         // distances (read against the sound's, the ninth frame's would be 2^33 too low).
         ClipPlan plan = datedFrom(v, {});
         plan.audioFrames = 100;
         plan.mux.audioLead = -40000;
         plan.mux.audioPtsShift = -(std::int64_t{1} << 32) + 1000 - (40000 - 8 * 3600);
         return plan;
     }},
    {"SoundThreeBillionTicksAheadCountsModuloTwoToThe33",
     {},
     [](const EncodedVideo& v) {
         // 3,000,000,000 ticks lie between 2^31 and 2^32: counted modulo 2^32 they would be a
         // step the other way.
         ClipPlan plan = datedFrom(v, {});
         plan.audioFrames = 100;
         plan.mux.audioLead = 3000000000;
         return plan;
     }},
    {"CueTimesPastAnHour",
     {},
     [](const EncodedVideo& v) {
         // The sound 3,700 s ahead of the picture: the first cue at 01:01:40,000.
         ClipPlan plan = datedFrom(v, {});
         plan.audioFrames = 100;
         plan.mux.audioLead = std::int64_t{3700} * 90000;
         return plan;
     }},
    // The subtitles (PGS on 0x1200) start 5 s before the picture: time zero stays at the picture
    // and the sound.
    {"SubtitlesBeforeThePictureLeaveTimeZero",
     {},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {});
         plan.mux.pgsLead = 450000;
         return plan;
     }},
    {"SubtitlesBeforeThePictureAndTheSound",
     {.frames = 75, .bFrames = true},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {}, kChangeOnBFrames);
         plan.audioFrames = 100;
         plan.mux.pgsLead = 450000;
         return plan;
     }},
    // Rules of the reader that each row below pins: a row fails when its rule breaks.
    {"PatListsTheNetworkProgramFirst",
     {},
     [](const EncodedVideo& v) {
         // Program 0 gives the NIT's PID, not a PMT's: it is passed over.
         ClipPlan plan = datedFrom(v, {});
         plan.mux.nitInPat = true;
         return plan;
     }},
    {"DescriptorsInThePmtPassedOver",
     {},
     [](const EncodedVideo& v) {
         // A maximum bitrate descriptor for the program (after the writer's "HDMV"
         // registration) and an "AC-3" registration for the sound, listed before the video:
         // the streams are found after them.
         ClipPlan plan = datedFrom(v, {});
         plan.audioFrames = 100;
         plan.mux.programDescriptors = {0x0E, 0x03, 0xC0, 0x12, 0x34};
         plan.mux.audioDescriptors = {0x05, 0x04, 'A', 'C', '-', '3'};
         plan.mux.audioFirstInPmt = true;
         return plan;
     }},
    {"OnlyTheSeiBeforeTheFirstSliceIsRead",
     {},
     [](const EncodedVideo& v) {
         // Every third frame has its message after its slice, with another date: undated.
         ClipPlan plan = datedFrom(v, {});
         for (std::size_t i = 1; i < plan.dates.size(); i += 3) {
             plan.dates[i].reset();
         }
         plan.editFrames = [](std::vector<ClipFrame>& frames) {
             for (std::size_t i = 1; i < frames.size(); i += 3) {
                 const ClipBytes late = dateSei({1999, 9, 9, 9, 9, 9});
                 frames[i].accessUnit.insert(frames[i].accessUnit.end(), late.begin(), late.end());
             }
         };
         return plan;
     }},
    {"FramesOfEqualPtsInFileOrder",
     {},
     [](const EncodedVideo& v) {
         // Each odd frame has the PTS of the frame before; the dates change every fifth frame,
         // inside such pairs too: the later in the file shows last.
         ClipPlan plan;
         ClipDate date;
         for (std::size_t i = 0; i < v.pts.size(); ++i) {
             plan.dates.emplace_back(date);
             if (i % 5 == 4) {
                 date = nextSecond(date);
             }
         }
         plan.editFrames = [](std::vector<ClipFrame>& frames) {
             for (std::size_t i = 1; i < frames.size(); i += 2) {
                 frames[i].pts = frames[i].dts = frames[i - 1].pts;
             }
         };
         return plan;
     }},
    {"DatesAtOneTimeShowTheLast",
     {},
     [](const EncodedVideo& v) {
         // Each odd frame has the PTS of the frame before, and every frame a date of its own:
         // the even frames' dates are shown for no time and have no cue.
         ClipPlan plan;
         for (std::size_t i = 0; i < v.pts.size(); ++i) {
             plan.dates.emplace_back(secondsAfter({}, static_cast<std::int64_t>(i)));
         }
         plan.editFrames = [](std::vector<ClipFrame>& frames) {
             for (std::size_t i = 1; i < frames.size(); i += 2) {
                 frames[i].pts = frames[i].dts = frames[i - 1].pts;
             }
         };
         return plan;
     }},
    {"FrameTooLateForTheWindowHeldAtTheLastTimeShown",
     {.frames = 75, .rateNumerator = 60},
     [](const EncodedVideo& v) {
         // Frame 50, of another date, has a PTS between frame 5's and 6's, and its own DTS (its
         // decode time goes on, no join). When it comes, the window of 32 frames has shown
         // frames 0 to 17: it is shown at once, at frame 17's time.
         ClipPlan plan = datedFrom(v, {});
         plan.dates[50] = ClipDate{1999, 9, 9, 9, 9, 9};
         plan.editFrames = [](std::vector<ClipFrame>& frames) {
             frames[50].pts = frames[5].pts + 750;
         };
         plan.editModel = [](std::vector<ModelFrame>& frames) { frames[50].pts = frames[17].pts; };
         return plan;
     }},
    {"SameTimeOnTwoDays",
     {},
     [](const EncodedVideo& v) {
         // The day is compared as well: two runs.
         ClipPlan plan;
         for (std::size_t i = 0; i < v.pts.size(); ++i) {
             plan.dates.emplace_back(ClipDate{2021, 1, i < 38 ? 17u : 18u, 17, 33, 17});
         }
         return plan;
     }},
    {"MidnightDateChange",
     {},
     [](const EncodedVideo& v) {
         return datedFrom(v, {2021, 1, 17, 23, 59, 59});
     }},
    {"NewYear",
     {},
     [](const EncodedVideo& v) {
         return datedFrom(v, {2021, 12, 31, 23, 59, 59});
     }},
    {"IntoTheTwentyNinthOfFebruary",
     {},
     [](const EncodedVideo& v) {
         return datedFrom(v, {2024, 2, 28, 23, 59, 59});
     }},
    {"OutOfTheTwentyNinthOfFebruary",
     {},
     [](const EncodedVideo& v) {
         return datedFrom(v, {2024, 2, 29, 23, 59, 59});
     }},
    {"NtscFrameRateEndsOneCommonStepAfter",
     {.frames = 70, .rateNumerator = 30000, .rateDenominator = 1001, .bFrames = true},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {});
         plan.audioFrames = 100;
         // Where the start stands inside its millisecond decides how often a step of 3003
         // ticks is 33 ms and how often 34.
         plan.mux.firstPts = 900047;
         return plan;
     }},
    {"OneStepInMillisecondsFromTheClipsStart",
     {.frames = 2, .rateNumerator = 30000, .rateDenominator = 1001},
     [](const EncodedVideo& v) {
         // The frames at 7170 and 10173 ticks from the sound's start: 79 ms and 113 ms, one
         // step of 34 ms, where the same 3003 ticks from a whole millisecond would be 33.
         ClipPlan plan = datedFrom(v, {});
         plan.audioFrames = 10;
         plan.mux.audioLead = 7170;
         plan.mux.firstPts = 900047;
         return plan;
     }},
    {"OneFrameLastsOneSecond",
     {.frames = 1},
     [](const EncodedVideo& v) { return datedFrom(v, {}); }},
    {"OnlyTheMessageWithBothTagsCounts",
     {},
     [](const EncodedVideo& v) {
         ClipPlan plan = datedFrom(v, {});
         // Each frame's first message has its date but not its time, and a wrong one; the
         // second has both.
         plan.editFrames = [dates = plan.dates](std::vector<ClipFrame>& frames) {
             for (std::size_t i = 0; i < frames.size(); ++i) {
                 const std::vector<MdpmEntry> both = cameraEntries(*dates[i]);
                 std::vector<MdpmEntry> dateOnly = cameraEntries({1999, 9, 9, 9, 9, 9});
                 dateOnly.erase(dateOnly.begin() + 2);
                 frames[i].sei = seiNal({{5, mdpmPayload(dateOnly)}, {5, mdpmPayload(both)}});
             }
         };
         return plan;
     }},
};

class ClipCases : public ClipRun, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipCases, WritesTheRunsOfTheFramesDates) {
    const ClipCase& c = GetParam();
    const EncodedVideo v = video(c.video);
    DATESRT_REQUIRE_CLIP_TOOLS();
    ClipPlan plan = c.plan(v);
    if (plan.audioFrames > 0) {
        plan.mux.audioFrames = audio(plan.audioFrames);
        DATESRT_REQUIRE_CLIP_TOOLS();
    }
    std::vector<ClipFrame> frames = datedFrames(v, plan.dates);
    if (plan.editFrames) {
        plan.editFrames(frames);
    }
    write("00010.MTS", muxClip(frames, plan.mux));

    const auto firstPts = static_cast<std::int64_t>(plan.mux.firstPts);
    const std::int64_t zero =
        plan.audioFrames > 0
            ? std::min(firstPts, firstPts - plan.mux.audioLead + plan.mux.audioPtsShift)
            : firstPts;
    std::vector<ModelFrame> modelled = modelFrames(frames, firstPts, plan.dates);
    if (plan.editModel) {
        plan.editModel(modelled);
    }
    const ModelSrt model = modelSrt(modelled, zero);
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.out, clipLine("00010.MTS", "00010.srt", model));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    expectFiles({{"00010.srt", model.file}}, {"00010.MTS"});
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipCases, ::testing::ValuesIn(kClipCases), caseName<ClipCase>);

// The model's arithmetic, checked once by hand: B-frames, sound 80 ms ahead of the picture, a
// date every 25 frames.
TEST_F(ClipRun, WorkedExampleByHand) {
    const EncodedVideo v = video({.frames = 75, .bFrames = true});
    DATESRT_REQUIRE_CLIP_TOOLS();
    MuxOptions mux;
    mux.audioFrames = audio(100);
    DATESRT_REQUIRE_CLIP_TOOLS();
    write("00010.MTS", muxClip(datedFrames(v, datesByPts(v, {})), mux));
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.out, "00010.MTS -> 00010.srt: 2021/01/17 17:33:17 to 17:33:19, 3 cues\r\n");
    EXPECT_EQ(result.status, 0);
    expectFiles(
        {{"00010.srt", "1\r\n00:00:00,080 --> 00:00:01,080\r\n2021/01/17 17:33:17\r\n\r\n"
                       "2\r\n00:00:01,080 --> 00:00:02,080\r\n2021/01/17 17:33:18\r\n\r\n"
                       "3\r\n00:00:02,080 --> 00:00:03,080\r\n2021/01/17 17:33:19\r\n\r\n"}},
        {"00010.MTS"});
}

// A clip copied off a card that ends inside its last packet: that packet is not read, the
// frames before it are.
TEST_F(ClipRun, ClipCutInsideItsLastPacket) {
    const EncodedVideo v = video();
    DATESRT_REQUIRE_CLIP_TOOLS();
    const std::vector<std::optional<ClipDate>> dates = datesByPts(v, {});
    std::vector<ClipFrame> frames = datedFrames(v, dates);
    for (const bool bdav : {true, false}) {
        SCOPED_TRACE(bdav ? "192-byte packets" : "188-byte packets");
        MuxOptions mux;
        mux.bdav = bdav;
        MuxLayout layout;
        ClipBytes clip = muxClip(frames, mux, &layout);
        // The last frame is lost when its first packet, with its PTS, is the one cut.
        std::vector<ModelFrame> model = modelFrames(frames, kFirstPts, dates);
        if (layout.frameStart.back() == clip.size() - layout.packetSize) {
            model.pop_back();
        }
        clip.resize(clip.size() - 100);
        write("00010.MTS", clip);
        const ModelSrt expected = modelSrt(model, kFirstPts);
        const RunResult result = run({"00010.MTS"});
        EXPECT_EQ(result.out, clipLine("00010.MTS", "00010.srt", expected));
        EXPECT_EQ(result.status, 0);
        expectFiles({{"00010.srt", expected.file}}, {"00010.MTS"});
    }
}

// A clip of three packets (PAT, PMT, one frame) is shorter than the four packets whose sync
// bytes tell the packet size: then the packets that are there tell it. No ffmpeg needed: the
// frame is an access unit delimiter and the start of a slice.
TEST_F(ClipRun, ClipShorterThanFourPackets) {
    for (const bool bdav : {true, false}) {
        SCOPED_TRACE(bdav ? "192-byte packets" : "188-byte packets");
        ClipFrame frame;
        frame.accessUnit = {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x01, 0x88, 0x84};
        frame.sei = dateSei({});
        MuxOptions mux;
        mux.bdav = bdav;
        mux.pgs = false; // no subtitle stream's packets
        MuxLayout layout;
        const ClipBytes clip = muxClip({frame}, mux, &layout);
        ASSERT_EQ(clip.size(), 3 * layout.packetSize);
        write("00010.MTS", clip);
        const RunResult result = run({"00010.MTS"});
        EXPECT_EQ(result.out, "00010.MTS -> 00010.srt: 2021/01/17 17:33:17 to 17:33:17, 1 cue\r\n");
        EXPECT_EQ(result.status, 0);
        expectFiles(
            {{"00010.srt", "1\r\n00:00:00,000 --> 00:00:01,000\r\n2021/01/17 17:33:17\r\n\r\n"}},
            {"00010.MTS"});
    }
}

// A damaged clip: bytes lost, gained or put before it. The reader finds its packets again and
// says how many bytes it passed over; the frames' cues are those of the clip before the damage.
// The damage falls at the fixture's damagePlace, where it costs no frame.
struct DamageCase {
    const char* name;
    bool bdav;
    // Damages the clip at `at`, inside a packet of `packet` bytes; the bytes it will skip.
    std::function<std::uint64_t(ClipBytes&, std::size_t at, std::size_t packet)> damage;
};

inline void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

ClipBytes::iterator at(ClipBytes& clip, std::size_t pos) {
    return clip.begin() + static_cast<std::ptrdiff_t>(pos);
}

// A lost byte puts every later sync byte one place early: the packet in step after it starts
// one byte less than a packet on from the place of the missing sync byte.
std::uint64_t loseByte(ClipBytes& clip, std::size_t pos, std::size_t packet) {
    clip.erase(at(clip, pos));
    return packet - 1;
}

const DamageCase kDamageCases[] = {
    {"ByteLostInBdavPackets", true, loseByte},
    {"ByteLostInPlainPackets", false, loseByte},
    {"ByteGained", true,
     [](ClipBytes& clip, std::size_t pos, std::size_t) -> std::uint64_t {
         clip.insert(at(clip, pos), 0x55);
         return 1;
     }},
    {"TenJunkBytesBeforeTheFirstPacket", true,
     [](ClipBytes& clip, std::size_t, std::size_t) -> std::uint64_t {
         clip.insert(clip.begin(), 10, 'x');
         return 10;
     }},
    {"JunkBetweenPackets", false,
     [](ClipBytes& clip, std::size_t pos, std::size_t packet) -> std::uint64_t {
         // At a packet's start: the packets on both sides are whole.
         clip.insert(at(clip, pos - packet / 2), 1000, 0x00);
         return 1000;
     }},
};

class DamagedClips : public ClipRun, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedClips, ReadAgainFromTheNextPacketsInStep) {
    const DamageCase& c = GetParam();
    const EncodedVideo v = video({.frames = 250});
    DATESRT_REQUIRE_CLIP_TOOLS();
    const std::vector<std::optional<ClipDate>> dates = datesByPts(v, {});
    const std::vector<ClipFrame> frames = datedFrames(v, dates);
    MuxOptions mux;
    mux.bdav = c.bdav;
    MuxLayout layout;
    ClipBytes clip = muxClip(frames, mux, &layout);
    const std::optional<std::size_t> place = damagePlace(layout);
    ASSERT_TRUE(place) << "no frame of three packets after the first third";
    const std::uint64_t skipped = c.damage(clip, *place, layout.packetSize);
    write("00010.MTS", clip);

    const ModelSrt model = modelSrt(modelFrames(frames, kFirstPts, dates), kFirstPts);
    ASSERT_EQ(model.cues, 10u);
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.out, clipLine("00010.MTS", "00010.srt", model));
    EXPECT_EQ(result.err, failureLine("00010.MTS", std::to_string(skipped) +
                                                       (skipped == 1 ? " byte" : " bytes") +
                                                       " skipped to find the next packet"));
    EXPECT_EQ(result.status, 0);
    expectFiles({{"00010.srt", model.file}}, {"00010.MTS"});
}

INSTANTIATE_TEST_SUITE_P(Clips, DamagedClips, ::testing::ValuesIn(kDamageCases),
                         caseName<DamageCase>);

// Recordings joined end to end, each dated from its own start, against the model of the rule
// (cue_model.hpp's placeClipFrames): a new recording where the video's decode time goes back at
// all or ahead by more than ten seconds, the timeline carried on over it, time zero from the
// first recording alone. The PAT and PMT of each recording are followed.
struct JoinedPlan {
    // The first video PTS, or nullopt: the step of the decode time given below from the last
    // frame before in file order to this recording's first.
    std::optional<std::uint64_t> firstPts;
    ClipDate start;
    int audioFrames = 0;
    std::int64_t stepFromTheFrameBefore = 0;
    std::uint16_t pmtPid = 0x0100;
    std::uint16_t videoPid = 0x1011;
    bool pmtCrcWrong = false; // its PMT is not taken: the recording is not read
};

struct JoinCase {
    const char* name;
    std::vector<JoinedPlan> recordings;
    VideoRequest video = {.frames = 75, .bFrames = true};
    unsigned recordingsSeen = 0; // of the model: the recordings it takes the clip for
};

inline void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

const JoinCase kJoinCases[] = {
    {"SecondRecordingFromTheSamePts", {{kFirstPts, {}}, {kFirstPts, {2022, 5, 6, 7, 8, 9}}}, {}, 2},
    {"SecondRecordingAnHourAhead",
     {{kFirstPts, {}}, {kFirstPts + std::int64_t{3600} * 90000, {2021, 1, 17, 18, 33, 17}}},
     {},
     2},
    {"SecondRecordingAcrossTheWrap",
     {{kFirstPts, {}}, {kWrap - 100000, {2022, 5, 6, 7, 8, 9}}},
     {},
     2},
    {"ThreeRecordingsWithSound",
     {{kFirstPts, {}, 100},
      {kFirstPts + std::int64_t{50} * 90000, {2021, 1, 17, 17, 40, 0}, 100},
      {3000, {2021, 1, 17, 17, 50, 0}, 100}},
     {},
     3},
    // Two recordings of 0.6 s from the same PTS: the second's decode time goes back by less than a
    // second, and its frames follow the first's instead of falling between them.
    {"TwoShortRecordingsDoNotInterleave",
     {{kFirstPts, {}}, {kFirstPts, {2022, 5, 6, 7, 8, 9}}},
     {.frames = 15, .bFrames = true},
     2},
    // The decode time's limits: no step back at all, at most ten seconds ahead.
    {"DecodeTimeBackByOneTickIsAJoin",
     {{kFirstPts, {}}, {std::nullopt, {2021, 1, 17, 17, 33, 30}, 0, -1}},
     {},
     2},
    {"DecodeTimeRepeatedIsNoJoin",
     {{kFirstPts, {}}, {std::nullopt, {2021, 1, 17, 17, 33, 30}, 0, 0}},
     {},
     1},
    {"DecodeTimeTenSecondsAheadIsAGap",
     {{kFirstPts, {}}, {std::nullopt, {2021, 1, 17, 17, 33, 30}, 0, 900000}},
     {},
     1},
    {"DecodeTimeJustPastTheLimitsAreJoins",
     {{kFirstPts, {}},
      {std::nullopt, {2021, 1, 17, 17, 33, 30}, 0, 900001},
      {std::nullopt, {2021, 1, 17, 17, 34, 0}, 0, -1}},
     {},
     3},
    // A later recording whose PAT and PMT put its video on other PIDs: followed, and a join.
    {"SecondRecordingsVideoOnAnotherPid",
     {{kFirstPts, {}}, {kFirstPts, {2022, 5, 6, 7, 8, 9}, 0, 0, 0x0101, 0x1012}},
     {},
     2},
    // A later PMT with a wrong CRC is not taken: its video stays unread.
    {"LaterPmtWithAWrongCrcIsNotTaken",
     {{kFirstPts, {}}, {kFirstPts, {2022, 5, 6, 7, 8, 9}, 0, 0, 0x0100, 0x1012, true}},
     {},
     1},
    // There, too, a decode time that carries on is no join.
    {"VideoOnAnotherPidCarryingOn",
     {{kFirstPts, {}}, {std::nullopt, {2021, 1, 17, 17, 33, 20}, 0, 3600, 0x0101, 0x1012}},
     {},
     1},
};

class JoinedClips : public ClipRun, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(JoinedClips, CarryTheTimelineOnOverEachJoin) {
    const JoinCase& c = GetParam();
    const EncodedVideo v = video(c.video);
    DATESRT_REQUIRE_CLIP_TOOLS();
    std::vector<JoinedRecording> recordings;
    for (const JoinedPlan& plan : c.recordings) {
        JoinedRecording rec;
        rec.dates = datesByPts(v, plan.start, kChangeOnBFrames);
        rec.frames = datedFrames(v, rec.dates);
        rec.mux.firstPts = plan.firstPts
                               ? *plan.firstPts
                               : static_cast<std::uint64_t>(
                                     static_cast<std::int64_t>(recordings.back().mux.firstPts) +
                                     v.dts.back() + plan.stepFromTheFrameBefore - v.dts.front());
        rec.mux.pmtPid = plan.pmtPid;
        rec.mux.videoPid = plan.videoPid;
        rec.mux.pmtCrcWrong = plan.pmtCrcWrong;
        if (plan.audioFrames > 0) {
            rec.mux.audioFrames = audio(plan.audioFrames);
            DATESRT_REQUIRE_CLIP_TOOLS();
        }
        recordings.push_back(std::move(rec));
    }
    write("00010.MTS", joinedClip(recordings));
    const MuxOptions& first = recordings[0].mux;
    const auto firstPts = static_cast<std::int64_t>(first.firstPts);
    std::vector<std::int64_t> sound;
    if (!first.audioFrames.empty()) {
        sound.push_back(firstPts - first.audioLead);
    }
    std::erase_if(recordings, [](const JoinedRecording& rec) { return rec.mux.pmtCrcWrong; });
    const std::vector<PlacedFrame> placed = placeClipFrames(clipModelFrames(recordings));
    EXPECT_EQ(placed.back().recording + 1, c.recordingsSeen);
    const ModelSrt model = clipCues(placed, clipTimeZero(placed, sound));
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.out, clipLine("00010.MTS", "00010.srt", model));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    expectFiles({{"00010.srt", model.file}}, {"00010.MTS"});
}

INSTANTIATE_TEST_SUITE_P(Clips, JoinedClips, ::testing::ValuesIn(kJoinCases), caseName<JoinCase>);

// One frame's timestamps damaged (a damaged PES header): where the frame after it carries on from
// the frame before, it is no join. It is shown between its neighbours with its own date, and
// where that falls inside a second, every cue is the undamaged clip's. Against the model, and
// where it says so against the undamaged clip's file.
struct TimestampCase {
    const char* name;
    VideoRequest video;
    std::function<void(std::vector<ClipFrame>&)> damage;
    bool sameAsUndamaged;
    unsigned recordingsSeen;
};

inline void PrintTo(const TimestampCase& c, std::ostream* os) {
    *os << c.name;
}

// The PTS of frame `i` moved by `ticks`, and its DTS, which a frame without B-frames does not
// carry, with it.
std::function<void(std::vector<ClipFrame>&)> moveFrame(std::size_t i, std::int64_t ticks) {
    return [i, ticks](std::vector<ClipFrame>& frames) {
        frames[i].pts += ticks;
        frames[i].dts += ticks;
    };
}

const TimestampCase kTimestampCases[] = {
    {"OneFrameThreeSecondsAhead", {}, moveFrame(30, 270000), true, 1},
    {"OneFrameTwoSecondsBack", {}, moveFrame(30, -180000), true, 1},
    {"OneFrameHalfAMinuteAhead", {}, moveFrame(30, 2700000), true, 1},
    // Frame 25 starts the clip's second second: it keeps its date and its time.
    {"TheFrameThatTurnsTheSecond", {}, moveFrame(25, 270000), true, 1},
    {"OneFrameBackByOneTick", {}, moveFrame(30, -3601), true, 1},
    // With B-frames the damaged frame is shown halfway between its neighbours in decode order.
    {"AnchorFrameWithBFrames", {.frames = 75, .bFrames = true}, moveFrame(31, 270000), false, 1},
    {"BFrameWithBFrames", {.frames = 75, .bFrames = true}, moveFrame(33, -270000), false, 1},
    // Two frames that jump back together: the second follows the first, a join, and the frames
    // after them carry on from them.
    {"TwoFramesJumpingTogetherAreARecording",
     {},
     [](std::vector<ClipFrame>& frames) {
         moveFrame(30, -180000)(frames);
         moveFrame(31, -180000)(frames);
     },
     false,
     2},
    // The last frame: no frame after it carries on, so it starts a recording.
    {"TheLastFrame", {}, moveFrame(74, -270000), false, 2},
};

class DamagedTimestamps : public ClipRun, public ::testing::WithParamInterface<TimestampCase> {};

TEST_P(DamagedTimestamps, MoveNoOtherCue) {
    const TimestampCase& c = GetParam();
    const EncodedVideo v = video(c.video);
    DATESRT_REQUIRE_CLIP_TOOLS();
    JoinedRecording rec;
    rec.dates = datesByPts(v, {}, c.video.bFrames ? kChangeOnBFrames : 0);
    rec.frames = datedFrames(v, rec.dates);
    const ModelSrt undamaged = modelJoined({rec});
    c.damage(rec.frames);
    write("00010.MTS", muxClip(rec.frames, rec.mux));
    const std::vector<PlacedFrame> placed = placeClipFrames(clipModelFrames({rec}));
    EXPECT_EQ(placed.back().recording + 1, c.recordingsSeen);
    const ModelSrt model = clipCues(placed, clipTimeZero(placed));
    if (c.sameAsUndamaged) {
        EXPECT_EQ(model.file, undamaged.file);
    }
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.out, clipLine("00010.MTS", "00010.srt", model));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    expectFiles({{"00010.srt", model.file}}, {"00010.MTS"});
}

INSTANTIATE_TEST_SUITE_P(Clips, DamagedTimestamps, ::testing::ValuesIn(kTimestampCases),
                         caseName<TimestampCase>);

// Clips without end: the devices, and bytes from a pipe that a writer goes on filling for as long
// as anyone reads them. Each is refused once its start holds no transport stream, or its first
// 16 MiB no H.264 stream, and read no further: the pipe's writer is cut off long before the
// 64 MiB it would write.
struct EndlessCase {
    const char* name;
    const char* device;                                 // a device to read, or nullptr
    std::function<ClipBytes(const EncodedVideo&)> fill; // else the bytes the pipe repeats
    const char* why;
    // The message needs every byte the pipe was given (text is refused however much is lost).
    bool wholeBytes;
};

inline void PrintTo(const EndlessCase& c, std::ostream* os) {
    *os << c.name;
}

const EndlessCase kEndlessCases[] = {
    {"DevZero", "/dev/zero", nullptr, "not a transport stream", false},
    {"DevUrandom", "/dev/urandom", nullptr, "not a transport stream", false},
    {"TextThroughAPipe", nullptr,
     [](const EncodedVideo&) {
         std::string text;
         while (text.size() < 65536) {
             text += "not a clip, over and over\r\n";
         }
         return ClipBytes(text.begin(), text.end());
     },
     "not a transport stream", false},
    {"StreamWithoutH264ThroughAPipe", nullptr,
     [](const EncodedVideo& v) {
         MuxOptions mux;
         mux.videoType = 0x02;
         return muxClip(datedFrames(v, {}), mux);
     },
     "no H.264 stream", true},
};

// Writes `bytes` over and over into the pipe until 64 MiB are written or no one reads it any
// more; true when it was cut off.
bool fillPipe(const fs::path& pipe, const ClipBytes& bytes) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr); // a write to a closed pipe fails instead
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    if (fd < 0) {
        return false;
    }
    std::size_t written = 0;
    bool cutOff = false;
    while (written < kTestFileSizeLimit && !cutOff) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        cutOff = n < 0;
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ::close(fd);
    return cutOff;
}

class EndlessReads : public ClipRun, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessReads, RefusedAndReadNoFurther) {
    const EndlessCase& c = GetParam();
    const EncodedVideo v = video();
    DATESRT_REQUIRE_CLIP_TOOLS();
    if (c.device != nullptr) {
        const RunResult result = run({c.device});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, failureLine(c.device, c.why));
        EXPECT_EQ(result.status, 1);
        expectFiles({}, {});
        return;
    }
    if (c.wholeBytes) {
        DATESRT_SKIP_UNDER_RUNNER("Wine opens a Linux FIFO to learn the clip's identity before "
                                  "the run reads it, and what the writer put in meanwhile is "
                                  "lost; a file on Windows is never a FIFO");
    }
    ASSERT_EQ(::mkfifo((dir_ / "00010.MTS").c_str(), 0600), 0);
    const ClipBytes bytes = c.fill(v);
    bool cutOff = false;
    std::thread writer([&] { cutOff = fillPipe(dir_ / "00010.MTS", bytes); });
    const RunResult result = run({"00010.MTS"});
    // A program that never opened the pipe leaves the writer waiting for a reader: one comes
    // and goes.
    ::close(::open((dir_ / "00010.MTS").c_str(), O_RDONLY | O_NONBLOCK));
    writer.join();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, failureLine("00010.MTS", c.why));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(cutOff) << "the program read all the pipe held";
    expectFiles({}, {"00010.MTS"});
}

INSTANTIATE_TEST_SUITE_P(Clips, EndlessReads, ::testing::ValuesIn(kEndlessCases),
                         caseName<EndlessCase>);

// More runs than the reader keeps in memory (4096) go through its scratch file, which is gone
// afterwards. A second a frame, at 25 frames a second; frames of an access unit delimiter, the
// SEI and the start of a slice, one packet each. 12,000 runs make a file of 700 KB, past the
// output stream's first buffer and its large writes.
class ManyRuns : public ClipRun, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ManyRuns, GoThroughTheScratchFile) {
    const std::size_t kFrames = GetParam();
    const auto [frames, dates] = secondByFrame(kFrames, {2021, 12, 31, 21, 0, 0});
    write("00010.MTS", muxClip(frames, {}));
    const ModelSrt model = modelSrt(modelFrames(frames, kFirstPts, dates), kFirstPts);
    ASSERT_EQ(model.cues, kFrames);
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.out, clipLine("00010.MTS", "00010.srt", model));
    EXPECT_EQ(result.status, 0);
    expectFiles({{"00010.srt", model.file}}, {"00010.MTS"});
}

INSTANTIATE_TEST_SUITE_P(Clips, ManyRuns, ::testing::Values(9000, 12000));

// Clips that are refused: the reason on standard error, status 1, no file.
struct RefusalCase {
    const char* name;
    std::function<ClipBytes(const EncodedVideo&)> clip; // nullptr: no such file
    const char* why;
};

inline void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

const RefusalCase kRefusalCases[] = {
    {"StreamWithoutMdpm", [](const EncodedVideo& v) { return muxClip(datedFrames(v, {}), {}); },
     "no recording date in it"},
    {"MessagesWithTheDateButNotTheTime",
     [](const EncodedVideo& v) {
         std::vector<ClipFrame> frames = datedFrames(v, {});
         std::vector<MdpmEntry> entries = cameraEntries({});
         entries.erase(entries.begin() + 2);
         for (ClipFrame& frame : frames) {
             frame.sei = seiNal({{5, mdpmPayload(entries)}});
         }
         return muxClip(frames, {});
     },
     "no recording date in it"},
    {"EntriesPastTheMessageEnd",
     [](const EncodedVideo& v) {
         std::vector<ClipFrame> frames = datedFrames(v, {});
         std::vector<MdpmEntry> entries = cameraEntries({});
         entries.resize(2); // the time entry is counted but not there
         for (ClipFrame& frame : frames) {
             frame.sei = seiNal({{5, mdpmPayload(entries, 3)}});
         }
         return muxClip(frames, {});
     },
     "no recording date in it"},
    {"MpegTwoVideoInsteadOfH264",
     [](const EncodedVideo& v) {
         MuxOptions mux;
         mux.videoType = 0x02;
         return muxClip(datedFrames(v, datesByPts(v, {})), mux);
     },
     "no H.264 stream"},
    {"NotATransportStream",
     [](const EncodedVideo&) {
         const std::string text(2000, 'x');
         return ClipBytes(text.begin(), text.end());
     },
     "not a transport stream"},
    {"EmptyFile", [](const EncodedVideo&) { return ClipBytes{}; }, "not a transport stream"},
    {"ShorterThanOnePacket",
     [](const EncodedVideo& v) {
         ClipBytes clip = muxClip(datedFrames(v, datesByPts(v, {})), {});
         clip.resize(150);
         return clip;
     },
     "not a transport stream"},
    {"MissingFile", nullptr, "cannot open"},
};

class ClipRefusals : public ClipRun, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ClipRefusals, NamesTheClipAndLeavesNoFile) {
    const RefusalCase& c = GetParam();
    const EncodedVideo v = video();
    DATESRT_REQUIRE_CLIP_TOOLS();
    std::vector<std::string> others;
    if (c.clip) {
        write("00010.MTS", c.clip(v));
        others.emplace_back("00010.MTS");
    }
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, failureLine("00010.MTS", c.why));
    EXPECT_EQ(result.status, 1);
    expectFiles({}, others);
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipRefusals, ::testing::ValuesIn(kRefusalCases),
                         caseName<RefusalCase>);

// Several clips, one failing: the others are written (each beside its clip), the failing one's
// existing file stays as it was, a good clip's existing file is replaced, the status is 1, and
// the run ends with its count.
TEST_F(ClipRun, SeveralClipsOneFailing) {
    const EncodedVideo v = video();
    DATESRT_REQUIRE_CLIP_TOOLS();
    const std::vector<std::optional<ClipDate>> first = datesByPts(v, {});
    const std::vector<std::optional<ClipDate>> third = datesByPts(v, {2022, 5, 6, 7, 8, 9});
    std::vector<ClipFrame> firstFrames = datedFrames(v, first);
    std::vector<ClipFrame> thirdFrames = datedFrames(v, third);
    fs::create_directory(dir_ / "STREAM");
    write("STREAM/00001.MTS", muxClip(firstFrames, {}));
    write("00002.MTS", muxClip(datedFrames(v, {}), {}));
    const std::string earlier = cueBlock(1, 0, 1000, "2020/02/02 10:00:00");
    write("00002.srt", earlier);
    write("00003.m2ts", muxClip(thirdFrames, {}));
    write("00003.srt", earlier);

    const ModelSrt one = modelSrt(modelFrames(firstFrames, kFirstPts, first), kFirstPts);
    const ModelSrt three = modelSrt(modelFrames(thirdFrames, kFirstPts, third), kFirstPts);
    const RunResult result = run({"STREAM/00001.MTS", "00002.MTS", "00003.m2ts"});
    EXPECT_EQ(result.out, clipLine("STREAM/00001.MTS", "STREAM/00001.srt", one) +
                              clipLine("00003.m2ts", "00003.srt", three));
    EXPECT_EQ(result.err, failureLine("00002.MTS", "no recording date in it") +
                              "3 clips: 2 written, 1 failed\r\n");
    EXPECT_EQ(result.status, 1);
    expectFiles({{"00002.srt", earlier}, {"00003.srt", three.file}},
                {"STREAM", "00002.MTS", "00003.m2ts"});
    EXPECT_EQ(read("STREAM/00001.srt"), one.file);
}

// Every clip's file is closed whichever way its clip ends: written, refused before it is read
// (its subtitle file's name holds another file), failing in its stream (not a transport stream,
// no date). The run may hold a few descriptors at once, fewer than its clips: a clip's file left
// open by any of these ends would leave the later clips none to be opened with.
TEST_F(ClipRun, EachClipIsClosedWhicheverWayItEnds) {
    DATESRT_SKIP_UNDER_RUNNER("a descriptor limit of Linux");
    const EncodedVideo v = video();
    DATESRT_REQUIRE_CLIP_TOOLS();
    const std::vector<std::optional<ClipDate>> dates = datesByPts(v, {});
    const std::vector<ClipFrame> frames = datedFrames(v, dates);
    const ClipBytes dated = muxClip(frames, {});
    const ClipBytes undated = muxClip(datedFrames(v, {}), {});
    const ModelSrt model = modelSrt(modelFrames(frames, kFirstPts, dates), kFirstPts);
    std::vector<std::string> args;
    std::string out;
    std::string err;
    std::map<std::string, std::string> files;
    constexpr int kRounds = 4;
    for (int i = 1; i <= kRounds; ++i) {
        const std::string n = std::to_string(i);
        write("a" + n + ".MTS", dated);
        out += clipLine("a" + n + ".MTS", "a" + n + ".srt", model);
        files["a" + n + ".srt"] = model.file;
        write("b" + n + ".MTS", std::string("no packets here"));
        err += failureLine("b" + n + ".MTS", "not a transport stream");
        write("c" + n + ".MTS", dated);
        write("c" + n + ".srt", std::string("notes\r\n"));
        err += failureLine("c" + n + ".MTS", "c" + n +
                                                 ".srt is not a file of dates, not replaced; "
                                                 "--force replaces it");
        files["c" + n + ".srt"] = "notes\r\n";
        write("d" + n + ".MTS", undated);
        err += failureLine("d" + n + ".MTS", "no recording date in it");
        for (const char* kind : {"a", "b", "c", "d"}) {
            args.push_back(kind + n + ".MTS");
        }
    }
    err += "16 clips: 4 written, 12 failed\r\n";
    // bash closes the descriptors that the test process may have been handed (ctest's) first;
    // its redirections take numbers of more than one digit.
    const std::string shell =
        "for fd in /proc/$$/fd/*; do fd=${fd##*/}; if [ \"$fd\" -gt 2 ]; then "
        "eval \"exec $fd>&-\"; fi; done; ulimit -n 8; exec \"$@\"";
    std::vector<std::string> words = {"timeout", "-s", "KILL", "60", "bash", "-c", shell, "bash"};
    for (const std::string& word : clipProgramWords()) {
        words.push_back(word);
    }
    words.insert(words.end(), args.begin(), args.end());
    const RunResult result = runCommand(dir_, words);
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.status, 1);
    expectFiles(files, args);
}

// The file cannot take its place (a folder has its name): the reason, and nothing left.
TEST_F(ClipRun, CannotWriteLeavesNoScratchFile) {
    const EncodedVideo v = video();
    DATESRT_REQUIRE_CLIP_TOOLS();
    write("00010.MTS", muxClip(datedFrames(v, datesByPts(v, {})), {}));
    fs::create_directory(dir_ / "00010.srt");
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "00010.MTS: cannot write 00010.srt\r\n");
    EXPECT_EQ(result.status, 1);
    expectFiles({}, {"00010.MTS", "00010.srt"});
}

// The options, before the clips: --help and --version alone, anything else refused before a
// clip is read.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

inline void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

const OptionCase kOptionCases[] = {
    {"Help",
     {"--help"},
     "Usage: datesrt-clip [-o DIR] [--force] [--shift +H:MM] [--format FORMAT] "
     "CLIP-OR-FOLDER...\r\n"
     "Writes the recording date and time that an AVCHD camcorder stores in each frame of a clip\r\n"
     "(.MTS, .m2ts), or a DV or Digital8 camcorder in each DV frame (.dv, .dif, AVI, "
     "QuickTime),\r\n"
     "as SRT subtitles: the clip's name without its extension plus .srt, beside the clip (or in\r\n"
     "DIR), whatever the current folder. A clip is told by its bytes, not its name. A folder\r\n"
     "stands for every clip in it and in its folders (names ending in .mts, .m2ts, .dv, .dif, "
     ".avi\r\n"
     "or .mov in any case; names beginning with a dot and links to folders passed over, and so\r\n"
     "is an AVI or QuickTime file without DV). A damaged clip is read on past the bytes out of\r\n"
     "step, which are counted on standard error; clips joined end to end make one timeline.\r\n"
     "One line per clip written; a clip that fails is named on standard error with the "
     "reason,\r\n"
     "its earlier subtitle file stays as it was, the others are still written, and the "
     "status\r\n"
     "is 1. No file is written twice in one run. An existing file of a subtitle file's name "
     "is\r\n"
     "replaced only when it holds dates alone (an earlier run's), else kept, and its clip "
     "fails.\r\n"
     "The manual page lists every message.\r\n"
     "\r\n"
     "  -o, --output-dir DIR  write the subtitle files into DIR (it must exist), those of a "
     "folder\r\n"
     "                        given in its tree below DIR: DIR/FOLDER/.../NAME.srt\r\n"
     "  --force               replace a file of a subtitle file's name whatever it holds\r\n"
     "  --shift +H:MM[:SS]    move every date by that much, - for earlier (+1:00, "
     "+8760:00)\r\n"
     "  --format FORMAT       the cue text, %Y/%m/%d %H:%M:%S unless given; also %y %I %p, %b "
     "%B\r\n"
     "                        %a %A (English), %z the camera's zone, %n a second line, %% a "
     "%\r\n"
     "  --                    the arguments after it are clips, even those beginning with "
     "-\r\n"
     "  --help                show this help and exit\r\n"
     "  --version             show the version and exit\r\n",
     "",
     0},
    {"Version", {"--version"}, "datesrt-clip 1.0.0\r\n", "", 0},
    {"UnknownOption",
     {"-v", "00010.MTS"},
     "",
     "datesrt-clip: unknown option -v\r\nUsage: datesrt-clip [-o DIR] [--force] [--shift +H:MM] "
     "[--format FORMAT] CLIP-OR-FOLDER...\r\n",
     1},
    {"NoClip",
     {},
     "",
     "Usage: datesrt-clip [-o DIR] [--force] [--shift +H:MM] [--format FORMAT] "
     "CLIP-OR-FOLDER...\r\n",
     1},
    {"NoClipAfterTheOptions",
     {"-o", ".", "--"},
     "",
     "Usage: datesrt-clip [-o DIR] [--force] [--shift +H:MM] [--format FORMAT] "
     "CLIP-OR-FOLDER...\r\n",
     1},
};

class ClipOptions : public ClipRun, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ClipOptions, PrintAndEndTheRun) {
    const OptionCase& c = GetParam();
    write("00010.MTS", ClipBytes{});
    const RunResult result = run(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    expectFiles({}, {"00010.MTS"});
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipOptions, ::testing::ValuesIn(kOptionCases),
                         caseName<OptionCase>);

} // namespace
} // namespace datesrt::test
