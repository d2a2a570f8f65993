// Recordings that the camcorder split across several clips: the scene table then holds one
// record per recording, and the entry marks say where each recording begins. Each row is a
// playlist of recordings with one thing to show; a passing row's output comes from the plain
// model (cue_model.hpp) or, for the first row, is written out by hand. Run by the reader's
// tests through the checks and by the whole-run tests through the program, like the tables of
// playlist_cases.hpp.
#pragma once

#include "cue_model.hpp"
#include "playlist_cases.hpp"
#include "playlist_writer.hpp"
#include "real_shape_playlists.hpp"
#include "typical_playlist.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace datesrt::test {

// Where a camcorder starts a recording's 45 kHz clock; its later clips run on from the OUT time
// of the clip before.
inline constexpr std::uint32_t kRecordingInTime = 46501;

// Recordings, each given by its clips' durations, numbered on from "00001", each clock from
// where a camcorder starts it (appendRecording).
inline PlaylistDesc recordingsOf(const std::vector<std::vector<std::uint32_t>>& clipsMs,
                                 std::vector<SceneDesc> scenes) {
    PlaylistDesc desc;
    desc.makerId = kMakerSony;
    desc.scenes = std::move(scenes);
    desc.marks.emplace();
    for (const std::vector<std::uint32_t>& recording : clipsMs) {
        appendRecording(desc, recording, kRecordingInTime, 1);
    }
    return desc;
}

// The header's u32 PlayListMark start address, and the sizes of the block's head and a mark.
inline constexpr std::uint32_t kPlayListMarkStartField = 12;
inline constexpr std::uint32_t kMarkBlockHeadSize = 6;
inline constexpr std::uint32_t kMarkSize = 14;

inline std::function<Bytes()> bytesOf(PlaylistDesc desc) {
    return [desc] { return buildPlaylist(desc).bytes; };
}

// A row whose run the model gives.
inline PlaylistCase recordingPasses(std::string name, const PlaylistDesc& desc) {
    return passes(std::move(name), bytesOf(desc), modelRun(desc));
}

// A row the count check refuses: the marks cannot lead the scenes.
inline PlaylistCase recordingRefused(std::string name, std::function<Bytes()> input,
                                     std::uint16_t count) {
    return {std::move(name), std::move(input), count, MsgCountMismatch};
}
inline PlaylistCase recordingRefused(std::string name, const PlaylistDesc& desc) {
    return recordingRefused(std::move(name), bytesOf(desc),
                            static_cast<std::uint16_t>(desc.items.size()));
}

// Two recordings of two clips each, 2008/09/10 at 14:24:20 and 15:00:00.
inline PlaylistDesc twoRecordingsOfTwoClips() {
    return recordingsOf({{1500, 1700}, {2200, 800}}, {kSceneA, kSceneB});
}

// The marks of a playlist made by recordingsOf, to change.
inline std::vector<MarkDesc>& marksOf(PlaylistDesc& desc) {
    return desc.marks.value();
}

// The same with one change.
template <class Change> PlaylistDesc twoRecordingsWith(Change change) {
    PlaylistDesc desc = twoRecordingsOfTwoClips();
    change(desc);
    return desc;
}

// The PlayListMark block of `desc`, moved to the end of the file (inside the ExtensionData, as
// the maker's data after the scene records would be) and cut to `keep` bytes there.
inline std::function<Bytes()> markBlockAtTheEndCutTo(PlaylistDesc desc, std::uint32_t keep) {
    return [desc, keep] {
        const BuiltPlaylist original = buildPlaylist(desc);
        const auto block = original.bytes.begin() + original.at.playListMark;
        PlaylistDesc moved = desc;
        moved.trailing = Bytes(block, block + keep);
        BuiltPlaylist playlist = buildPlaylist(moved);
        put32(playlist.bytes, kPlayListMarkStartField, playlist.at.scenesEnd);
        return playlist.bytes;
    };
}

inline std::vector<PlaylistCase> recordingCases() {
    const PlaylistDesc threeClips = recordingsOf({{1500, 1700, 1200}}, {kSceneA});
    const PlaylistDesc exactSecond = recordingsOf({{1500, 1500, 1000}}, {kSceneA});
    // The marks the two-recording playlist has, with a link point (type 2) before, between and
    // after its entry marks.
    const PlaylistDesc withLinkPoints = twoRecordingsWith([](PlaylistDesc& s) {
        MarkDesc link = entryMark(s, 1);
        link.type = kLinkPointMark;
        std::vector<MarkDesc>& marks = marksOf(s);
        marks.insert(marks.begin() + 1, link);
        link.playItem = 0;
        marks.insert(marks.begin(), link);
        link.playItem = 3;
        marks.push_back(link);
    });
    return {
        // One recording of 4.4 s in three clips: the second clip starts 1.5 s in, so its clock
        // is one second on and its first cue ends half a second in, where the recording's clock
        // turns; the third starts 3.2 s in, three seconds on, its first cue 0.8 s long.
        passes(
            "OneRecordingInThreeClips", bytesOf(threeClips),
            {{{"00001", 1500, "2008/09/10 14:24:20"},
              {"00002", 1700, "2008/09/10 14:24:21", 500},
              {"00003", 1200, "2008/09/10 14:24:23", 200}},
             {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 14:24:20"},
                                    {2, "00:00:01,000 --> 00:00:01,500", "2008/09/10 14:24:21"},
                                    {3, "00:00:01,500 --> 00:00:02,000", "2008/09/10 14:24:21"},
                                    {4, "00:00:02,000 --> 00:00:03,000", "2008/09/10 14:24:22"},
                                    {5, "00:00:03,000 --> 00:00:03,200", "2008/09/10 14:24:23"},
                                    {6, "00:00:03,200 --> 00:00:04,000", "2008/09/10 14:24:23"},
                                    {7, "00:00:04,000 --> 00:00:04,400", "2008/09/10 14:24:24"}})},
              {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 14:24:20"},
                                 {2, "00:00:01,000 --> 00:00:01,500", "2008/09/10 14:24:21"}})},
              {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:00,500", "2008/09/10 14:24:21"},
                                 {2, "00:00:00,500 --> 00:00:01,500", "2008/09/10 14:24:22"},
                                 {3, "00:00:01,500 --> 00:00:01,700", "2008/09/10 14:24:23"}})},
              {"00003.srt", srt({{1, "00:00:00,000 --> 00:00:00,800", "2008/09/10 14:24:23"},
                                 {2, "00:00:00,800 --> 00:00:01,200", "2008/09/10 14:24:24"}})}}}),
        // The leftovers of 1.5 s and 1.5 s make exactly one second: the third clip starts 3 s
        // in, 14:24:23, not 14:24:22, and carries nothing, so its cues are whole seconds again.
        passes(
            "LeftoversMakingExactlyOneSecondMoveTheClockOn", bytesOf(exactSecond),
            {{{"00001", 1500, "2008/09/10 14:24:20"},
              {"00002", 1500, "2008/09/10 14:24:21", 500},
              {"00003", 1000, "2008/09/10 14:24:23", 0}},
             {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 14:24:20"},
                                    {2, "00:00:01,000 --> 00:00:01,500", "2008/09/10 14:24:21"},
                                    {3, "00:00:01,500 --> 00:00:02,000", "2008/09/10 14:24:21"},
                                    {4, "00:00:02,000 --> 00:00:03,000", "2008/09/10 14:24:22"},
                                    {5, "00:00:03,000 --> 00:00:04,000", "2008/09/10 14:24:23"}})},
              {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 14:24:20"},
                                 {2, "00:00:01,000 --> 00:00:01,500", "2008/09/10 14:24:21"}})},
              {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:00,500", "2008/09/10 14:24:21"},
                                 {2, "00:00:00,500 --> 00:00:01,500", "2008/09/10 14:24:22"}})},
              {"00003.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 14:24:23"}})}}}),
        // A clip that ends before the recording's clock turns is one cue, and the clip after it
        // carries the sum: 0.5 s + 0.3 s, its first cue 0.2 s long.
        recordingPasses("ContinuationShorterThanItsLeadCue",
                        recordingsOf({{1500, 300, 1200}}, {kSceneA})),
        // A clip that ends exactly where the clock turns is its lead cue alone; the next one
        // carries nothing.
        recordingPasses("ContinuationEndingWithItsLeadCue",
                        recordingsOf({{1500, 500, 2000}}, {kSceneA})),
        // A lead cue whose playlist times cross an hour and a clip long enough for runs of
        // whole seconds after it.
        recordingPasses("LeadCueThenMinutesOfWholeSeconds",
                        recordingsOf({{3599250, 185300, 1000}}, {kSceneA})),
        // The clips' milliseconds add up: ten clips of 1.999 s start 0, 1, 3, 5, ... 17 s in,
        // where rounded seconds would give 0, 1, 2, 3, ...
        recordingPasses("SonyCard", sonyCard()),
        recordingPasses("MillisecondsAddUpAcrossClips",
                        recordingsOf({std::vector<std::uint32_t>(10, 1999)}, {kSceneA})),
        recordingPasses("TwoRecordingsOfTwoClips", twoRecordingsOfTwoClips()),
        // The second clip starts on the next day, and on the leap day.
        recordingPasses("ContinuationStartsOnTheLeapDay",
                        recordingsOf({{2300, 1800}}, {datedScene(2008, 2, 28, 23, 59, 58)})),
        recordingPasses("ContinuationStartsAfterTheLeapDay",
                        recordingsOf({{1400, 1000}}, {datedScene(2008, 2, 29, 23, 59, 59)})),
        recordingPasses("ContinuationStartsInTheNewYear",
                        recordingsOf({{1000, 1500}}, {datedScene(2009, 12, 31, 23, 59, 59)})),
        // 2100 is not a leap year.
        recordingPasses("ContinuationIn2100GoesFromFebruaryToMarch",
                        recordingsOf({{1000, 1000}}, {datedScene(2100, 2, 28, 23, 59, 59)})),
        recordingPasses("LinkPointMarksArePassedOver", withLinkPoints),
        recordingPasses("UndatedRecordBetweenDatedIsPassedOver",
                        twoRecordingsWith([](PlaylistDesc& s) {
                            s.scenes.insert(s.scenes.begin() + 1, undatedScene());
                        })),
        // A continuation of no length writes no cue and passes its recording's clock on.
        recordingPasses("ZeroLengthContinuationClip", recordingsOf({{1500, 0, 1700}}, {kSceneA})),
        // An entry mark may stand anywhere from IN to OUT.
        recordingPasses("EntryMarkAtTheOutTime", twoRecordingsWith([](PlaylistDesc& s) {
                            marksOf(s)[1].timeStamp = s.items[2].outTime;
                        })),
        // As many dated scenes as PlayItems: the marks are not read, even when they could not
        // lead anything.
        passes("MarksUnreadWhenEveryPlayItemHasAScene",
               typicalWith([](PlaylistDesc& s, const Layout&) {
                   MarkDesc stray = entryMark(s, 1);
                   stray.playItem = 7;
                   s.marks = std::vector<MarkDesc>{stray};
               }),
               typicalRun()),

        // The refusals: each breaks one thing the marks must hold.
        recordingRefused("FirstEntryMarkNotAtPlayItemZero", twoRecordingsWith([](PlaylistDesc& s) {
                             marksOf(s)[0] = entryMark(s, 1);
                         })),
        recordingRefused("EntryMarksOutOfOrder",
                         [] {
                             PlaylistDesc d = recordingsOf({{1000, 1000}, {1000}, {1000}},
                                                           {kSceneA, kSceneB, kSceneA});
                             std::swap(marksOf(d)[1], marksOf(d)[2]);
                             return d;
                         }()),
        recordingRefused("TwoEntryMarksInOnePlayItem", twoRecordingsWith([](PlaylistDesc& s) {
                             marksOf(s)[1] = entryMark(s, 0);
                         })),
        // The second entry mark on PlayItem 0 too, where IN and the mark are both at time 0:
        // only the order of the marks refuses it.
        recordingRefused("SecondEntryMarkOnPlayItemZeroAtTimeZero",
                         [] {
                             PlaylistDesc d;
                             d.makerId = kMakerSony;
                             d.items = {playItem("00001", 1500), playItem("00002", 1700),
                                        playItem("00003", 1200)};
                             d.scenes = {kSceneA, kSceneB};
                             d.marks = std::vector<MarkDesc>{entryMark(d, 0), entryMark(d, 0)};
                             return d;
                         }()),
        recordingRefused("EntryMarkBeforeItsPlayItemsInTime",
                         twoRecordingsWith([](PlaylistDesc& s) { --marksOf(s)[1].timeStamp; })),
        recordingRefused("EntryMarkAfterItsPlayItemsOutTime",
                         twoRecordingsWith([](PlaylistDesc& s) {
                             marksOf(s)[1].timeStamp = s.items[2].outTime + 1;
                         })),
        recordingRefused("MoreEntryMarksThanDatedScenes", twoRecordingsWith([](PlaylistDesc& s) {
                             marksOf(s).push_back(entryMark(s, 3));
                         })),
        recordingRefused("FewerEntryMarksThanDatedScenes",
                         twoRecordingsWith([](PlaylistDesc& s) { marksOf(s).pop_back(); })),
        recordingRefused("OnlyLinkPointMarks", twoRecordingsWith([](PlaylistDesc& s) {
                             for (MarkDesc& mark : marksOf(s)) {
                                 mark.type = kLinkPointMark;
                             }
                         })),
        // No dated scene for four PlayItems: there is nothing to lead, whatever the marks.
        recordingRefused("NoDatedSceneAndNoEntryMark", twoRecordingsWith([](PlaylistDesc& s) {
                             s.scenes = {undatedScene()};
                             marksOf(s).clear();
                         })),
        recordingRefused("LastEntryMarkPastTheLastPlayItem", twoRecordingsWith([](PlaylistDesc& s) {
                             MarkDesc past = entryMark(s, 3);
                             past.playItem = 4;
                             marksOf(s)[1] = past;
                         })),
        // The file holds a sound fifth record after the four the count says, and the second
        // recording's entry mark stands in it: the mark is still past the last PlayItem.
        recordingRefused(
            "EntryMarkOnARecordPastTheCount",
            [] {
                PlaylistDesc d =
                    recordingsOf({{1500, 1700, 2200, 800}, {1000}}, {kSceneA, kSceneB});
                d.playItemCount = 4;
                return bytesOf(d)();
            },
            4),
        // The bytes the marks are read from: the block's head, every mark, and each PlayItem
        // record up to the last entry mark's.
        recordingRefused(
            "MarkBlockStartsFarPastTheEnd",
            [] {
                BuiltPlaylist b = buildPlaylist(twoRecordingsOfTwoClips());
                put32(b.bytes, kPlayListMarkStartField, 0xFFFFFFF0);
                return b.bytes;
            },
            4),
        recordingRefused("MarkBlockHeadCutByTheEndOfTheFile",
                         markBlockAtTheEndCutTo(twoRecordingsOfTwoClips(), kMarkBlockHeadSize - 1),
                         4),
        recordingRefused("LastMarkCutByTheEndOfTheFile",
                         markBlockAtTheEndCutTo(twoRecordingsOfTwoClips(),
                                                kMarkBlockHeadSize + 2 * kMarkSize - 1),
                         4),
        passes(
            "MarkBlockEndingExactlyAtTheEndOfTheFile",
            markBlockAtTheEndCutTo(twoRecordingsOfTwoClips(), kMarkBlockHeadSize + 2 * kMarkSize),
            modelRun(twoRecordingsOfTwoClips())),
        // The third record, where the second recording begins, lies past the end: the count
        // check meets it before the last check would.
        recordingRefused("RecordOfAnEntryMarkPastTheEnd", twoRecordingsWith([](PlaylistDesc& s) {
                             s.items[1].lengthField = 0xFFFF;
                         })),
    };
}

} // namespace datesrt::test
