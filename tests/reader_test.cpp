// The playlist reader's entry point over the case tables it shares with the whole-run tests
// (playlist_cases.hpp, recording_cases.hpp): the first failure, the count its console line
// prints and, for a playlist that passes, the record of each PlayItem: its clip, its length, the
// clock its first cue shows and the milliseconds of its recording it starts into.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "case_name.hpp"
#include "check_refusals.hpp"
#include "cues/recording_clock.hpp"
#include "playlist/read_playlist.hpp"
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

ByteView viewOf(const Bytes& bytes) {
    return ByteView{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

std::string dateTimeText(const RecordingClock& clock) {
    char text[kDateTimeBufferSize] = {};
    return std::string(text, formatDateTime(clock, text));
}

std::string clipOf(const PlayItemRecord& record) {
    return std::string(record.clipName, sizeof record.clipName);
}

// The table of records, 1.3 MB: on the heap, and filled with a pattern first, so that a record
// the reader leaves out does not pass for a zero one.
std::unique_ptr<PlayItemTable> freshTable() {
    auto table = std::make_unique<PlayItemTable>();
    table->count = 0xEEEE;
    for (PlayItemRecord& record : table->items) {
        record.carriedMs = 0xEEEE;
    }
    return table;
}

struct Read {
    PlaylistRead read;
    std::unique_ptr<PlayItemTable> table;
};

Read readBytes(const Bytes& bytes) {
    Read result{{}, freshTable()};
    result.read = readPlaylist(viewOf(bytes), *result.table);
    return result;
}

std::optional<ReadFailure> failureOf(const std::optional<MessageKey>& refusal) {
    if (!refusal) {
        return std::nullopt;
    }
    const test::CheckRefusal* found = test::checkRefusal(*refusal);
    EXPECT_NE(found, nullptr) << "no check refuses with message " << *refusal;
    return found != nullptr ? std::optional(found->failure) : std::nullopt;
}

class PlaylistReads : public ::testing::TestWithParam<PlaylistCase> {};

TEST_P(PlaylistReads, GiveTheFirstFailureTheCountAndEachPlayItemsRecord) {
    const PlaylistCase& c = GetParam();
    const Read result = readBytes(c.input());
    EXPECT_EQ(result.read.failure, failureOf(c.refusal));
    EXPECT_EQ(result.read.playItemCount, c.count);
    if (result.read.failure || c.refusal) {
        EXPECT_EQ(result.table->count, 0) << "a refused playlist hands the writer no record";
        return;
    }
    ASSERT_EQ(result.table->count, c.output.items.size());
    for (std::size_t i = 0; i < c.output.items.size(); ++i) {
        const test::PlayItemRun& expected = c.output.items[i];
        const PlayItemRecord& record = result.table->items[i];
        EXPECT_EQ(clipOf(record), expected.clip) << "PlayItem " << i;
        EXPECT_EQ(record.durationMs, expected.durationMs) << "PlayItem " << i;
        EXPECT_EQ(dateTimeText(record.start), expected.date) << "PlayItem " << i;
        EXPECT_EQ(record.carriedMs, expected.carriedMs) << "PlayItem " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, PlaylistReads, ::testing::ValuesIn(test::checkOrderCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(Bounds, PlaylistReads, ::testing::ValuesIn(test::boundsCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(Walk, PlaylistReads, ::testing::ValuesIn(test::playItemWalkCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(Durations, PlaylistReads, ::testing::ValuesIn(test::durationCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(ClipNames, PlaylistReads,
                         ::testing::ValuesIn(test::clipNamePlaylistCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(SplitRecordings, PlaylistReads,
                         ::testing::ValuesIn(test::recordingCases()), caseName<PlaylistCase>);

// OUT one tick below IN is the longest duration there is, not a negative one or zero: 2^32 - 1
// ticks. Its whole run would write 95,444 cues per file, so it is checked here alone.
TEST(PlaylistReader, OutOneTickBelowInWrapsToTheLongestDuration) {
    PlaylistDesc desc = test::typicalPlaylist();
    desc.items[0].inTime = 1;
    desc.items[0].outTime = 0;
    const Read result = readBytes(test::buildPlaylist(desc).bytes);
    ASSERT_EQ(result.read.failure, std::nullopt);
    EXPECT_EQ(result.table->items[0].durationMs, 95443717u);
}

// A length of 0 puts the next record right after the length field, inside this one's clip name:
// its clip name starts at the first record's fifth byte, "000" then "M2" of "M2TS".
TEST(PlaylistReader, ZeroLengthRecordOverlapsTheNext) {
    PlaylistDesc desc = test::typicalPlaylist();
    desc.items[0].lengthField = 0;
    const Read result = readBytes(test::buildPlaylist(desc).bytes);
    ASSERT_EQ(result.read.failure, std::nullopt);
    EXPECT_EQ(clipOf(result.table->items[0]), desc.items[0].clip);
    EXPECT_EQ(clipOf(result.table->items[1]), "000M2");
}

// A scene's BCD bytes are decoded as they stand: nibbles are not validated, so 0xFF decodes as
// 15 * 10 + 15 and prints with three digits.
TEST(PlaylistReader, DecodesSceneDatesFromTheirBcdBytes) {
    struct Row {
        std::uint8_t bcd[7];
        const char* dateTime;
    };
    const Row rows[] = {{{0x20, 0x08, 0x09, 0x10, 0x14, 0x24, 0x20}, "2008/09/10 14:24:20"},
                        {{0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00}, "0001/01/01 00:00:00"},
                        {{0xFF, 0xFF, 0x1A, 0xFF, 0x99, 0x0F, 0x75}, "16665/20/165 99:15:75"}};
    for (const Row& row : rows) {
        BuiltPlaylist built = test::buildPlaylist(test::typicalPlaylist());
        for (std::uint32_t i = 0; i < 7; ++i) {
            test::put8(built.bytes, built.at.scenes[0] + test::kSceneDateOffset + i, row.bcd[i]);
        }
        const Read result = readBytes(built.bytes);
        ASSERT_EQ(result.read.failure, std::nullopt) << row.dateTime;
        EXPECT_EQ(dateTimeText(result.table->items[0].start), row.dateTime);
    }
}

} // namespace
} // namespace datesrt
