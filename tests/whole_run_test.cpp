// Whole runs of the built program: each test lays out a playlist with the playlist writer, runs
// datesrt on it in a fresh scratch directory (its current directory) and compares, byte for
// byte, what reached standard output, the exit status, every file it wrote and the list of
// files present afterwards, so that nothing extra may be created (whole_run.hpp).
#include "clip_name_cases.hpp"
#include "playlist_writer.hpp"
#include "run_program.hpp"
#include "whole_run.hpp"
#include "worked_example.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace datesrt::test {
namespace {

constexpr const char* kDateA = "2008/09/10 14:24:20";
constexpr const char* kDateB = "2008/09/10 15:00:00";
const SceneDesc kSceneA = datedScene(2008, 9, 10, 14, 24, 20);
const SceneDesc kSceneB = datedScene(2008, 9, 10, 15, 0, 0);

// The typical run: two clips of 3.5 s and 2 s recorded at 14:24:20 and 15:00:00.
PlaylistDesc typicalPlaylist() {
    PlaylistDesc desc;
    desc.items = {playItem("00000", 3500), playItem("00001", 2000)};
    desc.scenes = {kSceneA, kSceneB};
    return desc;
}

const std::string kTypicalPlaylistSrt = srt({
    {1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 14:24:20"},
    {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"},
    {3, "00:00:02,000 --> 00:00:03,000", "2008/09/10 14:24:22"},
    {4, "00:00:03,000 --> 00:00:03,500", "2008/09/10 14:24:23"},
    {5, "00:00:03,500 --> 00:00:04,500", "2008/09/10 15:00:00"},
    {6, "00:00:04,500 --> 00:00:05,500", "2008/09/10 15:00:01"},
});
const std::string kTypicalFirstItemSrt = srt({
    {1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 14:24:20"},
    {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"},
    {3, "00:00:02,000 --> 00:00:03,000", "2008/09/10 14:24:22"},
    {4, "00:00:03,000 --> 00:00:03,500", "2008/09/10 14:24:23"},
});
const std::string kTypicalSecondItemSrt = srt({
    {1, "00:00:00,000 --> 00:00:01,000", "2008/09/10 15:00:00"},
    {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 15:00:01"},
});

Bytes build(const PlaylistDesc& desc) {
    return buildPlaylist(desc).bytes;
}

// ---------------------------------------------------------------------------------------------
// Successful runs.

TEST_F(WholeRun, WritesTypicalRunOfTwoPlayItems) {
    write("00001.mpls", build(typicalPlaylist()));

    const RunResult result = run({"00001.mpls"});

    EXPECT_EQ(result.out, crlf(echo("00001.mpls") + countLine(2) + itemLines("00000", kDateA) +
                               itemLines("00001", kDateB)));
    EXPECT_EQ(result.status, 0);
    expectFiles({{"playlist.srt", kTypicalPlaylistSrt},
                 {"00000.srt", kTypicalFirstItemSrt},
                 {"00001.srt", kTypicalSecondItemSrt}},
                {"00001.mpls"});
}

TEST(Sample, CommittedSampleIsTheWorkedExampleAsTheWriterLaysItOut) {
    const Bytes expected = build(workedExamplePlaylist());
    EXPECT_EQ(readFile(kSample), std::string(expected.begin(), expected.end()))
        << "regenerate it with: cmake --build BUILD --target sample";
}

// The worked example, three PlayItems with undated scenes between and after the dated ones,
// against the reference outputs kept in tests/reference/worked_example.
TEST_F(WholeRun, WritesWorkedExampleAsItsReferenceFiles) {
    fs::copy_file(kSample, dir_ / "00001.mpls");

    const RunResult result = run({"00001.mpls"});

    EXPECT_EQ(result.out, readFile(kReference / "console.txt"));
    EXPECT_EQ(result.status, 0);
    std::map<std::string, std::string> outputs;
    for (const char* name : {"playlist.srt", "00001.srt", "00002.srt", "00003.srt"}) {
        outputs[name] = readFile(kReference / name);
    }
    expectFiles(outputs, {"00001.mpls"});
}

TEST_F(WholeRun, IgnoresArgumentsAfterTheFirst) {
    write("input.mpls", build(typicalPlaylist()));

    const RunResult result = run({"input.mpls", "other.mpls", "-v"});

    EXPECT_EQ(result.out, crlf(echo("input.mpls") + countLine(2) + itemLines("00000", kDateA) +
                               itemLines("00001", kDateB)));
    EXPECT_EQ(result.status, 0);
    expectFiles({{"playlist.srt", kTypicalPlaylistSrt},
                 {"00000.srt", kTypicalFirstItemSrt},
                 {"00001.srt", kTypicalSecondItemSrt}},
                {"input.mpls"});
}

TEST_F(WholeRun, OverwritesExistingSubtitleFilesOfTheSameNames) {
    write("input.mpls", build(typicalPlaylist()));
    write("playlist.srt", std::string(5000, 'x'));
    write("00000.srt", std::string(5000, 'y'));

    const RunResult result = run({"input.mpls"});

    EXPECT_EQ(result.status, 0);
    expectFiles({{"playlist.srt", kTypicalPlaylistSrt},
                 {"00000.srt", kTypicalFirstItemSrt},
                 {"00001.srt", kTypicalSecondItemSrt}},
                {"input.mpls"});
}

struct SuccessCase {
    const char* name;
    std::function<Bytes()> input;
    // Clip name and recording time of each PlayItem, as the console names them.
    std::vector<std::pair<std::string, std::string>> items;
    std::map<std::string, std::string> outputs;
};

class SuccessfulRun : public WholeRun, public ::testing::WithParamInterface<SuccessCase> {};

TEST_P(SuccessfulRun, WritesEveryCueOfEveryPlayItem) {
    const SuccessCase& c = GetParam();
    const Bytes input = c.input();
    write("input.mpls", input);

    const RunResult result = run({"input.mpls"});

    std::string console = echo("input.mpls") + countLine(static_cast<unsigned>(c.items.size()));
    for (const auto& [clip, date] : c.items) {
        console += itemLines(clip, date);
    }
    EXPECT_EQ(result.out, crlf(console));
    EXPECT_EQ(result.status, 0);
    expectFiles(c.outputs, {"input.mpls"});
    EXPECT_EQ(read("input.mpls"), std::string(input.begin(), input.end()));
}

// One PlayItem record of 20 bytes after its length field, laid out by hand.
Bytes rawPlayItem(const std::string& clip, std::uint32_t inTime, std::uint32_t outTime) {
    Bytes record;
    put16(record, 0, 20);
    for (std::size_t i = 0; i < 5; ++i) {
        put8(record, 2 + i, static_cast<std::uint8_t>(clip[i]));
    }
    put32(record, 7, 0x4D325453); // "M2TS"
    put16(record, 11, 0x0001);
    put8(record, 13, 0);
    put32(record, 14, inTime);
    put32(record, 18, outTime);
    return record;
}

std::vector<SuccessCase> successCases() {
    const std::string empty;
    return {
        {"ZeroPlayItems", [] { return build(PlaylistDesc{}); }, {}, {{"playlist.srt", empty}}},
        {"ZeroPlayItemsAndOnlyUndatedScenes",
         [] {
             PlaylistDesc desc;
             desc.scenes = {undatedScene(), undatedScene(), undatedScene()};
             return build(desc);
         },
         {},
         {{"playlist.srt", empty}}},
        {"LargestSceneTableWithItsOnlyDatedSceneLast",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 1000)};
             desc.scenes.assign(991, undatedScene());
             desc.scenes.push_back(kSceneA);
             return build(desc);
         },
         {{"00001", kDateA}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA}})},
          {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA}})}}},
        // A PlayItem of 0 ms writes no cue and an empty file, but still takes its scene.
        {"ZeroDurationTakesItsSceneAndWritesNoCue",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 0), playItem("00002", 1000)};
             desc.scenes = {kSceneA, kSceneB};
             return build(desc);
         },
         {{"00001", kDateA}, {"00002", kDateB}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB}})},
          {"00001.srt", empty},
          {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB}})}}},
        {"Duration999GivesOnlyTheRemainderCue",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 999)};
             desc.scenes = {kSceneA};
             return build(desc);
         },
         {{"00001", kDateA}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:00,999", kDateA}})},
          {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:00,999", kDateA}})}}},
        {"Duration1000GivesOneWholeSecondAndNoRemainder",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 1000), playItem("00002", 500)};
             desc.scenes = {kSceneA, kSceneB};
             return build(desc);
         },
         {{"00001", kDateA}, {"00002", kDateB}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                {2, "00:00:01,000 --> 00:00:01,500", kDateB}})},
          {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA}})},
          {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:00,500", kDateB}})}}},
        // The playlist timeline keeps the remainder's milliseconds; the item timeline does not.
        {"RemainderShiftsLaterPlaylistCues",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 700), playItem("00002", 2000)};
             desc.scenes = {kSceneA, kSceneB};
             return build(desc);
         },
         {{"00001", kDateA}, {"00002", kDateB}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:00,700", kDateA},
                                {2, "00:00:00,700 --> 00:00:01,700", kDateB},
                                {3, "00:00:01,700 --> 00:00:02,700", "2008/09/10 15:00:01"}})},
          {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:00,700", kDateA}})},
          {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB},
                             {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 15:00:01"}})}}},
        // A repeated clip name opens its file again: the later PlayItem's cues replace the
        // earlier ones there, while "playlist.srt" keeps both.
        {"RepeatedClipNameKeepsTheLaterPlayItemsFile",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 1000), playItem("00001", 1500)};
             desc.scenes = {kSceneA, kSceneB};
             return build(desc);
         },
         {{"00001", kDateA}, {"00001", kDateB}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                {2, "00:00:01,000 --> 00:00:02,000", kDateB},
                                {3, "00:00:02,000 --> 00:00:02,500", "2008/09/10 15:00:01"}})},
          {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB},
                             {2, "00:00:01,000 --> 00:00:01,500", "2008/09/10 15:00:01"}})}}},
        {"DurationIsOutTimeMinusInTime",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 2000, 900000)};
             desc.scenes = {kSceneA};
             return build(desc);
         },
         {{"00001", kDateA}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"}})},
          {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                             {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"}})}}},
        // OUT below IN: the 45 kHz clock passed 2^32 inside the clip, and the difference wraps.
        {"DurationWrapsModulo2To32",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 2000, 4294922296u)}; // OUT = 45000
             desc.scenes = {kSceneA};
             return build(desc);
         },
         {{"00001", kDateA}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"}})},
          {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                             {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"}})}}},
        // The walk goes from record to record by each one's length field.
        {"WalkFollowsEachRecordsLength",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 1000), playItem("00002", 1000)};
             desc.items[0].length = 60;
             desc.items[1].length = 20;
             desc.scenes = {kSceneA, kSceneB};
             return build(desc);
         },
         {{"00001", kDateA}, {"00002", kDateB}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                {2, "00:00:01,000 --> 00:00:02,000", kDateB}})},
          {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA}})},
          {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB}})}}},
        // Nothing is read where the last record's length field points, so it may point anywhere.
        {"LastRecordsLengthMayPointPastTheEnd",
         [] {
             PlaylistDesc desc = typicalPlaylist();
             desc.items[1].lengthField = 0xFFFF;
             return build(desc);
         },
         {{"00000", kDateA}, {"00001", kDateB}},
         {{"playlist.srt", kTypicalPlaylistSrt},
          {"00000.srt", kTypicalFirstItemSrt},
          {"00001.srt", kTypicalSecondItemSrt}}},
        // The first record's length leads past a decoy record to a second record whose 22 bytes
        // are the last bytes of the file.
        {"LastRecordMayEndExactlyAtTheEndOfTheFile",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 1000), playItem("99999", 3000)};
             desc.scenes = {kSceneA, kSceneB};
             desc.trailing = rawPlayItem("00002", 0, 90000);
             BuiltPlaylist built = buildPlaylist(desc);
             put16(built.bytes, built.at.playItems[0],
                   static_cast<std::uint16_t>(built.at.scenesEnd - built.at.playItems[0] - 2));
             return built.bytes;
         },
         {{"00001", kDateA}, {"00002", kDateB}},
         {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                {2, "00:00:01,000 --> 00:00:02,000", kDateB},
                                {3, "00:00:02,000 --> 00:00:03,000", "2008/09/10 15:00:01"}})},
          {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA}})},
          {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB},
                             {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 15:00:01"}})}}},
        // Only the data block start address locates the PLEX block, not the entry's own address.
        {"EntryStartAddressIsNotConsulted",
         [] {
             PlaylistDesc desc = typicalPlaylist();
             desc.extEntryStart = 0x00ABCDEF;
             desc.extEntryLength = 7;
             return build(desc);
         },
         {{"00000", kDateA}, {"00001", kDateB}},
         {{"playlist.srt", kTypicalPlaylistSrt},
          {"00000.srt", kTypicalFirstItemSrt},
          {"00001.srt", kTypicalSecondItemSrt}}},
    };
}

// Rows show as their names in test listings and failure reports.
void PrintTo(const SuccessCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Playlists, SuccessfulRun, ::testing::ValuesIn(successCases()),
                         caseName<SuccessCase>);

// ---------------------------------------------------------------------------------------------
// Refused playlists: the message in its place, status 255 (-1), nothing written, input intact.

struct RefusalCase {
    const char* name;
    std::function<Bytes()> input;
    std::string console; // what follows the echo of the file name
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedPlaylist : public WholeRun, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedPlaylist, PrintsItsMessageAndWritesNothing) {
    const RefusalCase& c = GetParam();
    const Bytes input = c.input();
    write("input.mpls", input);

    const RunResult result = run({"input.mpls"});

    EXPECT_EQ(result.out, crlf(echo("input.mpls") + c.console));
    EXPECT_EQ(result.status, 255);
    expectFiles({}, {"input.mpls"});
    EXPECT_EQ(read("input.mpls"), std::string(input.begin(), input.end()));
}

// The typical playlist with one change.
std::function<Bytes()> typicalWith(std::function<void(PlaylistDesc&)> change) {
    return [change] {
        PlaylistDesc desc = typicalPlaylist();
        change(desc);
        return build(desc);
    };
}

std::function<Bytes()> typicalBytesWith(std::function<void(BuiltPlaylist&)> change) {
    return [change] {
        BuiltPlaylist built = buildPlaylist(typicalPlaylist());
        change(built);
        return built.bytes;
    };
}

// One PlayItem of 1 s and one dated scene.
PlaylistDesc oneItemDesc() {
    PlaylistDesc desc;
    desc.items = {playItem("00001", 1000)};
    desc.scenes = {kSceneA};
    return desc;
}

// Each check of the order, failing alone, and pairs of failures where the earlier check decides.
std::vector<RefusalCase> orderCases() {
    const std::string count2 = countLine(2);
    return {
        {"EmptyFile", [] { return Bytes{}; }, kMsgNotPlaylist},
        {"SevenByteFile", [] { return Bytes{'M', 'P', 'L', 'S', '0', '1', '0'}; }, kMsgNotPlaylist},
        {"OtherVersion", typicalWith([](PlaylistDesc& s) { s.magic = "MPLS0200"; }),
         kMsgNotPlaylist},
        {"LowerCaseMagic", typicalWith([](PlaylistDesc& s) { s.magic = "mpls0100"; }),
         kMsgNotPlaylist},
        {"ZeroByteInMagic", typicalWith([](PlaylistDesc& s) {
             s.magic = std::string("MPLS\0"
                                   "100",
                                   8);
         }),
         kMsgNotPlaylist},
        {"MagicCheckedBeforeExtensionData", typicalWith([](PlaylistDesc& s) {
             s.magic = "MPLS0200";
             s.extEntryCount = 2;
         }),
         kMsgNotPlaylist},
        {"ByteAfterExtensionData", typicalBytesWith([](BuiltPlaylist& b) { b.bytes.push_back(0); }),
         kMsgNotPlaylistExt},
        {"ByteMissingFromExtensionData",
         typicalBytesWith([](BuiltPlaylist& b) { b.bytes.pop_back(); }), kMsgNotPlaylistExt},
        // Address 0 gets no special meaning: the header is then read as ExtensionData.
        {"ExtensionDataAtAddressZero",
         typicalWith([](PlaylistDesc& s) { s.extensionDataStart = 0; }), kMsgNotPlaylistExt},
        {"TwoExtensionDataEntries", typicalWith([](PlaylistDesc& s) { s.extEntryCount = 2; }),
         kMsgNotPlaylistExt},
        {"SwappedId1", typicalWith([](PlaylistDesc& s) { s.id1 = 0x0010; }), kMsgNotPlaylistExt},
        {"SwappedId2", typicalWith([](PlaylistDesc& s) { s.id2 = 0x0001; }), kMsgNotPlaylistExt},
        {"ExtensionDataCheckedBeforeCountAndPlex", typicalWith([](PlaylistDesc& s) {
             s.id2 = 0x0001;
             s.plexTag = "plex";
         }),
         kMsgNotPlaylistExt},
        {"LowerCasePlexTag", typicalWith([](PlaylistDesc& s) { s.plexTag = "plex"; }),
         count2 + kMsgBadExtStructure},
        {"SwappedPlexHeaderWord",
         typicalWith([](PlaylistDesc& s) { s.plexHeaderWord = 0x01440000; }),
         count2 + kMsgBadExtStructure},
        {"PlexHeaderCheckedBeforeSceneSize", typicalWith([](PlaylistDesc& s) {
             s.plexTag = "PLEx";
             s.sceneBlockSize = 0;
         }),
         count2 + kMsgBadExtStructure},
        {"SceneBlockSizeOneShort",
         [] {
             PlaylistDesc desc = oneItemDesc();
             desc.sceneBlockSize = 67;
             return build(desc);
         },
         countLine(1) + kMsgBadSceneSize},
        {"SceneBlockSizeOneLong",
         [] {
             PlaylistDesc desc = oneItemDesc();
             desc.sceneBlockSize = 69;
             return build(desc);
         },
         countLine(1) + kMsgBadSceneSize},
        // 66 * 993 + 2 = 65540 does not fit 16 bits; cut to 16 bits it would read 4.
        {"SceneCountOf993", typicalWith([](PlaylistDesc& s) {
             s.sceneCount = 993;
             s.sceneBlockSize = 4;
         }),
         count2 + kMsgBadSceneSize},
        {"SceneSizeCheckedBeforeDatedCount", typicalWith([](PlaylistDesc& s) {
             s.sceneBlockSize = 0;
             s.scenes.push_back(kSceneA);
         }),
         count2 + kMsgBadSceneSize},
        {"ThreeDatedScenesForTwoPlayItems",
         typicalWith([](PlaylistDesc& s) { s.scenes.push_back(kSceneA); }),
         count2 + kMsgCountMismatch},
        {"UndatedSceneIsNotCounted", typicalWith([](PlaylistDesc& s) {
             s.scenes = {kSceneA, undatedScene()};
         }),
         count2 + kMsgCountMismatch},
        {"CountPrintedUnsigned", typicalWith([](PlaylistDesc& s) { s.playItemCount = 0xFFFF; }),
         countLine(65535) + kMsgCountMismatch},
    };
}

INSTANTIATE_TEST_SUITE_P(ChecksInOrder, RefusedPlaylist, ::testing::ValuesIn(orderCases()),
                         caseName<RefusalCase>);

// A playlist whose structures point past the end of the file is refused before any output
// file is created, with the message of the structure whose bytes are missing. The files are
// cut inside a block with the ExtensionData length adjusted, so the length sum still holds.
std::vector<RefusalCase> boundsCases() {
    const std::string count0 = countLine(0);
    const std::string count1 = countLine(1);
    const std::string count2 = countLine(2);
    // The typical playlist cut `offset` bytes after the start of a structure.
    const auto cutTypical = [](std::uint32_t Layout::*structure, std::uint32_t offset) {
        return [structure, offset] {
            PlaylistDesc desc = typicalPlaylist();
            desc.truncateTo = buildPlaylist(desc).at.*structure + offset;
            return build(desc);
        };
    };
    const auto cutEmpty = [](std::uint32_t offset) {
        return [offset] {
            PlaylistDesc desc;
            desc.truncateTo = buildPlaylist(desc).at.plex + offset;
            return build(desc);
        };
    };
    const auto cutOneItem = [](std::uint32_t offset) {
        return [offset] {
            PlaylistDesc desc = oneItemDesc();
            desc.truncateTo = buildPlaylist(desc).at.firstScene + offset;
            return build(desc);
        };
    };
    return {
        // 1. The ExtensionData address in the header, and the ExtensionData bytes tested.
        {"HeaderCutBeforeExtensionDataAddress",
         typicalWith([](PlaylistDesc& s) { s.truncateTo = 16; }), kMsgNotPlaylistExt},
        {"HeaderCutInsideExtensionDataAddress",
         typicalWith([](PlaylistDesc& s) { s.truncateTo = 19; }), kMsgNotPlaylistExt},
        {"ExtensionDataStartsAtEndOfFile",
         typicalBytesWith([](BuiltPlaylist& b) { put32(b.bytes, 16, b.at.end); }),
         kMsgNotPlaylistExt},
        {"ExtensionDataStartsFarPastEnd",
         typicalWith([](PlaylistDesc& s) { s.extensionDataStart = 0xFFFFFFF0; }),
         kMsgNotPlaylistExt},
        {"ExtensionDataCutAfterItsLength", cutTypical(&Layout::extensionData, 4),
         kMsgNotPlaylistExt},
        {"ExtensionDataCutBeforeEntryCount", cutTypical(&Layout::extensionData, 11),
         kMsgNotPlaylistExt},
        {"ExtensionDataCutBeforeIds", cutTypical(&Layout::extensionData, 12), kMsgNotPlaylistExt},
        {"ExtensionDataCutInsideId2", cutTypical(&Layout::extensionData, 15), kMsgNotPlaylistExt},
        // 2. The PlayItem count, at PlayList + 6 and + 7 modulo 2^32.
        {"PlayItemCountPastEnd",
         typicalBytesWith([](BuiltPlaylist& b) { put32(b.bytes, 8, b.at.end - 7); }),
         kMsgNotPlaylist},
        {"PlayItemCountStraddlesTheWrap",
         typicalWith([](PlaylistDesc& s) { s.playListStart = 0xFFFFFFF9; }), kMsgNotPlaylist},
        // + 6 wraps to position 0, inside the file: the count is read from "MP" (0x4D50).
        {"PlayItemCountPositionWrapsToStartOfFile",
         typicalWith([](PlaylistDesc& s) { s.playListStart = 0xFFFFFFFA; }),
         countLine(0x4D50) + kMsgCountMismatch},
        // 3. The PLEX head, all its 330 bytes.
        {"PlexHeadCutAfterHeaderWord", cutEmpty(12), count0 + kMsgBadExtStructure},
        {"PlexHeadOneByteShort", cutEmpty(kPlexHeadSize - 1), count0 + kMsgBadExtStructure},
        {"PlexBlockStartsAtEndOfFile", typicalBytesWith([](BuiltPlaylist& b) {
             put32(b.bytes, b.at.extensionData + 4, b.at.end - b.at.extensionData);
         }),
         count2 + kMsgBadExtStructure},
        // 4. The scene records that the count declares.
        {"SceneRecordOneByteShort", cutOneItem(kSceneRecordSize - 1), count1 + kMsgBadSceneSize},
        {"SceneCountBeyondTheRecords",
         [] {
             PlaylistDesc desc = oneItemDesc();
             desc.sceneCount = 2;
             desc.sceneBlockSize = static_cast<std::uint16_t>(2 * kSceneRecordSize + 2);
             return build(desc);
         },
         count1 + kMsgBadSceneSize},
        // 5. Bytes 0..21 of every PlayItem record.
        {"SecondPlayItemPastEnd",
         typicalWith([](PlaylistDesc& s) { s.items[0].lengthField = 0xFFFF; }),
         count2 + kMsgNotPlaylist},
        {"SecondPlayItemCutByOneByte", typicalBytesWith([](BuiltPlaylist& b) {
             const std::uint32_t second = b.at.end - (kPlayItemFieldsSize - 1);
             put16(b.bytes, b.at.playItems[0],
                   static_cast<std::uint16_t>(second - b.at.playItems[0] - 2));
         }),
         count2 + kMsgNotPlaylist},
        // The PlayList moved to the last 8 bytes: its count (the file's last two bytes, 00 02)
        // is inside, its first record is not.
        {"FirstPlayItemPastEnd",
         [] {
             PlaylistDesc desc = typicalPlaylist();
             desc.trailing = {0, 0, 0, 0, 0, 0, 0x00, 0x02};
             BuiltPlaylist built = buildPlaylist(desc);
             put32(built.bytes, 8, built.at.scenesEnd);
             return built.bytes;
         },
         count2 + kMsgNotPlaylist},
    };
}

INSTANTIATE_TEST_SUITE_P(Bounds, RefusedPlaylist, ::testing::ValuesIn(boundsCases()),
                         caseName<RefusalCase>);

// A refused clip name stops the run after the count line with no file at all written, not even
// for the PlayItems before it; an accepted one names its subtitle file byte for byte.
class ClipNameRun : public WholeRun, public ::testing::WithParamInterface<test::ClipNameCase> {};

TEST_P(ClipNameRun, RefusesNamesThatMakeNoPortableFileName) {
    const test::ClipNameCase& c = GetParam();
    PlaylistDesc desc = typicalPlaylist();
    desc.items[c.playItem].clip = c.clip;
    write("input.mpls", build(desc));

    const RunResult result = run({"input.mpls"});

    if (!c.accepted) {
        EXPECT_EQ(result.out, crlf(echo("input.mpls") + countLine(2) + kMsgNotPlaylist));
        EXPECT_EQ(result.status, 255);
        expectFiles({}, {"input.mpls"});
        return;
    }
    const std::string first = desc.items[0].clip;
    const std::string second = desc.items[1].clip;
    EXPECT_EQ(result.out, crlf(echo("input.mpls") + countLine(2) + itemLines(first, kDateA) +
                               itemLines(second, kDateB)));
    EXPECT_EQ(result.status, 0);
    expectFiles({{"playlist.srt", kTypicalPlaylistSrt},
                 {first + ".srt", kTypicalFirstItemSrt},
                 {second + ".srt", kTypicalSecondItemSrt}},
                {"input.mpls"});
}

INSTANTIATE_TEST_SUITE_P(WholeRun, ClipNameRun, ::testing::ValuesIn(test::clipNameCases()),
                         caseName<test::ClipNameCase>);

// ---------------------------------------------------------------------------------------------
// The argument and the file system.

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const fs::path&)> prepare; // makes what the scratch directory holds
    std::string console;
    std::vector<std::string> present; // names in the directory afterwards
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedArgument : public WholeRun, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(RefusedArgument, PrintsItsMessageAndCreatesNothing) {
    const ArgumentCase& c = GetParam();
    if (c.prepare) {
        c.prepare(dir_);
    }

    const RunResult result = run(c.args);

    EXPECT_EQ(result.out, crlf(c.console));
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(names(), c.present);
}

// A file of the given size that holds no data blocks.
std::function<void(const fs::path&)> sparseFile(std::string name, std::uintmax_t size) {
    return [name, size](const fs::path& dir) {
        std::ofstream(dir / name, std::ios::binary).put('M');
        fs::resize_file(dir / name, size);
    };
}

std::vector<ArgumentCase> argumentCases() {
    const std::string sjisName = "\x83\x76\x83\x8c\x83\x43.mpls"; // "プレイ.mpls"
    return {
        {"NoArgument", {}, nullptr, kMsgNoFileName, {}},
        {"EmptyArgument", {""}, nullptr, echo("") + kMsgOpenFailed, {}},
        {"MissingFile", {"missing.mpls"}, nullptr, echo("missing.mpls") + kMsgOpenFailed, {}},
        // The name is echoed byte for byte; its line feed too reaches the console as CR LF.
        {"MissingFileWithLineFeedInName",
         {"two\nlines.mpls"},
         nullptr,
         echo("two\nlines.mpls") + kMsgOpenFailed,
         {}},
        {"MissingFileWithShiftJisName", {sjisName}, nullptr, echo(sjisName) + kMsgOpenFailed, {}},
        // A C runtime that expanded wildcards in the arguments (some Windows ones do) would open
        // a.mpls instead.
        {"WildcardIsNotExpanded",
         {"*.mpls"},
         [](const fs::path& dir) { fs::copy_file(kSample, dir / "a.mpls"); },
         echo("*.mpls") + kMsgOpenFailed,
         {"a.mpls"}},
        {"Directory",
         {"folder.mpls"},
         [](const fs::path& dir) { fs::create_directory(dir / "folder.mpls"); },
         echo("folder.mpls") + kMsgOpenFailed,
         {"folder.mpls"}},
        // Files of 2 GiB or more are refused without reading them; a size kept in 32 bits
        // would take the second one for an 8-byte file.
        {"FileOf2GiB",
         {"huge.mpls"},
         sparseFile("huge.mpls", std::uintmax_t{1} << 31),
         echo("huge.mpls") + kMsgNoMemory,
         {"huge.mpls"}},
        {"FileOf4GiBAnd8Bytes",
         {"huge.mpls"},
         sparseFile("huge.mpls", (std::uintmax_t{1} << 32) + 8),
         echo("huge.mpls") + kMsgNoMemory,
         {"huge.mpls"}},
    };
}

INSTANTIATE_TEST_SUITE_P(Arguments, RefusedArgument, ::testing::ValuesIn(argumentCases()),
                         caseName<ArgumentCase>);

TEST_F(WholeRun, LeavesExistingSubtitleFilesUntouchedWhenACheckFails) {
    PlaylistDesc desc = typicalPlaylist();
    desc.scenes.push_back(kSceneA); // three dated scenes for two PlayItems
    write("input.mpls", build(desc));
    write("playlist.srt", std::string("old playlist\r\n"));
    write("00000.srt", std::string("old item\r\n"));

    const RunResult result = run({"input.mpls"});

    EXPECT_EQ(result.out, crlf(echo("input.mpls") + countLine(2) + kMsgCountMismatch));
    EXPECT_EQ(result.status, 255);
    expectFiles({{"playlist.srt", "old playlist\r\n"}, {"00000.srt", "old item\r\n"}},
                {"input.mpls"});
}

TEST_F(WholeRun, RefusesWhenPlaylistSrtCannotBeCreated) {
    write("input.mpls", build(typicalPlaylist()));
    fs::create_directory(dir_ / "playlist.srt");
    write("00000.srt", std::string("old item\r\n"));

    const RunResult result = run({"input.mpls"});

    EXPECT_EQ(result.out, crlf(echo("input.mpls") + countLine(2) + kMsgPlaylistSrtFailed));
    EXPECT_EQ(result.status, 255);
    expectFiles({{"00000.srt", "old item\r\n"}}, {"input.mpls", "playlist.srt"});
    EXPECT_TRUE(fs::is_empty(dir_ / "playlist.srt"));
}

// The worked example's first PlayItem takes cues 1 to 4 of "playlist.srt"; its file holds the
// same four cues.
std::string workedFirstItemSrt() {
    return readFile(kReference / "00001.srt");
}

TEST_F(WholeRun, StopsAtItemFileThatCannotBeCreated) {
    write("input.mpls", build(workedExamplePlaylist()));
    fs::create_directory(dir_ / "00002.srt");

    const RunResult result = run({"input.mpls"});

    EXPECT_EQ(result.out, crlf(echo("input.mpls") + countLine(3) + itemLines("00001", kDateA) +
                               itemNames("00002") + kMsgItemSrtFailed));
    EXPECT_EQ(result.status, 255);
    // The earlier PlayItem is complete in both files; the later one is never visited.
    expectFiles({{"playlist.srt", workedFirstItemSrt()}, {"00001.srt", workedFirstItemSrt()}},
                {"input.mpls", "00002.srt"});
    EXPECT_TRUE(fs::is_empty(dir_ / "00002.srt"));
}

// A subtitle file on a full disk: /dev/full accepts the open and fails every write. The
// failure is found at the latest when the file is closed, and the run stops there, so what
// reached the other file may end anywhere after the cues written before the failing file
// was opened.
TEST_F(WholeRun, StopsWhenAnItemFileCannotBeWritten) {
    write("input.mpls", build(workedExamplePlaylist()));
    fs::create_symlink("/dev/full", dir_ / "00002.srt");

    const RunResult result = run({"input.mpls"});

    EXPECT_EQ(result.out, crlf(echo("input.mpls") + countLine(3) + itemLines("00001", kDateA) +
                               itemLines("00002", kDateB) + fill(kMsgWriteFailed, "00002.srt")));
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"00001.srt", "00002.srt", "input.mpls", "playlist.srt"}));
    EXPECT_EQ(read("00001.srt"), workedFirstItemSrt());
    EXPECT_TRUE(fs::is_symlink(dir_ / "00002.srt"));
    // "playlist.srt" holds the first PlayItem's cues and at most the second one's after them.
    const std::string playlist = read("playlist.srt");
    EXPECT_GE(playlist.size(), workedFirstItemSrt().size());
    EXPECT_EQ(kTypicalPlaylistSrt.substr(0, playlist.size()), playlist)
        << "not a prefix of the first two PlayItems' cues";
}

TEST_F(WholeRun, StopsWhenPlaylistSrtCannotBeWritten) {
    PlaylistDesc desc;
    desc.items = {playItem("00001", 2000)};
    desc.scenes = {kSceneA};
    write("input.mpls", build(desc));
    fs::create_symlink("/dev/full", dir_ / "playlist.srt");

    const RunResult result = run({"input.mpls"});

    EXPECT_EQ(result.out, crlf(echo("input.mpls") + countLine(1) + itemLines("00001", kDateA) +
                               fill(kMsgWriteFailed, "playlist.srt")));
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(names(), (std::vector<std::string>{"00001.srt", "input.mpls", "playlist.srt"}));
    const std::string item = read("00001.srt");
    const std::string full = srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                  {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"}});
    EXPECT_EQ(full.substr(0, item.size()), item) << "not a prefix of the PlayItem's cues";
}

} // namespace
} // namespace datesrt::test
