// The seam between the timeline and the writer: frames in decode order (their PTS, their decode
// time and their date) in, the cue records the writer takes out. Each row is a small timeline
// with its records worked out by hand: frames 40 ms apart (3600 ticks of 90 kHz), from a clip
// start of 10 s, so that a frame shown k frames after the first is at k * 40 ms.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "clip/clip_fixture.hpp"
#include "clip_read.hpp"
#include "timeline/timeline.hpp"

namespace datesrt::test {
namespace {

constexpr Ticks kStart = 900000;
constexpr Ticks kStep = 3600;

// A frame by its place in presentation order, its decode time's place, and the second of its
// date (none: undated).
struct SeamFrame {
    Ticks shownAt = 0;
    Ticks decodedAt = 0;
    std::optional<std::uint8_t> second;
};

struct SeamCase {
    std::string name;
    std::vector<SeamFrame> frames;    // in decode order
    std::vector<std::string> records; // "start end second"
};

void PrintTo(const SeamCase& c, std::ostream* os) {
    *os << c.name;
}

// Frames one after another, each decoded as it is shown, all of the second `second`.
std::vector<SeamFrame> even(Ticks from, std::size_t count, std::uint8_t second) {
    std::vector<SeamFrame> frames;
    for (std::size_t i = 0; i < count; ++i) {
        const Ticks at = from + static_cast<Ticks>(i);
        frames.push_back({at, at, second});
    }
    return frames;
}

const SeamCase kSeamCases[] = {
    // Decoded I P B B P B B, shown in PTS order: each frame its own second, a cue each; the last
    // one lasts one frame interval.
    {"BFramesInPresentationOrder",
     {{0, -1, 0}, {3, 0, 3}, {1, 1, 1}, {2, 2, 2}, {6, 3, 6}, {4, 4, 4}, {5, 5, 5}},
     {"0 40 0", "40 80 1", "80 120 2", "120 160 3", "160 200 4", "200 240 5", "240 280 6"}},
    // Frames before the first dated one show nothing; the clip's time still starts at the first.
    {"UndatedLeadingFrames",
     {{0, 0, std::nullopt}, {1, 1, std::nullopt}, {2, 2, 10}, {3, 3, 10}, {4, 4, 11}},
     {"80 160 10", "160 200 11"}},
    // A second recording from a PTS far back (cat a.MTS b.MTS): its first frame follows the
    // first recording's last by one frame interval.
    {"AJoin",
     [] {
         std::vector<SeamFrame> frames = even(0, 3, 1);
         for (const SeamFrame& frame : even(-250, 3, 5)) {
             frames.push_back(frame);
         }
         return frames;
     }(),
     {"0 120 1", "120 240 5"}},
    // A frame decoded too late for the window of 32 (its PTS below frames already shown) is
    // shown at the last time shown: 80 ms, where frame 2 was, and takes a cue of its own.
    {"LateFrame",
     [] {
         std::vector<SeamFrame> frames = even(0, 40, 1);
         for (std::size_t i = 0; i < frames.size(); ++i) {
             frames[i].decodedAt = static_cast<Ticks>(i) - 1;
         }
         frames[35] = {1, 34, 99};
         return frames;
     }(),
     {"0 80 1", "80 120 99", "120 1600 1"}},
    // One frame whose timestamps are damaged, 5 s ahead, and the next back in step: an outlier,
    // shown halfway between its neighbours, its date kept; nothing else moves.
    {"Outlier",
     [] {
         std::vector<SeamFrame> frames = even(0, 7, 1);
         frames[3] = {3 + 125, 3 + 125, 99};
         return frames;
     }(),
     {"0 120 1", "120 160 99", "160 280 1"}},
};

class CueRecords : public ::testing::TestWithParam<SeamCase> {};

TEST_P(CueRecords, FromFramesInDecodeOrder) {
    const auto read = std::make_unique<ClipRead>();
    beginClipRead(*read);
    for (const SeamFrame& f : GetParam().frames) {
        FrameRecord slot{kStart + f.shownAt * kStep, kStart + f.decodedAt * kStep, {}, false};
        if (f.second) {
            slot.clock = RecordingClock{2021, 1, 17, 17, 33, *f.second};
            slot.dated = true;
        }
        addFrame(read->timeline, slot);
    }
    finishTimeline(read->timeline);
    std::vector<std::string> got;
    for (const CueRecord& cue : cueRecordsOf(read->timeline)) {
        got.push_back(std::to_string(cue.startMs) + " " + std::to_string(cue.endMs) + " " +
                      std::to_string(cue.shown.second));
    }
    EXPECT_EQ(got, GetParam().records);
    releaseClipRead(*read);
}

INSTANTIATE_TEST_SUITE_P(Timeline, CueRecords, ::testing::ValuesIn(kSeamCases), caseName<SeamCase>);

} // namespace
} // namespace datesrt::test
