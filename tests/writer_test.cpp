// The subtitle writer on its own: a PlayItem's record in, its cues out. A record that continues a
// recording part-way into a second leads with a cue to the end of that second; the model's file
// for the same clip, after a first clip of the carried milliseconds, is what it must write.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cue_model.hpp"
#include "file_contents.hpp"
#include "subtitle/subtitle_writer.hpp"

namespace datesrt {
namespace {

struct ContinuationCase {
    const char* name;
    std::uint16_t carriedMs;
    std::uint32_t durationMs;
};

TEST(SubtitleWriter, LeadsAContinuationWithACueToTheEndOfItsSecond) {
    const ContinuationCase cases[] = {
        {"CarriesNothing", 0, 2500},
        {"HalfASecond", 500, 2700},
        {"ShorterThanItsLeadCue", 500, 300},
        {"EndingWithItsLeadCue", 500, 500},
        {"LeadCueThenOneWholeSecond", 250, 1750},
        {"LeadCueThenExactlyWholeSeconds", 250, 2750},
        {"AMillisecondShortOfASecond", 999, 1500},
        {"LeadCueThenMinutesOfWholeSeconds", 400, 185300},
        {"NoLength", 700, 0},
    };
    const test::SceneDesc scene = test::datedScene(2008, 12, 31, 23, 58, 59);
    for (const ContinuationCase& c : cases) {
        SubtitleWriter writer;
        char buffers[2][8192];
        std::FILE* files[2] = {std::tmpfile(), std::tmpfile()};
        ASSERT_NE(files[0], nullptr);
        ASSERT_NE(files[1], nullptr);
        attachOutStream(writer.playlistSrt, files[0], buffers[0], sizeof buffers[0]);
        attachOutStream(writer.itemSrt, files[1], buffers[1], sizeof buffers[1]);
        // The clock of a record that carries under a second is its recording's start.
        const PlayItemRecord record{
            {'0', '0', '0', '0', '2'},
            c.carriedMs,
            {scene.year, scene.month, scene.day, scene.hour, scene.minute, scene.second},
            c.durationMs};
        writePlayItemCues(writer, record);
        ASSERT_TRUE(closeItemSrt(writer));
        ASSERT_TRUE(closePlaylistSrt(writer));

        const test::RunOutput model = test::modelCues(
            {{"00001", c.carriedMs, true}, {"00002", c.durationMs, false}}, {scene});
        EXPECT_EQ(contentsOf(files[1]), model.files.at("00002.srt")) << c.name;
        std::fclose(files[0]);
        std::fclose(files[1]);
    }
}

} // namespace
} // namespace datesrt
