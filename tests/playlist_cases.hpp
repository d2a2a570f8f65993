// The playlist case tables: each row changes the typical playlist in one place and says what the
// checks make of it: the PlayItem count line, if the run gets that far, and the message of the
// check that refuses it, or, for a playlist that passes, the PlayItems it holds and every file a
// run writes. Each table is run by the reader's tests through the checks and by the whole-run
// tests through the program, so that the two levels cannot drift apart.
#pragma once

#include "clip_name_cases.hpp"
#include "datesrt/messages.hpp"
#include "playlist_writer.hpp"
#include "srt_text.hpp"
#include "typical_playlist.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace datesrt::test {

struct PlaylistCase {
    std::string name;
    std::function<Bytes()> input;
    // The number the PlayItem count line prints; none when a check before it refuses the file.
    std::optional<std::uint16_t> count;
    // The message of the check that refuses the playlist; none when it passes.
    std::optional<MessageKey> refusal;
    // A passing playlist only: its PlayItems and what the run writes.
    RunOutput output = {};
};

inline void PrintTo(const PlaylistCase& c, std::ostream* os) {
    *os << c.name;
}

inline constexpr std::optional<std::uint16_t> kNoCountLine = std::nullopt;

inline PlaylistCase passes(std::string name, std::function<Bytes()> input, RunOutput output) {
    const auto count = static_cast<std::uint16_t>(output.items.size());
    return {std::move(name), std::move(input), count, std::nullopt, std::move(output)};
}

// The typical playlist with a change to its description. The change also gets the typical
// playlist's Layout, to point a field at one of its structures.
inline std::function<Bytes()>
typicalWith(std::function<void(PlaylistDesc&, const Layout&)> change) {
    return [change] {
        PlaylistDesc desc = typicalPlaylist();
        change(desc, buildPlaylist(desc).at);
        return buildPlaylist(desc).bytes;
    };
}

// The typical playlist cut to a size; the ExtensionData length follows the cut, so that its sum
// still holds and the structure cut short is what the checks meet.
inline std::function<Bytes()> typicalCutTo(std::uint32_t size) {
    return typicalWith([size](PlaylistDesc& s, const Layout&) { s.truncateTo = size; });
}
// ... or cut `offset` bytes after the start of one of its structures.
inline std::function<Bytes()> typicalCutAt(std::uint32_t Layout::*structure, std::uint32_t offset) {
    return typicalWith([structure, offset](PlaylistDesc& s, const Layout& at) {
        s.truncateTo = at.*structure + offset;
    });
}

// The typical playlist with these PlayItems and scene records in place of its own.
inline std::function<Bytes()> playlistOf(std::vector<ItemDesc> items,
                                         std::vector<SceneDesc> scenes) {
    return typicalWith([items, scenes](PlaylistDesc& s, const Layout&) {
        s.items = items;
        s.scenes = scenes;
    });
}

// A PlayItem record begins with a u16 length that counts the bytes after itself.
inline constexpr std::uint32_t kLengthFieldSize = 2;

// The length field value of the record at `record` that puts the next record at `next`.
inline std::uint16_t lengthToReach(std::uint32_t record, std::uint32_t next) {
    return static_cast<std::uint16_t>(next - record - kLengthFieldSize);
}

// The first 22 bytes of a PlayItem record, up to its OUT time, as the writer lays them out for
// a record of the shortest length that holds them.
inline Bytes playItemFields(ItemDesc item) {
    item.length = static_cast<std::uint16_t>(kPlayItemFieldsSize - kLengthFieldSize);
    PlaylistDesc desc;
    desc.items = {item};
    const BuiltPlaylist playlist = buildPlaylist(desc);
    const auto first = playlist.bytes.begin() + playlist.at.playItems[0];
    return Bytes(first, first + kPlayItemFieldsSize);
}

// Two PlayItems: "00001" of 1 s, whose length leads past the decoy record "99999" to `record`,
// the file's last bytes after the scene records.
inline std::function<Bytes()> decoyThenRecordAtTheEnd(Bytes record) {
    return [record] {
        PlaylistDesc desc = typicalPlaylist();
        desc.items = {playItem("00001", 1000), playItem("99999", 3000)};
        desc.trailing = record;
        BuiltPlaylist playlist = buildPlaylist(desc);
        put16(playlist.bytes, playlist.at.playItems[0],
              lengthToReach(playlist.at.playItems[0], playlist.at.scenesEnd));
        return playlist.bytes;
    };
}

// The PLEX block's tag, version and PlayListMarkExt start end 12 bytes in.
inline constexpr std::uint32_t kPlexAfterHeaderWord = 12;

// ---------------------------------------------------------------------------------------------
// The checks in their fixed order: each failing alone, pairs of failures where the earlier check
// decides, and the edges where a check just passes. The count line stands between the
// ExtensionData and the PLEX header.
inline std::vector<PlaylistCase> checkOrderCases() {
    return {
        // 1. The magic: the first eight bytes are "MPLS0100".
        {"EmptyFile", typicalCutTo(0), kNoCountLine, MsgNotPlaylist},
        {"SevenByteFile", typicalCutTo(7), kNoCountLine, MsgNotPlaylist},
        {"OtherVersion", typicalWith([](PlaylistDesc& s, const Layout&) { s.magic = "MPLS0200"; }),
         kNoCountLine, MsgNotPlaylist},
        {"LowerCaseMagic",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.magic = "mpls0100"; }), kNoCountLine,
         MsgNotPlaylist},
        // "\0" and "100" are split: "\0100" would be the octal escape \010 and a '0'.
        {"ZeroByteInMagic", typicalWith([](PlaylistDesc& s, const Layout&) {
             s.magic = std::string("MPLS\0"
                                   "100",
                                   8);
         }),
         kNoCountLine, MsgNotPlaylist},
        {"MagicCheckedBeforeExtensionData", typicalWith([](PlaylistDesc& s, const Layout&) {
             s.magic = "MPLS0200";
             s.extEntryCount = 2;
         }),
         kNoCountLine, MsgNotPlaylist},

        // 2. The ExtensionData: it ends exactly at the end of the file, holds one entry, and that
        // entry has ID1 0x1000 and ID2 0x0100.
        {"ByteAfterExtensionData",
         typicalWith([](PlaylistDesc& s, const Layout& at) { s.extLength = at.extLength - 1; }),
         kNoCountLine, MsgNotPlaylistExt},
        {"ByteMissingFromExtensionData",
         typicalWith([](PlaylistDesc& s, const Layout& at) { s.extLength = at.extLength + 1; }),
         kNoCountLine, MsgNotPlaylistExt},
        // The maker's bytes after the scene records are counted by the length and fine.
        passes("TrailingBytesInsideTheExtensionData",
               typicalWith([](PlaylistDesc& s, const Layout&) { s.trailing = Bytes(4, 0); }),
               typicalRun()),
        // Address 0 gets no special meaning: the header is then read as ExtensionData.
        {"ExtensionDataAtAddressZero",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.extensionDataStart = 0; }),
         kNoCountLine, MsgNotPlaylistExt},
        {"TwoExtensionDataEntries",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.extEntryCount = 2; }), kNoCountLine,
         MsgNotPlaylistExt},
        {"SwappedId1", typicalWith([](PlaylistDesc& s, const Layout&) { s.id1 = 0x0010; }),
         kNoCountLine, MsgNotPlaylistExt},
        {"SwappedId2", typicalWith([](PlaylistDesc& s, const Layout&) { s.id2 = 0x0001; }),
         kNoCountLine, MsgNotPlaylistExt},
        // Only the data block start locates the PLEX block, not the entry's own address.
        passes("EntryStartAddressIsNotConsulted", typicalWith([](PlaylistDesc& s, const Layout&) {
                   s.extEntryStart = 0xDEADBEEF;
                   s.extEntryLength = 7;
               }),
               typicalRun()),
        {"ExtensionDataCheckedBeforeCountAndPlex", typicalWith([](PlaylistDesc& s, const Layout&) {
             s.id2 = 0x0001;
             s.plexTag = "plex";
         }),
         kNoCountLine, MsgNotPlaylistExt},

        // 3. The PLEX header: its tag and the PlayListMarkExt start 0x00000144.
        {"LowerCasePlexTag",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.plexTag = "plex"; }), 2,
         MsgBadExtStructure},
        {"SwappedPlexHeaderWord",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.plexHeaderWord = 0x01440000; }), 2,
         MsgBadExtStructure},
        {"PlexHeaderCheckedBeforeSceneSize", typicalWith([](PlaylistDesc& s, const Layout&) {
             s.plexTag = "PLEx";
             s.sceneBlockSize = 0;
         }),
         2, MsgBadExtStructure},

        // 4. The scene-block size: 66 bytes a record and 2, in 16 bits.
        {"SceneBlockSizeOneShort", typicalWith([](PlaylistDesc& s, const Layout& at) {
             s.sceneBlockSize = static_cast<std::uint16_t>(at.sceneBlockSize - 1);
         }),
         2, MsgBadSceneSize},
        {"SceneBlockSizeOneLong", typicalWith([](PlaylistDesc& s, const Layout& at) {
             s.sceneBlockSize = static_cast<std::uint16_t>(at.sceneBlockSize + 1);
         }),
         2, MsgBadSceneSize},
        // All 993 records are in the file, two of them dated, but 66 * 993 + 2 = 65540 does not
        // fit 16 bits: the size field holds the 4 it is cut to, and a comparison made in 16 bits
        // would pass.
        {"SceneCountOf993",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.scenes.resize(993, undatedScene()); }),
         2, MsgBadSceneSize},
        // 992 records, 65474 bytes: the largest table whose size fits.
        passes("LargestSceneTableWithItsOnlyDatedSceneLast",
               typicalWith([](PlaylistDesc& s, const Layout&) {
                   s.items = {playItem("00001", 1000)};
                   s.scenes.assign(991, undatedScene());
                   s.scenes.push_back(kSceneA);
               }),
               oneItemRun("00001", 1000, kDateA, {{1, "00:00:00,000 --> 00:00:01,000", kDateA}})),
        {"SceneSizeCheckedBeforeDatedCount", typicalWith([](PlaylistDesc& s, const Layout&) {
             s.sceneBlockSize = 0;
             s.scenes.push_back(kSceneA);
         }),
         2, MsgBadSceneSize},

        // 5. As many dated scenes as PlayItems, compared in 16 bits.
        {"ThreeDatedScenesForTwoPlayItems",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.scenes.push_back(kSceneA); }), 2,
         MsgCountMismatch},
        {"UndatedSceneIsNotCounted", typicalWith([](PlaylistDesc& s, const Layout&) {
             s.scenes = {kSceneA, undatedScene()};
         }),
         2, MsgCountMismatch},
        // Without entry marks nothing can lead the two scenes over 65535 PlayItems.
        // Without entry marks nothing can lead the two scenes over 65535 PlayItems.
        {"CountPrintedUnsigned", typicalWith([](PlaylistDesc& s, const Layout&) {
             s.playItemCount = 0xFFFF;
             s.marks = std::vector<MarkDesc>{};
         }),
         0xFFFF, MsgCountMismatch},
        // Only the two year bytes decide whether a scene is dated: 00 01 and 01 00 are dated.
        passes("YearOneIsDated",
               playlistOf({playItem("00001", 1000)}, {datedScene(1, 1, 1, 0, 0, 0)}),
               oneItemRun("00001", 1000, "0001/01/01 00:00:00",
                          {{1, "00:00:00,000 --> 00:00:01,000", "0001/01/01 00:00:00"}})),
        passes("YearOneHundredIsDated",
               playlistOf({playItem("00001", 1000)}, {datedScene(100, 1, 1, 0, 0, 0)}),
               oneItemRun("00001", 1000, "0100/01/01 00:00:00",
                          {{1, "00:00:00,000 --> 00:00:01,000", "0100/01/01 00:00:00"}})),
        // No PlayItems and no dated scenes pass, and make an empty "playlist.srt".
        passes("ZeroPlayItems", playlistOf({}, {}), {{}, {{"playlist.srt", ""}}}),
        passes("ZeroPlayItemsAndOnlyUndatedScenes",
               playlistOf({}, {undatedScene(), undatedScene(), undatedScene()}),
               {{}, {{"playlist.srt", ""}}}),
    };
}

// ---------------------------------------------------------------------------------------------
// A structure that points past the end of the file, or that the end of the file cuts short, is
// refused by the check that reads it, before any output file is created. Files are cut with the
// ExtensionData length following the cut, so that its sum still holds.
inline std::vector<PlaylistCase> boundsCases() {
    return {
        // 1. The ExtensionData address in the header (bytes 16..19), and the ExtensionData
        // bytes that are tested: its length, entry count and IDs.
        {"HeaderCutBeforeExtensionDataAddress", typicalCutTo(16), kNoCountLine, MsgNotPlaylistExt},
        {"HeaderCutInsideExtensionDataAddress", typicalCutTo(19), kNoCountLine, MsgNotPlaylistExt},
        {"ExtensionDataStartsAtEndOfFile",
         typicalWith([](PlaylistDesc& s, const Layout& at) { s.extensionDataStart = at.end; }),
         kNoCountLine, MsgNotPlaylistExt},
        {"ExtensionDataStartsFarPastEnd",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.extensionDataStart = 0xFFFFFFF0; }),
         kNoCountLine, MsgNotPlaylistExt},
        {"ExtensionDataCutAfterItsLength",
         typicalCutAt(&Layout::extensionData, Ext::kDataBlockStart), kNoCountLine,
         MsgNotPlaylistExt},
        {"ExtensionDataCutBeforeEntryCount", typicalCutAt(&Layout::extensionData, Ext::kEntryCount),
         kNoCountLine, MsgNotPlaylistExt},
        {"ExtensionDataCutBeforeIds", typicalCutAt(&Layout::extensionData, Ext::kId1), kNoCountLine,
         MsgNotPlaylistExt},
        {"ExtensionDataCutInsideId2", typicalCutAt(&Layout::extensionData, Ext::kId2 + 1),
         kNoCountLine, MsgNotPlaylistExt},

        // 2. The PlayItem count, at PlayList + 6 and + 7 modulo 2^32.
        {"PlayItemCountPastEnd",
         typicalWith([](PlaylistDesc& s, const Layout& at) { s.playListStart = at.end - 7; }),
         kNoCountLine, MsgNotPlaylist},
        {"PlayItemCountStraddlesTheWrap",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.playListStart = 0xFFFFFFF9; }),
         kNoCountLine, MsgNotPlaylist},
        // + 6 wraps to position 0, inside the file: the count is read from "MP" (0x4D50).
        {"PlayItemCountPositionWrapsToStartOfFile",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.playListStart = 0xFFFFFFFA; }), 0x4D50,
         MsgCountMismatch},

        // 3. The PLEX head, all its 330 bytes up to the first scene record.
        {"PlexHeadCutAfterHeaderWord", typicalCutAt(&Layout::plex, kPlexAfterHeaderWord), 2,
         MsgBadExtStructure},
        {"PlexHeadOneByteShort", typicalCutAt(&Layout::plex, kPlexHeadSize - 1), 2,
         MsgBadExtStructure},
        {"PlexBlockStartsAtEndOfFile", typicalWith([](PlaylistDesc& s, const Layout& at) {
             s.extDataBlockStart = at.end - at.extensionData;
         }),
         2, MsgBadExtStructure},
        // Far past the end; in 32 bits the start wraps to 16 bytes before the ExtensionData,
        // where no PLEX tag stands. Refused either way.
        {"PlexBlockStartsFarPastEnd",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.extDataBlockStart = 0xFFFFFFF0; }), 2,
         MsgBadExtStructure},

        // 4. The scene records that the count declares, with a size that matches the count.
        {"SceneRecordOneByteShort",
         typicalWith([](PlaylistDesc& s, const Layout& at) { s.truncateTo = at.scenesEnd - 1; }), 2,
         MsgBadSceneSize},
        {"SceneCountBeyondTheRecords", typicalWith([](PlaylistDesc& s, const Layout& at) {
             s.sceneCount = 3;
             s.sceneBlockSize = static_cast<std::uint16_t>(at.sceneBlockSize + kSceneRecordSize);
         }),
         2, MsgBadSceneSize},

        // 5. Bytes 0..21 of every PlayItem record, checked last.
        {"SecondPlayItemPastEnd",
         typicalWith([](PlaylistDesc& s, const Layout&) { s.items[0].lengthField = 0xFFFF; }), 2,
         MsgNotPlaylist},
        // A clip name and IN time that would pass, and OUT's last byte missing.
        {"SecondPlayItemCutByOneByte", decoyThenRecordAtTheEnd([] {
             Bytes record = playItemFields(playItem("00002", 2000));
             record.pop_back();
             return record;
         }()),
         2, MsgNotPlaylist},
        // The PlayList moved to the last 8 bytes: its count (the file's last two bytes, 00 02)
        // is inside, its first record is not.
        {"FirstPlayItemPastEnd", typicalWith([](PlaylistDesc& s, const Layout& at) {
             s.trailing = {0, 0, 0, 0, 0, 0, 0x00, 0x02};
             s.playListStart = at.scenesEnd;
         }),
         2, MsgNotPlaylist},
    };
}

// ---------------------------------------------------------------------------------------------
// The PlayItem walk goes from record to record by each one's length field, from the first
// record after the PlayList's count; nothing is read where the last one's length points.
inline std::vector<PlaylistCase> playItemWalkCases() {
    return {
        passes("WalkFollowsEachRecordsLength", typicalWith([](PlaylistDesc& s, const Layout&) {
                   s.items = {playItem("00001", 1000), playItem("00002", 1000)};
                   s.items[0].length = 60;
                   s.items[1].length = 20;
               }),
               {{{"00001", 1000, kDateA}, {"00002", 1000, kDateB}},
                {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                       {2, "00:00:01,000 --> 00:00:02,000", kDateB}})},
                 {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA}})},
                 {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB}})}}}),
        passes("LastRecordsLengthMayPointPastTheEnd",
               typicalWith([](PlaylistDesc& s, const Layout&) { s.items[1].lengthField = 0xFFFF; }),
               typicalRun()),
        // The first record's length leads past a decoy record to a second record whose 22 bytes
        // are the last bytes of the file.
        passes(
            "LastRecordMayEndExactlyAtTheEndOfTheFile",
            decoyThenRecordAtTheEnd(playItemFields(playItem("00002", 2000))),
            {{{"00001", 1000, kDateA}, {"00002", 2000, kDateB}},
             {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                    {2, "00:00:01,000 --> 00:00:02,000", kDateB},
                                    {3, "00:00:02,000 --> 00:00:03,000", "2008/09/10 15:00:01"}})},
              {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA}})},
              {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB},
                                 {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 15:00:01"}})}}}),
    };
}

// ---------------------------------------------------------------------------------------------
// A PlayItem's duration: OUT - IN in 45 kHz ticks, modulo 2^32, in whole milliseconds (45 ticks
// each, the rest dropped). One PlayItem with the typical first scene.
inline PlaylistCase durationCase(std::string name, std::uint32_t inTime, std::uint32_t outTime,
                                 std::uint32_t durationMs, std::initializer_list<Cue> cues) {
    return passes(std::move(name), typicalWith([inTime, outTime](PlaylistDesc& s, const Layout&) {
                      ItemDesc item = playItem("00001", 0, inTime);
                      item.outTime = outTime;
                      s.items = {item};
                      s.scenes = {kSceneA};
                  }),
                  oneItemRun("00001", durationMs, kDateA, cues));
}

inline std::vector<PlaylistCase> durationCases() {
    return {
        durationCase("FortyFourTicksAreNoMillisecond", 0, 44, 0, {}),
        durationCase("FortyFiveTicksAreOneMillisecond", 0, 45, 1,
                     {{1, "00:00:00,000 --> 00:00:00,001", kDateA}}),
        durationCase("EightyNineTicksAreOneMillisecond", 0, 89, 1,
                     {{1, "00:00:00,000 --> 00:00:00,001", kDateA}}),
        durationCase("NinetyTicksAreTwoMilliseconds", 0, 90, 2,
                     {{1, "00:00:00,000 --> 00:00:00,002", kDateA}}),
        durationCase("OutEqualToInIsNoDuration", 7, 7, 0, {}),
        durationCase("DurationIsOutTimeMinusInTime", 900000, 900000 + 90000, 2000,
                     {{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                      {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"}}),
        // OUT below IN: the 45 kHz clock passed 2^32 inside the clip, and the difference wraps.
        durationCase("DurationWrapsModulo2To32", 4294922296u, 45000, 2000,
                     {{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                      {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 14:24:21"}}),
    };
}

// ---------------------------------------------------------------------------------------------
// The clip names of clip_name_cases.hpp in the typical playlist. A refused name stops the run
// after the count line, before any file is written, even for the PlayItems before it; an
// accepted one names its subtitle file byte for byte.
inline std::vector<PlaylistCase> clipNamePlaylistCases() {
    std::vector<PlaylistCase> cases;
    for (const ClipNameCase& c : clipNameCases()) {
        PlaylistDesc desc = typicalPlaylist();
        desc.items[c.playItem].clip = c.clip;
        auto input = [desc] { return buildPlaylist(desc).bytes; };
        if (c.accepted) {
            cases.push_back(
                passes(c.name, input, typicalRun(desc.items[0].clip, desc.items[1].clip)));
        } else {
            cases.push_back({c.name, input, 2, MsgNotPlaylist});
        }
    }
    return cases;
}

} // namespace datesrt::test
