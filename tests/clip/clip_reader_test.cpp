// The clip reader's parts on their own: the SEI and MDPM reading of a frame's first bytes, the
// frame interval's count, and a whole clip fed in pieces of every size.
#include "case_name.hpp"
#include "clip_fixture.hpp"

#include "clip/sei_dates.hpp"
#include "clip/ts_scan.hpp"
#include "timeline/timeline.hpp"

#include <functional>
#include <memory>

namespace datesrt::test {
namespace {

// An access unit delimiter, the SEI, then a slice and a second SEI after it.
ClipBytes frameBytes(const ClipBytes& sei, const ClipBytes& afterSlice = {}) {
    // The delimiter gives the search a NAL that is neither SEI nor slice to step over. In 0x65 the
    // low five bits are 5, an IDR slice, so the slice's start code is where the bytes before the
    // picture end.
    ClipBytes bytes{0, 0, 0, 1, 0x09, 0x10};
    bytes.insert(bytes.end(), sei.begin(), sei.end());
    bytes.insert(bytes.end(), {0, 0, 1, 0x65, 0x88, 0x84});
    bytes.insert(bytes.end(), afterSlice.begin(), afterSlice.end());
    return bytes;
}

// One frame and the date to be read from it; an empty `date` means the search must report that it
// found none.
struct DateCase {
    // Becomes part of the test's name, so it must be unique in its table and hold just letters,
    // digits and underscores, or GoogleTest rejects it.
    const char* name;
    ClipBytes bytes;
    std::optional<std::string> date; // the text of the date found, if any
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name as the parameter
// instead of a dump of its contents.
inline void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}

// Works on its own copy and keeps the order of the remaining entries, so calls can be nested to
// drop several tags.
std::vector<MdpmEntry> without(std::vector<MdpmEntry> entries, std::uint8_t tag) {
    std::erase_if(entries, [tag](const MdpmEntry& e) { return e.tag == tag; });
    return entries;
}

// The two dates differ in each field, so a field taken from the wrong message shows up in the
// compared text.
const ClipDate kDate{2024, 2, 29, 0, 0, 3};
const ClipDate kOther{1999, 12, 31, 23, 59, 58};

const std::vector<DateCase> kDateCases = {
    {"CameraMessage", frameBytes(dateSei(kDate)), "2024/02/29 00:00:03"},
    {"OnlyTheTwoDateEntries",
     frameBytes(seiNal(
         {{5, mdpmPayload(without(without(without(cameraEntries(kDate), 0x13), 0x70), 0xE0))}})),
     "2024/02/29 00:00:03"},
    {"OtherMessagesFirst",
     frameBytes(seiNal({{4, ClipBytes(300, 0x42)},
                        {5, ClipBytes(40, 0x17)},
                        {5, mdpmPayload(cameraEntries(kDate))}})),
     "2024/02/29 00:00:03"},
    {"FirstMessageWithBothTags",
     frameBytes(seiNal({{5, mdpmPayload(without(cameraEntries(kOther), 0x19))},
                        {5, mdpmPayload(cameraEntries(kDate))},
                        {5, mdpmPayload(cameraEntries(kOther))}})),
     "2024/02/29 00:00:03"},
    {"SecondSeiNal", frameBytes([] {
         ClipBytes two = seiNal({{1, {0x11, 0x22}}});
         const ClipBytes date = dateSei(kDate);
         two.insert(two.end(), date.begin(), date.end());
         return two;
     }()),
     "2024/02/29 00:00:03"},
    {"BcdDigitsNotChecked",
     frameBytes(seiNal(
         {{5, mdpmPayload({{0x18, {0, 0xFF, 0xFF, 0x1A}}, {0x19, {0xFF, 0x3B, 0x99, 0x0F}}})}})),
     "16665/20/165 41:99:15"},
    {"WithoutTheTime", frameBytes(seiNal({{5, mdpmPayload(without(cameraEntries(kDate), 0x19))}})),
     std::nullopt},
    {"WithoutTheDate", frameBytes(seiNal({{5, mdpmPayload(without(cameraEntries(kDate), 0x18))}})),
     std::nullopt},
    {"CountPastThePayload",
     frameBytes(seiNal({{5, mdpmPayload(without(cameraEntries(kDate), 0x19), 5)}})), std::nullopt},
    {"OtherUuid", frameBytes([] {
         ClipBytes payload = mdpmPayload(cameraEntries(kDate));
         payload[MdpmPayloadLayout::kUuid + 15] ^= 1;
         return seiNal({{5, payload}});
     }()),
     std::nullopt},
    {"NotMdpm", frameBytes([] {
         ClipBytes payload = mdpmPayload(cameraEntries(kDate));
         payload[MdpmPayloadLayout::kMagic + 3] = 'X';
         return seiNal({{5, payload}});
     }()),
     std::nullopt},
    {"PayloadPastTheNal", frameBytes([] {
         ClipBytes nal = dateSei(kDate);
         nal[SeiNalLayout::kFirstSize] += 20;
         return nal;
     }()),
     std::nullopt},
    {"OnlyAfterTheFirstSlice", frameBytes({}, dateSei(kDate)), std::nullopt},
    // SEI numbers of 255 and more are runs of 0xFF bytes summed: a message of type 260 (FF 05,
    // not user data) holding another date, and unregistered user data of 300 bytes, before the
    // date.
    {"TypeOf260BeforeTheDate",
     frameBytes(seiNal(
         {{260, mdpmPayload(cameraEntries(kOther))}, {5, mdpmPayload(cameraEntries(kDate))}})),
     "2024/02/29 00:00:03"},
    {"UserDataOf300BytesBeforeTheDate",
     frameBytes(seiNal({{5, ClipBytes(300, 0x17)}, {5, mdpmPayload(cameraEntries(kDate))}})),
     "2024/02/29 00:00:03"},
    {"PayloadIntoTheStopBit", frameBytes([] {
         ClipBytes nal = dateSei(kDate);
         nal[SeiNalLayout::kFirstSize] += 1; // the stop bit's byte too
         return nal;
     }()),
     "2024/02/29 00:00:03"},
    // Count 2 but one entry: the next message (type 0x19, 4 bytes) would read as the time.
    {"CountCutToThePayload",
     frameBytes(seiNal({{5, mdpmPayload({{0x18, {0x09, 0x20, 0x24, 0x02}}}, 2)},
                        {0x19, {0x29, 0x00, 0x00, 0x03}}})),
     std::nullopt},
    {"FirstDateEntryWins",
     frameBytes(seiNal({{5, mdpmPayload({{0x18, {0x09, 0x20, 0x24, 0x02}},
                                         {0x18, {0x09, 0x19, 0x99, 0x12}},
                                         {0x19, {0x29, 0x00, 0x00, 0x03}}})}})),
     "2024/02/29 00:00:03"},
};

class FrameDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(FrameDates, FromTheFirstMessageWithBothEntries) {
    const DateCase& c = GetParam();
    const std::size_t slice = findSliceStart(c.bytes.data(), 0, c.bytes.size());
    ASSERT_LT(slice, c.bytes.size());
    std::vector<std::uint8_t> scratch(c.bytes.size());
    RecordingClock clock;
    // The search gets the bytes before the slice alone, which is why a date that follows the slice
    // is not found.
    const bool found = findFrameDate(c.bytes.data(), slice, scratch.data(), clock);
    // Fatal on a mismatch, so `c.date` is dereferenced below just when it holds a text.
    ASSERT_EQ(found, c.date.has_value());
    if (found) {
        char text[64] = {};
        std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", clock.year, clock.month,
                      clock.day, clock.hour, clock.minute, clock.second);
        EXPECT_EQ(text, *c.date);
    }
}

INSTANTIATE_TEST_SUITE_P(Sei, FrameDates, ::testing::ValuesIn(kDateCases), caseName<DateCase>);

// The slice is found only once its type byte is there; a search resumed 3 bytes back finds it.
TEST(FirstSlice, FoundOnceItsTypeByteIsThere) {
    const ClipBytes bytes = frameBytes(dateSei(kDate));
    const std::size_t slice = findSliceStart(bytes.data(), 0, bytes.size());
    ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(slice),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(slice) + 4),
              (std::vector<std::uint8_t>{0, 0, 1, 0x65}));
    // The three bytes of the start code are there but not the type byte: the result is the end
    // that was passed in, which means no slice yet.
    EXPECT_EQ(findSliceStart(bytes.data(), 0, slice + 3), slice + 3);
    // Starting again 3 bytes before the previous end covers a start code that stood right at that
    // end.
    EXPECT_EQ(findSliceStart(bytes.data(), slice, slice + 4), slice);
}

// The timeline on its own: frames in decode order (their PTS, their DTS where the PES packet has
// one, their date's second) into the runs, against the model of the rule (cue_model.hpp): the
// recordings it sees, each run's start, the last frame's time and the frame interval, and so the
// file.
struct TimelineFrame {
    std::int64_t pts;
    std::optional<std::int64_t> dts = std::nullopt;
    std::optional<unsigned> second = 0; // of 2021/01/17 17:33, or undated
};

struct TimelineCase {
    const char* name;
    std::vector<TimelineFrame> frames;
    unsigned recordings;
    std::uint64_t intervalMs;
};

inline void PrintTo(const TimelineCase& c, std::ostream* os) {
    *os << c.name;
}

// Frames from `pts` on, `count` of them `step` apart, each of date `second`.
std::vector<TimelineFrame> evenFrames(std::int64_t pts, std::size_t count, std::int64_t step,
                                      unsigned second = 0) {
    std::vector<TimelineFrame> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back({pts + static_cast<std::int64_t>(i) * step, std::nullopt, second});
    }
    return out;
}

std::vector<TimelineFrame> then(std::vector<TimelineFrame> a, const std::vector<TimelineFrame>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 25 frames a second from 10 s, one frame of them moved to `pts` (and its date second 9).
std::vector<TimelineFrame> oneMoved(std::size_t index, std::int64_t pts) {
    std::vector<TimelineFrame> frames = evenFrames(900000, 20, 3600);
    frames[index].pts = pts;
    frames[index].second = 9;
    return frames;
}

const std::int64_t kLast = 900000 + 19 * 3600; // the last of evenFrames(900000, 20, 3600)

const TimelineCase kTimelineCases[] = {
    {"OneFrame", {{5000}}, 1, 1000},
    {"EqualSteps", evenFrames(0, 4, 3600), 1, 40},
    {"TieGoesToTheSmaller", {{0}, {3600}, {9000}, {12600}, {18000}}, 1, 40},
    {"MostCommonWins", {{0}, {5400}, {10800}, {14400}, {19800}}, 1, 60},
    // Frames shown at one time tell no frame rate.
    {"EqualPtsAreNoInterval", {{0}, {0}, {0}, {3600}}, 1, 40},
    {"AllAtOneTime", {{0}, {0}, {0}}, 1, 1000},
    // Nor does a step of none place a join: the second recording 40 ms after the first's last
    // frame, not at it.
    {"EqualPtsDoNotPlaceAJoin",
     then({{0}, {0}, {0}, {0}, {3600}, {7200}}, evenFrames(0, 3, 3600, 1)), 2, 40},
    // The step across a join is no frame interval: counted, 40 ms would be the more common and
    // the last cue's end 20 ms later.
    {"TheStepAcrossAJoinIsNoInterval", then(evenFrames(0, 3, 3600, 0), evenFrames(0, 3, 1800, 1)),
     2, 20},
    // Of two equally common steps the smaller places the join: the second recording 20 ms after
    // the first's last frame, not 40.
    {"OfTwoEquallyCommonStepsTheSmallerPlacesAJoin",
     then({{0}, {3600}, {5400}}, evenFrames(0, 3, 3600, 1)), 2, 40},
    // A step seen once is the interval: the second recording 40 ms after the first's two frames.
    {"AStepSeenOnceIsAnInterval", then(evenFrames(0, 2, 3600, 0), evenFrames(0, 3, 3600, 1)), 2,
     40},
    // The decode time's limits: back at all, or more than ten seconds ahead.
    {"BackByOneTickIsAJoin",
     then(evenFrames(900000, 5, 3600), evenFrames(900000 + 4 * 3600 - 1, 5, 3600, 1)), 2, 40},
    {"RepeatedIsNoJoin",
     then(evenFrames(900000, 5, 3600), evenFrames(900000 + 4 * 3600, 5, 3600, 1)), 1, 40},
    {"TenSecondsAheadIsAGap",
     then(evenFrames(900000, 5, 3600), evenFrames(900000 + 4 * 3600 + 900000, 5, 3600, 1)), 1, 40},
    {"JustPastTenSecondsAheadIsAJoin",
     then(evenFrames(900000, 5, 3600), evenFrames(900000 + 4 * 3600 + 900001, 5, 3600, 1)), 2, 40},
    // One frame whose decode time the next does not follow: an outlier, shown between its
    // neighbours with its date.
    {"OneFrameBackByOneTick", oneMoved(10, 900000 + 9 * 3600 - 1), 1, 40},
    {"OneFrameThreeSecondsAhead", oneMoved(10, 900000 + 10 * 3600 + 270000), 1, 40},
    {"OneFrameTwoSecondsBack", oneMoved(10, 900000 + 10 * 3600 - 180000), 1, 40},
    {"OneFrameAMinuteAhead", oneMoved(10, 900000 + 10 * 3600 + 5400000), 1, 40},
    {"SecondFrameAMinuteAhead", oneMoved(1, 900000 + 3600 + 5400000), 1, 40},
    {"LastFrameBackIsARecording", oneMoved(19, 900000), 2, 40},
    {"LastFrameFarAheadIsARecording", oneMoved(19, kLast + 900001), 2, 40},
    // Two frames that jump together: the frames after them go on from them.
    {"TwoFramesJumpingTogether",
     [] {
         std::vector<TimelineFrame> frames = evenFrames(900000, 20, 3600);
         frames[10].pts -= 180000;
         frames[11].pts -= 180000;
         return frames;
     }(),
     2, 40},
    // B-frames: the decode time is the DTS; the damaged frame is the one whose DTS breaks.
    {"DtsDecides",
     {{7200, 0},
      {18000, 3600},
      {10800, 7200},
      {14400, 10800},
      {28800, 14400},
      {21600, 18000},
      {25200, 21600}},
     1,
     40},
    {"DamagedDtsWithBFrames",
     {{7200, 0},
      {18000, 3600},
      {10800, 7200},
      {14400, 10800},
      {28800, 14400 + 450000},
      {21600, 18000},
      {25200, 21600}},
     1,
     40},
};

class Timeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(Timeline, AsTheModelPlacesTheFrames) {
    const TimelineCase& c = GetParam();
    std::vector<ClipModelFrame> modelled;
    const auto read = std::make_unique<ClipRead>();
    beginClipRead(*read);
    for (const TimelineFrame& f : c.frames) {
        ClipModelFrame m;
        m.pts = static_cast<std::uint64_t>(f.pts);
        if (f.dts) {
            m.dts = static_cast<std::uint64_t>(*f.dts);
        }
        FrameRecord slot{f.pts, f.dts.value_or(f.pts), {}, f.second.has_value()};
        if (f.second) {
            slot.clock = RecordingClock{2021, 1, 17, 17, 33, static_cast<std::uint8_t>(*f.second)};
            m.date = dateTimeText(slot.clock);
        }
        modelled.push_back(m);
        addFrame(read->timeline, slot);
    }
    finishTimeline(read->timeline);
    const std::vector<PlacedFrame> placed = placeClipFrames(modelled);
    EXPECT_EQ(placed.back().recording + 1, c.recordings);
    const ClipCues model = clipCues(placed, clipTimeZero(placed));
    EXPECT_EQ(frameIntervalMs(read->timeline), c.intervalMs);
    EXPECT_EQ(cueFileOf(cueRecordsOf(read->timeline)), model.file);
    releaseClipRead(*read);
}

INSTANTIATE_TEST_SUITE_P(Runs, Timeline, ::testing::ValuesIn(kTimelineCases),
                         caseName<TimelineCase>);

// The cue records of a scan, for comparing two scans: start, end, year-second.
std::vector<std::string> cuesOf(ClipRead& read) {
    std::vector<std::string> out;
    for (const CueRecord& cue : cueRecordsOf(read.timeline)) {
        out.push_back(std::to_string(cue.startMs) + " " + std::to_string(cue.endMs) + " " +
                      std::to_string(cue.shown.year) + "-" + std::to_string(cue.shown.second));
    }
    return out;
}

// A clip of hand-made packets, each length field settable: a PAT, a PMT of an AC-3 stream and
// the video, one frame whose PES packet holds its SEI, and null packets that make the packets
// enough to be found.
struct HandMadeClip {
    std::uint16_t patSectionLength = 13; // its section's true length
    std::uint16_t programInfoLength = 0;
    std::uint16_t audioInfoLength = 0;
    std::uint8_t pesHeaderLength = 5; // the PTS alone
    // Stuffing before the video's PES packet in its transport packet: 0 for the most room.
    std::size_t pesRoom = 184;
    std::optional<std::uint8_t> mdpmCount = std::nullopt; // the entries' number unless given
};

constexpr std::uint16_t kHandPmtPid = 0x0100;
constexpr std::uint16_t kHandVideoPid = 0x1011;

// A 188-byte packet with its payload at the end, adaptation-field stuffing before it.
ClipBytes handPacket(std::uint16_t pid, bool unitStart, const ClipBytes& payload) {
    EXPECT_LE(payload.size(), 184u);
    ClipBytes packet{0x47, static_cast<std::uint8_t>((unitStart ? 0x40 : 0) | pid >> 8),
                     static_cast<std::uint8_t>(pid), 0x10};
    if (payload.size() < 184) {
        packet[3] = 0x30;
        const std::size_t adaptation = 183 - payload.size();
        packet.push_back(static_cast<std::uint8_t>(adaptation));
        if (adaptation > 0) {
            packet.push_back(0x00);
            packet.insert(packet.end(), adaptation - 1, 0xFF);
        }
    }
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// A PSI section after its pointer field: table id, 12-bit length, the body, a CRC the reader
// does not check.
ClipBytes handSection(std::uint8_t tableId, std::uint16_t length, const ClipBytes& body) {
    ClipBytes bytes{0x00, tableId, static_cast<std::uint8_t>(0xB0 | length >> 8),
                    static_cast<std::uint8_t>(length)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    return bytes;
}

// Two bytes, the high one first.
ClipBytes be16Bytes(unsigned value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

ClipBytes joined(const std::vector<ClipBytes>& parts) {
    ClipBytes bytes;
    for (const ClipBytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

ClipBytes handMadeClip(const HandMadeClip& c) {
    // Program 1, its PMT's PID.
    const ClipBytes pat = handSection(
        0x00, c.patSectionLength,
        joined({{0x00, 0x01, 0xC1, 0x00, 0x00}, be16Bytes(1), be16Bytes(0xE000 | kHandPmtPid)}));
    // Program 1, the PCR's PID, the program info; AC-3 (0x81) and H.264 (0x1B) streams.
    const ClipBytes pmtBody = joined({{0x00, 0x01, 0xC1, 0x00, 0x00},
                                      be16Bytes(0xE000 | kHandVideoPid),
                                      be16Bytes(0xF000 | c.programInfoLength),
                                      {0x81},
                                      be16Bytes(0xE000 | 0x1100),
                                      be16Bytes(0xF000 | c.audioInfoLength),
                                      {0x1B},
                                      be16Bytes(0xE000 | kHandVideoPid),
                                      be16Bytes(0xF000)});
    const ClipBytes pmt =
        handSection(0x02, static_cast<std::uint16_t>(pmtBody.size() + 4), pmtBody);
    // The PES packet: its PTS 900000, then an access unit with the date's SEI.
    constexpr std::uint64_t kPts = 900000;
    ClipBytes pes{0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80, 0x80, c.pesHeaderLength};
    pes.insert(pes.end(), {static_cast<std::uint8_t>(0x21 | (kPts >> 29 & 0x0E)),
                           static_cast<std::uint8_t>(kPts >> 22),
                           static_cast<std::uint8_t>((kPts >> 14 & 0xFE) | 1),
                           static_cast<std::uint8_t>(kPts >> 7),
                           static_cast<std::uint8_t>((kPts << 1 & 0xFE) | 1)});
    const ClipBytes unit =
        frameBytes(seiNal({{5, mdpmPayload(cameraEntries(kDate), c.mdpmCount)}}));
    pes.insert(pes.end(), unit.begin(), unit.end());
    const std::size_t first = std::min(pes.size(), c.pesRoom);
    ClipBytes clip = handPacket(0x0000, true, pat);
    const ClipBytes pmtPacket = handPacket(kHandPmtPid, true, pmt);
    clip.insert(clip.end(), pmtPacket.begin(), pmtPacket.end());
    const auto append = [&clip](const ClipBytes& packet) {
        clip.insert(clip.end(), packet.begin(), packet.end());
    };
    const auto split = pes.begin() + static_cast<std::ptrdiff_t>(first);
    append(handPacket(kHandVideoPid, true, ClipBytes(pes.begin(), split)));
    if (split != pes.end()) {
        append(handPacket(kHandVideoPid, false, ClipBytes(split, pes.end())));
    }
    while (clip.size() < std::size_t{10} * 188) {
        append(handPacket(0x1FFF, false, {}));
    }
    return clip;
}

struct HandMadeCase {
    const char* name;
    HandMadeClip clip;
    ClipFailure failure;
};

inline void PrintTo(const HandMadeCase& c, std::ostream* os) {
    *os << c.name;
}

// Lengths that point past the bytes they describe: the reader stops at its buffer's end, and
// the clip is refused or read as far as it goes.
const HandMadeCase kHandMadeCases[] = {
    {"AsMade", {}, ClipFailure::None},
    // The PAT waits for bytes that never come: no PMT is known.
    {"SectionLengthPastThePackets", {.patSectionLength = 0x3FF}, ClipFailure::NoVideo},
    {"ProgramInfoLengthPastTheSection", {.programInfoLength = 0x0FF}, ClipFailure::NoVideo},
    // The first stream's descriptors would reach past the section: the video after it is not
    // there.
    {"DescriptorLengthPastTheSection", {.audioInfoLength = 0x0FFF}, ClipFailure::NoVideo},
    // The header takes the rest of the payload: the frame begins, but its SEI is read as header.
    {"PesHeaderLengthPastThePayload", {.pesHeaderLength = 0xFF}, ClipFailure::NoDate},
    // Of 12 payload bytes the PTS's last two are missing: no frame begins.
    {"PesHeaderPastAShortPayload", {.pesHeaderLength = 0xFF, .pesRoom = 12}, ClipFailure::NoDate},
    {"PesHeaderInItsPacketTheRestInTheNext", {.pesRoom = 14}, ClipFailure::None},
    // The entries there are read; the date and time are among them.
    {"MdpmCountPastThePayload", {.mdpmCount = 0xFF}, ClipFailure::None},
};

class HandMadeClips : public ::testing::TestWithParam<HandMadeCase> {};

TEST_P(HandMadeClips, LengthsPastTheirBuffer) {
    const ClipBytes clip = handMadeClip(GetParam().clip);
    const auto scan = std::make_unique<ClipRead>();
    beginClipRead(*scan);
    feedClip(scan->scan, clip.data(), clip.size());
    ASSERT_EQ(finishClipRead(*scan), GetParam().failure);
    if (GetParam().failure == ClipFailure::None) {
        EXPECT_EQ(cuesOf(*scan), (std::vector<std::string>{"0 1000 2024-3"}));
    }
    releaseClipRead(*scan);
}

INSTANTIATE_TEST_SUITE_P(Packets, HandMadeClips, ::testing::ValuesIn(kHandMadeCases),
                         caseName<HandMadeCase>);

// Damage that the search for packets in step reads past, on a clip of hand-made frames (an access
// unit delimiter, the SEI, a slice of 3000 bytes: 17 packets each): the bytes it skips, and every
// frame's date kept.
ClipBytes longFrameClip(MuxLayout& layout) {
    SecondByFrame made = secondByFrame(10, {});
    for (ClipFrame& frame : made.frames) {
        frame.accessUnit.insert(frame.accessUnit.end(), 3000, 0x11);
    }
    // The first frame's last byte is a sync byte's value.
    made.frames[0].accessUnit.back() = 0x47;
    return muxClip(made.frames, {}, &layout);
}

struct ResyncCase {
    const char* name;
    // Damages the clip, whose frames' packets the layout gives.
    std::function<void(ClipBytes&, const MuxLayout&)> damage;
    ClipFailure failure;
    std::uint64_t skipped;
};

inline void PrintTo(const ResyncCase& c, std::ostream* os) {
    *os << c.name;
}

void eraseAt(ClipBytes& clip, std::size_t pos) {
    clip.erase(clip.begin() + static_cast<std::ptrdiff_t>(pos));
}

void junkAt(ClipBytes& clip, std::size_t pos, std::size_t count) {
    clip.insert(clip.begin() + static_cast<std::ptrdiff_t>(pos), count, 0x00);
}

const ResyncCase kResyncCases[] = {
    // Four packets in step are enough: between two lost bytes five packets apart lie four whole
    // packets (eight would skip 1150 bytes, and the frames there).
    {"TwoLostBytesFivePacketsApart",
     [](ClipBytes& clip, const MuxLayout& layout) {
         const std::size_t packet = layout.packetSize;
         const std::size_t at = layout.frameStart[3] + 3 * packet + 100;
         eraseAt(clip, at + 5 * packet - 1);
         eraseAt(clip, at);
     },
     ClipFailure::None, std::uint64_t{2} * 191},
    // A byte lost in the first frame's last packet but one: the packet after is lost, and a sync
    // byte's value in it is not taken for a packet (it would cost the next frame's first packet).
    {"OneSyncByteIsNotInStep",
     [](ClipBytes& clip, const MuxLayout& layout) { eraseAt(clip, layout.frameEnd[0] - 300); },
     ClipFailure::None, 191},
    // The first packet is looked for in the clip's first MiB, to its last byte.
    {"FirstPacketAtTheLastByteOfTheFirstMiB",
     [](ClipBytes& clip, const MuxLayout&) { junkAt(clip, 0, (std::size_t{1} << 20) - 1); },
     ClipFailure::None, (std::uint64_t{1} << 20) - 1},
    {"FirstPacketPastTheFirstMiB",
     [](ClipBytes& clip, const MuxLayout&) { junkAt(clip, 0, std::size_t{1} << 20); },
     ClipFailure::NotTransportStream, std::uint64_t{1} << 20},
    // The limit is for the start alone: past it any stretch of junk is read over.
    {"JunkOfMoreThanAMiBMidClip",
     [](ClipBytes& clip, const MuxLayout& layout) { junkAt(clip, layout.frameStart[5], 1100000); },
     ClipFailure::None, 1100000},
};

class Resync : public ::testing::TestWithParam<ResyncCase> {};

TEST_P(Resync, SkipsTheDamageAndKeepsEveryDate) {
    MuxLayout layout;
    const ClipBytes clip = longFrameClip(layout);
    ClipBytes damaged = clip;
    GetParam().damage(damaged, layout);
    const auto whole = std::make_unique<ClipRead>();
    beginClipRead(*whole);
    feedClip(whole->scan, clip.data(), clip.size());
    ASSERT_EQ(finishClipRead(*whole), ClipFailure::None);
    const auto scan = std::make_unique<ClipRead>();
    beginClipRead(*scan);
    feedClip(scan->scan, damaged.data(), damaged.size());
    ASSERT_EQ(finishClipRead(*scan), GetParam().failure);
    if (GetParam().failure == ClipFailure::None) {
        EXPECT_EQ(scan->scan.skipped, GetParam().skipped);
        EXPECT_EQ(cuesOf(*scan), cuesOf(*whole));
    }
    releaseClipRead(*scan);
    releaseClipRead(*whole);
}

INSTANTIATE_TEST_SUITE_P(Packets, Resync, ::testing::ValuesIn(kResyncCases), caseName<ResyncCase>);

// A clip in pieces of any size reads as in one: packets and messages split between pieces.
TEST_F(ClipRun, PiecesOfAnySizeReadAsOne) {
    const EncodedVideo v = video({.frames = 30, .bFrames = true});
    DATESRT_REQUIRE_CLIP_TOOLS();
    std::vector<std::optional<ClipDate>> dates;
    ClipDate date;
    for (std::size_t i = 0; i < v.frames.size(); ++i) {
        dates.emplace_back(date);
        date = nextSecond(date);
    }
    std::vector<ClipFrame> frames = datedFrames(v, dates);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].splitInsideSei = 10 + i;
    }
    const ClipBytes clip = muxClip(frames, {});
    const auto whole = std::make_unique<ClipRead>();
    beginClipRead(*whole);
    feedClip(whole->scan, clip.data(), clip.size());
    ASSERT_EQ(finishClipRead(*whole), ClipFailure::None);
    const std::vector<std::string> expected = cuesOf(*whole);
    EXPECT_EQ(expected.size(), frames.size()); // a cue a frame: each shows its own second
    for (const std::size_t piece : {1, 3, 100, 191, 192, 193, 767, 769, 4096}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        const auto scan = std::make_unique<ClipRead>();
        beginClipRead(*scan);
        for (std::size_t pos = 0; pos < clip.size(); pos += piece) {
            feedClip(scan->scan, clip.data() + pos, std::min(piece, clip.size() - pos));
        }
        ASSERT_EQ(finishClipRead(*scan), ClipFailure::None);
        EXPECT_EQ(cuesOf(*scan), expected);
    }
}

} // namespace
} // namespace datesrt::test
