// The test playlist writer itself: the camcorder shape it lays out by default, and the layout it
// reports, which the other tests use in place of arithmetic of their own.
#include "playlist_writer.hpp"
#include "real_shape_playlists.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace datesrt::test {
namespace {

std::uint32_t be16(const Bytes& b, std::uint32_t pos) {
    return std::uint32_t{b.at(pos)} << 8 | b.at(pos + 1);
}

std::uint32_t be32(const Bytes& b, std::uint32_t pos) {
    return be16(b, pos) << 16 | be16(b, pos + 2);
}

std::string text(const Bytes& b, std::uint32_t pos, std::size_t length) {
    return std::string(b.begin() + pos, b.begin() + static_cast<long>(pos + length));
}

// Three PlayItems with a scene record each and a 48-byte private-data block: 962 bytes, the
// size of one maker's files with three recordings.
PlaylistDesc threeRecordings() {
    PlaylistDesc desc;
    desc.items = {playItem("00000", 4000, 900), playItem("00001", 2500, 90000),
                  playItem("00002", 1000, 1800000)};
    desc.scenes = {datedScene(2009, 5, 1, 10, 0, 0), datedScene(2009, 5, 1, 11, 0, 0),
                   datedScene(2009, 5, 2, 9, 30, 15)};
    desc.trailing = makersPrivateData(kMakerPanasonic, 0x0205, 48);
    return desc;
}

TEST(PlaylistWriter, LaysOutThreeRecordingsInTheSizeACamcorderWrites) {
    const BuiltPlaylist built = buildPlaylist(threeRecordings());
    EXPECT_EQ(built.bytes.size(), 962u);
    EXPECT_EQ(built.at.end, 962u);
}

// Every position the writer reports holds what it names, read back with the file's own
// addresses and lengths.
TEST(PlaylistWriter, ReportsWhereItPlacedEachStructure) {
    const BuiltPlaylist built = buildPlaylist(threeRecordings());
    const Bytes& b = built.bytes;
    const Layout& at = built.at;

    EXPECT_EQ(text(b, 0, 8), "MPLS0100");
    EXPECT_EQ(be32(b, 8), at.playList);
    EXPECT_EQ(be32(b, 12), at.playListMark);
    EXPECT_EQ(be32(b, 16), at.extensionData);

    EXPECT_EQ(be16(b, at.playList + 6), 3u);
    ASSERT_EQ(at.playItems.size(), 3u);
    EXPECT_EQ(at.playItems[0], at.playList + 10);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint32_t item = at.playItems[i];
        EXPECT_EQ(be16(b, item), kPlayItemLength);
        EXPECT_EQ(text(b, item + 2, 9), "0000" + std::to_string(i) + "M2TS");
        EXPECT_EQ(i + 1 < 3 ? at.playItems[i + 1] : at.playListMark, item + 2 + kPlayItemLength);
    }
    EXPECT_EQ(be32(b, at.playList), at.playListMark - at.playList - 4);
    // One entry mark per PlayItem, at its IN time.
    EXPECT_EQ(be16(b, at.playListMark + 4), 3u);
    EXPECT_EQ(be32(b, at.playListMark + 6 + 14 + 4), 90000u);

    EXPECT_EQ(be32(b, at.extensionData), at.extLength);
    EXPECT_EQ(at.extensionData + 4 + at.extLength, at.end);
    EXPECT_EQ(at.extensionData + be32(b, at.extensionData + 4), at.plex);
    EXPECT_EQ(text(b, at.plex, 4), "PLEX");
    EXPECT_EQ(be32(b, at.plex + 8), at.markExtension - at.plex);
    EXPECT_EQ(be32(b, at.markExtension), 2u + 3 * kSceneRecordSize);
    EXPECT_EQ(be16(b, at.markExtension + 2), at.sceneBlockSize);
    EXPECT_EQ(be16(b, at.sceneCount), 3u);
    ASSERT_EQ(at.scenes.size(), 3u);
    EXPECT_EQ(at.scenes[0], at.firstScene);
    EXPECT_EQ(at.scenes[2] + kSceneRecordSize, at.scenesEnd);
    // The third record: maker ID, then the BCD date-time 2009/05/02 09:30:15.
    EXPECT_EQ(be16(b, at.scenes[2]), kMakerPanasonic);
    EXPECT_EQ(text(b, at.scenes[2] + 11, 7), "\x20\x09\x05\x02\x09\x30\x15");
    // The private data follows the records and P + 12 points at it.
    EXPECT_EQ(at.plex + be32(b, at.plex + 12), at.scenesEnd);
    EXPECT_EQ(be32(b, at.scenesEnd), 44u);
}

// Each choice of the description changes its own bytes and no other: the file built with it is
// the default file with just those bytes stored, at the positions the Layout reports.
struct OverrideCase {
    const char* name;
    void (*change)(PlaylistDesc&);
    void (*expected)(Bytes&, const Layout&);
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
    *os << c.name;
}

const OverrideCase kOverrides[] = {
    {"DefaultMarksGivenExplicitly", [](PlaylistDesc& d) { d.marks = defaultMarks(d); },
     [](Bytes&, const Layout&) {}},
    {"MarkWithoutEntryPid",
     [](PlaylistDesc& d) {
         d.marks = defaultMarks(d);
         (*d.marks)[1].entryPid = kNoEntryPid;
     },
     [](Bytes& b, const Layout& at) { put16(b, at.marks[1] + 8, 0xFFFF); }},
    {"LinkPointMark",
     [](PlaylistDesc& d) {
         d.marks = defaultMarks(d);
         (*d.marks)[2].type = kLinkPointMark;
     },
     [](Bytes& b, const Layout& at) { put8(b, at.marks[2] + 1, 2); }},
    {"MarkInAnotherPlayItem",
     [](PlaylistDesc& d) {
         d.marks = {entryMark(d, 0), {2, 1800450}, entryMark(d, 2)};
     },
     [](Bytes& b, const Layout& at) {
         put16(b, at.marks[1] + 2, 2);
         put32(b, at.marks[1] + 4, 1800450);
     }},
    {"LpcmAudio", [](PlaylistDesc& d) { d.items[1].audioCoding = kAudioLpcm; },
     // PlayItem + 34 STN table + 16 its head + 16 the video stream + 10 the audio stream's
     // entry + 1: the audio coding type.
     [](Bytes& b, const Layout& at) { put8(b, at.playItems[1] + 77, 0x80); }},
    {"UoMask", [](PlaylistDesc& d) { d.items[0].uoMask = 0x000001CF40000000; },
     [](Bytes& b, const Layout& at) {
         put32(b, at.playItems[0] + 22, 0x000001CF);
         put32(b, at.playItems[0] + 26, 0x40000000);
     }},
    {"SceneCharset", [](PlaylistDesc& d) { d.sceneCharset = 0x91; },
     [](Bytes& b, const Layout& at) {
         for (const std::uint32_t scene : at.scenes) {
             put8(b, scene + 18, 0x91);
         }
     }},
    {"PlaylistDate", [](PlaylistDesc& d) { d.playlistDate = datedScene(2010, 11, 28, 0, 41, 7); },
     [](Bytes& b, const Layout& at) {
         put32(b, at.plex + 55, 0x20101128);
         put16(b, at.plex + 59, 0x0041);
         put8(b, at.plex + 61, 0x07);
     }},
};

class PlaylistWriterOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(PlaylistWriterOverride, ChangesItsOwnBytesOnly) {
    PlaylistDesc desc = threeRecordings();
    const BuiltPlaylist plain = buildPlaylist(desc);
    GetParam().change(desc);
    Bytes expected = plain.bytes;
    GetParam().expected(expected, plain.at);
    EXPECT_EQ(buildPlaylist(desc).bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(Choices, PlaylistWriterOverride, ::testing::ValuesIn(kOverrides),
                         [](const auto& info) { return std::string(info.param.name); });

// More marks than PlayItems: the block grows by 14 bytes a mark, the ExtensionData and the
// addresses after it move on, and each mark holds its fields where the Layout says.
TEST(PlaylistWriter, PlacesExplicitMarksWhereTheLayoutSays) {
    PlaylistDesc desc = threeRecordings();
    desc.marks = {entryMark(desc, 0),
                  {0, 46000, kLinkPointMark, kNoEntryPid},
                  entryMark(desc, 1),
                  {2, 1800000, kEntryMark, kNoEntryPid},
                  {2, 1830000, kLinkPointMark}};
    const BuiltPlaylist built = buildPlaylist(desc);
    const Bytes& b = built.bytes;
    const Layout& at = built.at;

    EXPECT_EQ(b.size(), 962u + 2 * 14);
    EXPECT_EQ(be32(b, 12), at.playListMark);
    EXPECT_EQ(be32(b, at.playListMark), 2u + 5 * 14);
    EXPECT_EQ(be16(b, at.playListMark + 4), 5u);
    ASSERT_EQ(at.marks.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE("mark " + std::to_string(k));
        const MarkDesc& mark = (*desc.marks)[k];
        EXPECT_EQ(at.marks[k], at.playListMark + 6 + 14 * k);
        EXPECT_EQ(b.at(at.marks[k]), 0);
        EXPECT_EQ(b.at(at.marks[k] + 1), mark.type);
        EXPECT_EQ(be16(b, at.marks[k] + 2), mark.playItem);
        EXPECT_EQ(be32(b, at.marks[k] + 4), mark.timeStamp);
        EXPECT_EQ(be16(b, at.marks[k] + 8), mark.entryPid);
        EXPECT_EQ(be32(b, at.marks[k] + 10), 0u);
    }
    EXPECT_EQ(at.extensionData, at.marks.back() + 14);
    EXPECT_EQ(be32(b, 16), at.extensionData);
    EXPECT_EQ(text(b, at.plex, 4), "PLEX");
}

// The Sony card's playlist holds what the real card holds, in the bytes general readers do not
// report: the PLEX addresses, the scene records' fixed bytes, the private data, the meta
// block's date, and per PlayItem the length, connection condition, IN time and UO mask.
TEST(PlaylistWriter, LaysOutTheSonyCardAsTheCameraDoes) {
    const BuiltPlaylist built = buildPlaylist(sonyCard());
    const Bytes& b = built.bytes;
    const Layout& at = built.at;

    ASSERT_EQ(at.playItems.size(), 13u);
    constexpr std::uint8_t kConditions[] = {1, 6, 6, 1, 5, 6, 6, 5, 6, 6, 6, 6, 1};
    for (std::size_t i = 0; i < 13; ++i) {
        SCOPED_TRACE("PlayItem " + std::to_string(i));
        const std::uint32_t item = at.playItems[i];
        EXPECT_EQ(be16(b, item), 96u);
        EXPECT_EQ(i + 1 < 13 ? at.playItems[i + 1] : at.playListMark, item + 98);
        EXPECT_EQ(b.at(item + 12), kConditions[i]);
        EXPECT_EQ(be32(b, item + 14), kConditions[i] == 6 ? be32(b, item - 98 + 18) : 46501u);
        EXPECT_EQ(text(b, item + 22, 8), std::string("\x00\x00\x01\xcf\x40\x00\x00\x00", 8));
        EXPECT_EQ(be16(b, item + 34), 62u);
    }
    // Five entry marks at PlayItems 0, 3, 4, 7 and 12, naming no stream.
    ASSERT_EQ(at.marks.size(), 5u);
    constexpr std::uint16_t kRecordingStarts[] = {0, 3, 4, 7, 12};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(text(b, at.marks[k], 10), std::string("\x00\x01\x00", 3) +
                                                char(kRecordingStarts[k]) +
                                                std::string("\x00\x00\xb5\xa5\xff\xff", 6))
            << "mark " << k;
    }

    EXPECT_EQ(be32(b, at.extensionData + 20), at.end - at.plex);
    EXPECT_EQ(be32(b, at.plex + 8), 324u);
    EXPECT_EQ(be32(b, at.plex + 12), 660u);
    // The meta block is dated with the end of the last recording, 00:41:03 + 4.171 s.
    EXPECT_EQ(text(b, at.plex + 55, 7), std::string("\x20\x10\x11\x28\x00\x41\x07", 7));
    EXPECT_EQ(be32(b, at.markExtension), 332u);
    ASSERT_EQ(at.scenes.size(), 5u);
    for (const std::uint32_t scene : at.scenes) {
        EXPECT_EQ(be32(b, scene), 0x01083100u);
        EXPECT_EQ(b.at(scene + 10), 0x46);
        EXPECT_EQ(b.at(scene + 18), 0x91);
    }
    // The first recording is 11 months older than the second.
    EXPECT_EQ(text(b, at.scenes[0] + 11, 3), "\x20\x09\x12");
    EXPECT_EQ(text(b, at.scenes[1] + 11, 3), "\x20\x10\x11");
    EXPECT_EQ(at.plex + 660, at.scenesEnd);
    EXPECT_EQ(be32(b, at.scenesEnd), 48u);
    EXPECT_EQ(text(b, at.scenesEnd + 8, 4), "HDR-");
    EXPECT_EQ(at.scenesEnd + 52, at.end);
}

} // namespace
} // namespace datesrt::test
