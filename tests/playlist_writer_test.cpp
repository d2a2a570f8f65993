// The test playlist writer itself: the camcorder shape it lays out by default, and the layout it
// reports, which the other tests use in place of arithmetic of their own.
#include "playlist_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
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

} // namespace
} // namespace datesrt::test
