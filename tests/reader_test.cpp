// The playlist reader: the check sequence the driver runs, over the case tables it shares with
// the whole-run tests (playlist_cases.hpp), and the reader's own results: the PlayItem walk, the
// scene cursor and the positions it hands the writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "case_name.hpp"
#include "driver/run.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "playlist_cases.hpp"
#include "playlist_writer.hpp"
#include "recording_cases.hpp"
#include "typical_playlist.hpp"

namespace datesrt {
namespace {

using test::BuiltPlaylist;
using test::Bytes;
using test::caseName;
using test::PlaylistCase;
using test::PlaylistDesc;

ImageView viewOf(const Bytes& bytes) {
    return ImageView{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

// The checks give the row's failure and the count its console line prints; for a playlist that
// passes, the walk from the first PlayItem meets the row's PlayItems in order.
class PlaylistChecks : public ::testing::TestWithParam<PlaylistCase> {};

TEST_P(PlaylistChecks, GiveTheFirstFailureAndTheCount) {
    const PlaylistCase& c = GetParam();
    const Bytes bytes = c.input();
    const ImageView image = viewOf(bytes);
    const CheckedPlaylist checked = checkPlaylist(image);
    EXPECT_EQ(checked.failure, c.refusal);
    EXPECT_EQ(checked.playItemCount, c.count);
    if (checked.failure || c.refusal) {
        return;
    }
    RecordCursor records{0, checked.firstPlayItem};
    for (const test::PlayItemRun& item : c.output.items) {
        PlayItemInfo info;
        ASSERT_TRUE(readPlayItem(image, records, info)) << item.clip;
        EXPECT_EQ(std::string(info.clipName, sizeof info.clipName), item.clip);
        EXPECT_EQ(info.durationMs, item.durationMs) << item.clip;
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, PlaylistChecks, ::testing::ValuesIn(test::checkOrderCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(Bounds, PlaylistChecks, ::testing::ValuesIn(test::boundsCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(Walk, PlaylistChecks, ::testing::ValuesIn(test::playItemWalkCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(Durations, PlaylistChecks, ::testing::ValuesIn(test::durationCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(ClipNames, PlaylistChecks,
                         ::testing::ValuesIn(test::clipNamePlaylistCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(SplitRecordings, PlaylistChecks,
                         ::testing::ValuesIn(test::recordingCases()), caseName<PlaylistCase>);

TEST(PlaylistReader, HandsTheWriterWhereThePlayItemsAndScenesStart) {
    const BuiltPlaylist built = test::buildPlaylist(test::typicalPlaylist());
    const CheckedPlaylist checked = checkPlaylist(viewOf(built.bytes));
    ASSERT_EQ(checked.failure, std::nullopt);
    EXPECT_EQ(checked.playItemCount, 2);
    EXPECT_EQ(checked.firstPlayItem, built.at.playItems[0]);
    EXPECT_EQ(checked.scenes.sceneCount, 2);
    EXPECT_EQ(checked.scenes.firstScenePosition, built.at.firstScene);
}

// OUT one tick below IN is the longest duration there is, not a negative one or zero: 2^32 - 1
// ticks. Its whole run would write 95,444 cues per file, so it is checked here alone.
TEST(PlaylistReader, OutOneTickBelowInWrapsToTheLongestDuration) {
    EXPECT_EQ(playItemDurationMs(1, 0), 95443717u);
}

// A length of 0 puts the next record right after the length field, inside this one's clip name.
TEST(PlaylistReader, ZeroLengthRecordOverlapsTheNext) {
    PlaylistDesc desc = test::typicalPlaylist();
    desc.items[0].lengthField = 0;
    const BuiltPlaylist built = test::buildPlaylist(desc);
    RecordCursor records{0, built.at.playItems[0]};
    PlayItemInfo info;
    ASSERT_TRUE(readPlayItem(viewOf(built.bytes), records, info));
    EXPECT_EQ(records.position, built.at.playItems[0] + test::kLengthFieldSize);
    ASSERT_TRUE(readPlayItem(viewOf(built.bytes), records, info));
    // Its clip name starts at the first record's fifth byte: "000" then "M2" of "M2TS".
    EXPECT_EQ(std::string(info.clipName, sizeof info.clipName), "000M2");
}

TEST(SceneCursor, PairsPlayItemsWithDatedScenesInOrder) {
    PlaylistDesc desc;
    desc.scenes = {test::undatedScene(), test::datedScene(2008, 1, 1, 0, 0, 0),
                   test::undatedScene(), test::datedScene(2009, 2, 2, 0, 0, 0)};
    const BuiltPlaylist built = test::buildPlaylist(desc);
    const ImageView image = viewOf(built.bytes);
    const SceneTable table = readSceneTable(image, built.at.plex);
    EXPECT_EQ(countDatedScenes(image, table), 2);

    RecordCursor cursor{0, table.firstScenePosition};
    SceneRecord scene;
    ASSERT_TRUE(nextDatedScene(image, table, cursor, scene));
    EXPECT_EQ(scene.position, built.at.scenes[1]);
    EXPECT_EQ(cursor.index, 2);
    ASSERT_TRUE(nextDatedScene(image, table, cursor, scene));
    EXPECT_EQ(scene.position, built.at.scenes[3]);
    EXPECT_EQ(cursor.index, 4);
    EXPECT_FALSE(nextDatedScene(image, table, cursor, scene));
    EXPECT_EQ(cursor.index, 4);
}

} // namespace
} // namespace datesrt
