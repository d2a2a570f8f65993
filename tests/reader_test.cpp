// The playlist reader: magic, ExtensionData and PLEX checks, the PlayItem walk, the scene cursor,
// and the refusal of structures that point outside the file, all through the check sequence
// the driver runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clip_name_cases.hpp"
#include "driver/run.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "playlist_writer.hpp"

namespace datesrt {
namespace {

using test::BuiltPlaylist;
using test::Bytes;
using test::PlaylistDesc;

ImageView viewOf(const Bytes& bytes) {
    return ImageView{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

// Two PlayItems with a dated scene each and an undated one between them.
PlaylistDesc typicalPlaylist() {
    PlaylistDesc desc;
    desc.items = {test::playItem("00001", 3500), test::playItem("00002", 2000)};
    desc.scenes = {test::datedScene(2008, 9, 10, 14, 24, 20), test::undatedScene(),
                   test::datedScene(2008, 9, 10, 15, 0, 0)};
    return desc;
}

std::optional<MessageKey> check(const Bytes& bytes) {
    return checkPlaylist(viewOf(bytes)).failure;
}

constexpr std::optional<MessageKey> kPasses = std::nullopt;

TEST(PlaylistReader, AcceptsAWellFormedPlaylist) {
    const BuiltPlaylist built = test::buildPlaylist(typicalPlaylist());
    const CheckedPlaylist checked = checkPlaylist(viewOf(built.bytes));
    ASSERT_EQ(checked.failure, kPasses);
    EXPECT_EQ(checked.playItemCount, 2);
    EXPECT_EQ(checked.firstPlayItem, built.at.playItems[0]);
    EXPECT_EQ(checked.scenes.sceneCount, 3);
    EXPECT_EQ(checked.scenes.firstScenePosition, built.at.firstScene);
}

struct CheckCase {
    const char* name;
    std::function<void(PlaylistDesc&)> change;
    std::optional<MessageKey> expected;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckSequence : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckSequence, GivesTheFirstFailure) {
    PlaylistDesc desc = typicalPlaylist();
    GetParam().change(desc);
    EXPECT_EQ(check(test::buildPlaylist(desc).bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, CheckSequence,
    ::testing::Values(
        CheckCase{"OtherVersion", [](PlaylistDesc& s) { s.magic = "MPLS0200"; }, MsgNotPlaylist},
        CheckCase{"LowerCaseMagic", [](PlaylistDesc& s) { s.magic = "mpls0100"; }, MsgNotPlaylist},
        // "\0" and "100" are split: "\0100" would be the octal escape \010 and a '0'.
        CheckCase{"ZeroByteInMagic",
                  [](PlaylistDesc& s) {
                      s.magic = std::string("MPLS\0"
                                            "100",
                                            8);
                  },
                  MsgNotPlaylist},
        CheckCase{"OneByteMoreThanTheLengthSays",
                  [](PlaylistDesc& s) { s.extLength = test::buildPlaylist(s).at.extLength - 1; },
                  MsgNotPlaylistExt},
        CheckCase{"OneByteFewerThanTheLengthSays",
                  [](PlaylistDesc& s) { s.extLength = test::buildPlaylist(s).at.extLength + 1; },
                  MsgNotPlaylistExt},
        CheckCase{"TwoEntries", [](PlaylistDesc& s) { s.extEntryCount = 2; }, MsgNotPlaylistExt},
        CheckCase{"Id1BytesSwapped", [](PlaylistDesc& s) { s.id1 = 0x0010; }, MsgNotPlaylistExt},
        CheckCase{"Id2BytesSwapped", [](PlaylistDesc& s) { s.id2 = 0x0001; }, MsgNotPlaylistExt},
        CheckCase{"ExtensionDataAtZero", [](PlaylistDesc& s) { s.extensionDataStart = 0; },
                  MsgNotPlaylistExt},
        CheckCase{"LowerCaseTag", [](PlaylistDesc& s) { s.plexTag = "plex"; }, MsgBadExtStructure},
        CheckCase{"HeaderWordByteSwapped", [](PlaylistDesc& s) { s.plexHeaderWord = 0x01440000; },
                  MsgBadExtStructure},
        CheckCase{"SceneSizeOneShort",
                  [](PlaylistDesc& s) {
                      s.sceneBlockSize =
                          static_cast<std::uint16_t>(test::buildPlaylist(s).at.sceneBlockSize - 1);
                  },
                  MsgBadSceneSize},
        CheckCase{"SceneSizeOneOver",
                  [](PlaylistDesc& s) {
                      s.sceneBlockSize =
                          static_cast<std::uint16_t>(test::buildPlaylist(s).at.sceneBlockSize + 1);
                  },
                  MsgBadSceneSize},
        CheckCase{"ThreeDatedScenesForTwoPlayItems",
                  [](PlaylistDesc& s) { s.scenes[1] = test::datedScene(2008, 1, 1, 0, 0, 0); },
                  MsgCountMismatch},
        CheckCase{"OneDatedSceneForTwoPlayItems",
                  [](PlaylistDesc& s) { s.scenes[2] = test::undatedScene(); }, MsgCountMismatch},
        // Only the year bytes decide whether a scene is dated; year 0001 is dated.
        CheckCase{"YearOneIsDated",
                  [](PlaylistDesc& s) { s.scenes[2] = test::datedScene(1, 1, 1, 0, 0, 0); },
                  kPasses},
        CheckCase{"TrailingBytesInsideTheExtensionData",
                  [](PlaylistDesc& s) { s.trailing = Bytes(4, 0); }, kPasses}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// Only the data block start address locates the PLEX block, not the entry's own address.
TEST(PlaylistReader, IgnoresTheEntryStartAddress) {
    PlaylistDesc desc = typicalPlaylist();
    desc.extEntryStart = 0xDEADBEEF;
    desc.extEntryLength = 0;
    EXPECT_EQ(check(test::buildPlaylist(desc).bytes), kPasses);
}

TEST(PlaylistReader, RefusesShortFilesAsNotAPlaylist) {
    const Bytes full = test::buildPlaylist(typicalPlaylist()).bytes;
    for (std::size_t size = 0; size < 8; ++size) {
        EXPECT_EQ(check(Bytes(full.begin(), full.begin() + static_cast<long>(size))),
                  MsgNotPlaylist)
            << size << " bytes";
    }
}

TEST(PlaylistReader, SceneTableSizes) {
    EXPECT_TRUE(sceneTableSizeMatches(SceneTable{1, 68, 0}));
    EXPECT_FALSE(sceneTableSizeMatches(SceneTable{1, 67, 0}));
    EXPECT_FALSE(sceneTableSizeMatches(SceneTable{1, 69, 0}));
    EXPECT_TRUE(sceneTableSizeMatches(SceneTable{0, 2, 0}));
    EXPECT_TRUE(sceneTableSizeMatches(SceneTable{992, 65474, 0}));
    // 66 * 993 + 2 = 65540 does not fit 16 bits: no size matches, not even the truncated 4.
    EXPECT_FALSE(sceneTableSizeMatches(SceneTable{993, 4, 0}));
}

TEST(PlaylistReader, EmptySceneTableAndNoPlayItemsPass) {
    PlaylistDesc desc;
    EXPECT_EQ(check(test::buildPlaylist(desc).bytes), kPasses);
    desc.scenes = {test::undatedScene(), test::undatedScene(), test::undatedScene()};
    EXPECT_EQ(check(test::buildPlaylist(desc).bytes), kPasses);
}

struct DurationCase {
    std::uint32_t inTime;
    std::uint32_t outTime;
    std::uint32_t ms;
};

TEST(PlaylistReader, DurationTruncatesAndWraps) {
    const DurationCase cases[] = {
        {0, 157500, 3500},
        {0, 90000, 2000},
        {0, 44, 0},
        {0, 45, 1},
        {0, 89, 1},
        {0, 90, 2},
        {7, 7, 0},
        {1, 0, 95443717}, // OUT below IN: the difference
                          // wraps modulo 2^32
        {0xFFFFFFFFu, 44, 1},
    };
    for (const DurationCase& c : cases) {
        EXPECT_EQ(playItemDurationMs(c.inTime, c.outTime), c.ms) << c.inTime << " " << c.outTime;
    }
}

TEST(PlaylistReader, PlayItemWalkFollowsTheLengthFields) {
    PlaylistDesc desc = typicalPlaylist();
    desc.items[0].clip = "12345";
    desc.items[0].length = 40;
    const BuiltPlaylist built = test::buildPlaylist(desc);
    const ImageView image = viewOf(built.bytes);
    const PlayItemRead first = readPlayItem(image, built.at.playItems[0]);
    EXPECT_EQ(std::string(first.info.clipName, 5), "12345");
    EXPECT_EQ(first.info.durationMs, 3500u);
    EXPECT_EQ(first.nextPosition, built.at.playItems[0] + 2 + 40);
    EXPECT_EQ(first.nextPosition, built.at.playItems[1]);
    const PlayItemRead second = readPlayItem(image, first.nextPosition);
    EXPECT_EQ(std::string(second.info.clipName, 5), "00002");
    EXPECT_EQ(second.info.outTime, 2000u * 45);
}

// A length of 0 puts the next record two bytes on, inside this one's clip name.
TEST(PlaylistReader, ZeroLengthRecordOverlapsTheNext) {
    const BuiltPlaylist built = test::buildPlaylist(typicalPlaylist());
    Bytes bytes = built.bytes;
    test::put16(bytes, built.at.playItems[0], 0);
    const PlayItemRead first = readPlayItem(viewOf(bytes), built.at.playItems[0]);
    EXPECT_EQ(first.nextPosition, built.at.playItems[0] + 2);
    const PlayItemRead second = readPlayItem(viewOf(bytes), first.nextPosition);
    // Its clip name starts at the first record's fifth byte: "001" then "M2".
    EXPECT_EQ(std::string(second.info.clipName, 5), "001M2");
}

TEST(SceneCursor, PairsPlayItemsWithDatedScenesInOrder) {
    PlaylistDesc desc;
    desc.scenes = {test::undatedScene(), test::datedScene(2008, 1, 1, 0, 0, 0),
                   test::undatedScene(), test::datedScene(2009, 2, 2, 0, 0, 0)};
    const BuiltPlaylist built = test::buildPlaylist(desc);
    const ImageView image = viewOf(built.bytes);
    const SceneTable table = readSceneTable(image, built.at.plex);
    EXPECT_EQ(countDatedScenes(image, table), 2);

    SceneCursor cursor{0, table.firstScenePosition};
    SceneRecord scene;
    ASSERT_TRUE(nextDatedScene(image, table, cursor, scene));
    EXPECT_EQ(scene.position, built.at.scenes[1]);
    EXPECT_EQ(cursor.sceneIndex, 2);
    ASSERT_TRUE(nextDatedScene(image, table, cursor, scene));
    EXPECT_EQ(scene.position, built.at.scenes[3]);
    EXPECT_EQ(cursor.sceneIndex, 4);
    EXPECT_FALSE(nextDatedScene(image, table, cursor, scene));
    EXPECT_EQ(cursor.sceneIndex, 4);
}

// Each structure pointed past the end of an otherwise valid playlist whose ExtensionData
// length sum still holds. The file's size is then unchanged or the length follows the cut.
struct BoundsCase {
    const char* name;
    std::function<void(PlaylistDesc&, const test::Layout&)> change;
    std::optional<MessageKey> expected;
};

void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.name;
}

class BoundsRefusal : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsRefusal, RefusesStructurePastEndOfFile) {
    PlaylistDesc desc = typicalPlaylist();
    const test::Layout layout = test::buildPlaylist(desc).at;
    GetParam().change(desc, layout);
    EXPECT_EQ(check(test::buildPlaylist(desc).bytes), GetParam().expected);
}

constexpr std::uint32_t kFar = 0xFFFFFFF0u;

INSTANTIATE_TEST_SUITE_P(
    Bounds, BoundsRefusal,
    ::testing::Values(
        // A file cut inside its header: bytes 16..19 are missing.
        BoundsCase{"HeaderExtensionDataAddress",
                   [](PlaylistDesc& s, const test::Layout&) {
                       s.truncateTo = 18;
                       s.extLength = 10;
                   },
                   MsgNotPlaylistExt},
        // The length sum holds (E + 4 + length wraps to the size) but E is far outside.
        BoundsCase{"ExtensionDataFarOutside",
                   [](PlaylistDesc& s, const test::Layout& at) {
                       const std::uint32_t size = at.end;
                       s.extensionDataStart = kFar;
                       s.extLength = size - kFar - 4;
                   },
                   MsgNotPlaylistExt},
        // An ExtensionData of 8 bytes at the very end: its entry count and IDs are missing.
        BoundsCase{
            "ExtensionDataHeadCutShort",
            [](PlaylistDesc& s, const test::Layout& at) { s.extensionDataStart = at.end - 8; },
            MsgNotPlaylistExt},
        BoundsCase{"PlayItemCountOutside",
                   [](PlaylistDesc& s, const test::Layout& at) { s.playListStart = at.end - 7; },
                   MsgNotPlaylist},
        // Positions wrap modulo 2^32: 0xFFFFFFFC + 6 is byte 2, inside the file, where the
        // magic's "LS" reads as a count of 19539 PlayItems.
        BoundsCase{"PlayItemCountAddressWrapsIntoTheFile",
                   [](PlaylistDesc& s, const test::Layout&) { s.playListStart = 0xFFFFFFFCu; },
                   MsgCountMismatch},
        BoundsCase{"PlexHeadOutside",
                   [](PlaylistDesc& s, const test::Layout&) { s.extDataBlockStart = kFar; },
                   MsgBadExtStructure},
        BoundsCase{"PlexHeadCutShort",
                   [](PlaylistDesc& s, const test::Layout& at) {
                       s.extDataBlockStart = at.end - (test::kPlexHeadSize - 1) - at.extensionData;
                   },
                   MsgBadExtStructure},
        // The size test holds for 992 records, but only three are in the file.
        BoundsCase{"SceneRecordsOutside",
                   [](PlaylistDesc& s, const test::Layout&) {
                       s.sceneCount = 992;
                       s.sceneBlockSize = 65474;
                   },
                   MsgBadSceneSize},
        // A PlayList block at the last 8 bytes: its count (2) is inside, its records are not.
        BoundsCase{"FirstPlayItemOutside",
                   [](PlaylistDesc& s, const test::Layout& at) {
                       s.trailing = {0, 0, 0, 0, 0, 0, 0, 2};
                       s.playListStart = at.scenesEnd;
                   },
                   MsgNotPlaylist},
        BoundsCase{"LaterPlayItemOutside",
                   [](PlaylistDesc& s, const test::Layout&) { s.items[0].lengthField = 0xFFFF; },
                   MsgNotPlaylist},
        // The last record's own length may point anywhere: nothing is read there.
        BoundsCase{"LastPlayItemLengthPastEndIsFine",
                   [](PlaylistDesc& s, const test::Layout&) { s.items[1].lengthField = 0xFFFF; },
                   kPasses}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return info.param.name; });

class ClipNames : public ::testing::TestWithParam<test::ClipNameCase> {};

TEST_P(ClipNames, RefusesNamesThatMakeNoPortableFileName) {
    const test::ClipNameCase& c = GetParam();
    PlaylistDesc desc = typicalPlaylist();
    desc.items[c.playItem].clip = c.clip;
    const CheckedPlaylist checked = checkPlaylist(viewOf(test::buildPlaylist(desc).bytes));
    EXPECT_EQ(checked.failure, c.accepted ? kPasses : MsgNotPlaylist);
    // The clip names are the last check: the count is known either way.
    EXPECT_EQ(checked.playItemCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Reader, ClipNames, ::testing::ValuesIn(test::clipNameCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace datesrt
