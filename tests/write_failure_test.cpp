// Whole runs whose writes fail: under a limit on the size of a file (ulimit -f, its signal
// ignored, as a full disk would), a write that would take a file past the limit writes up to it
// and fails. The run names the first file found failed and stops: an item file when it is
// closed, at the end of its PlayItem; "playlist.srt" after the PlayItem during whose cues one of
// its writes failed, or at its close. Which PlayItem that is follows from when the stream writes
// (out_stream.hpp): the first 64 KiB of its buffer before each write, whole pages written when
// the next cue does not fit; the whole buffer once 512 KiB have gone out, written up to the
// file's next multiple of 512 KiB.
//
// Each row gives the limit, the file named and how many PlayItems' lines are printed; the
// files are the model's (cue_model.hpp): those of the PlayItems printed whole, the named one cut
// at the limit, "playlist.srt" cut at the limit too.
#include "case_name.hpp"
#include "console_texts.hpp"
#include "cue_model.hpp"
#include "playlist_writer.hpp"
#include "recording_cases.hpp"
#include "run_program.hpp"
#include "whole_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace datesrt::test {
namespace {

struct WriteFailureCase {
    const char* name;
    PlaylistDesc desc;
    std::size_t limitBlocks; // the limit in the shell's blocks of 512 bytes
    std::string named;       // the file the failure names
    std::size_t printed;     // the PlayItems whose lines are printed, the named file's the last
    // Bytes changed after the playlist is laid out (a BCD digit that the writer cannot give).
    std::function<void(BuiltPlaylist&)> patch;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteFailure : public WholeRun, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(WriteFailure, NamesTheFileAtThePlayItemWhereItFailed) {
    const WriteFailureCase& c = GetParam();
    BuiltPlaylist built = buildPlaylist(c.desc);
    if (c.patch) {
        c.patch(built);
    }
    write("input.mpls", built.bytes);
    const std::size_t limit = c.limitBlocks * 512;

    const RunResult result =
        runShell(dir_, "trap '' XFSZ; ulimit -f " + std::to_string(c.limitBlocks) + "; exec \"$@\"",
                 {"input.mpls"});

    const RunOutput model = modelRun(c.desc);
    std::string console =
        echo("input.mpls") + countLine(static_cast<unsigned>(c.desc.items.size()));
    std::map<std::string, std::string> files;
    for (std::size_t i = 0; i < c.printed; ++i) {
        const PlayItemRun& item = model.items[i];
        console += itemLines(item.clip, item.date);
        files[item.clip + ".srt"] = model.files.at(item.clip + ".srt");
    }
    console += fill(kMsgWriteFailed, c.named);
    for (const auto& [name, content] : files) {
        if (name != c.named) {
            ASSERT_LE(content.size(), limit) << name << " is cut by the limit too";
        }
    }
    const std::string& playlist = model.files.at("playlist.srt");
    ASSERT_GT(playlist.size(), limit) << "the limit stops no write";
    files["playlist.srt"] = playlist.substr(0, limit);
    if (c.named != "playlist.srt") {
        const std::string& item = model.files.at(c.named);
        ASSERT_GT(item.size(), limit) << c.named << " fits the limit";
        files[c.named] = item.substr(0, limit);
    }
    EXPECT_EQ(result.out, crlf(console));
    EXPECT_EQ(result.status, 255);
    if (!runsThroughRunner()) {
        EXPECT_EQ(result.err, "");
    }
    expectFiles(files, {"input.mpls"});
}

// Separate recordings of the given lengths, clip names 00001, 00002, ...
PlaylistDesc recordings(const std::vector<std::uint32_t>& lengthsMs) {
    std::vector<std::vector<std::uint32_t>> clips;
    std::vector<SceneDesc> scenes;
    for (std::size_t i = 0; i < lengthsMs.size(); ++i) {
        clips.push_back({lengthsMs[i]});
        scenes.push_back(datedScene(2008, 9, 10, 14, static_cast<std::uint8_t>(i % 60), 20));
    }
    return recordingsOf(clips, scenes);
}

std::vector<WriteFailureCase> writeFailureCases() {
    constexpr std::uint32_t kMinute = 60000;
    return {
        // "playlist.srt" of two PlayItems, 35 KB, stays in the buffer until its close; each item
        // file, 17.4 KB, fits 24 KiB.
        {"PlaylistSrtFoundAtItsClose", recordings({5 * kMinute, 5 * kMinute}), 48, "playlist.srt",
         2, nullptr},
        // Its first write, of its first 60 KiB, goes out when the buffer cannot take the next
        // cue: in the fourth PlayItem's cues, bytes 53,004 to 70,893 of "playlist.srt". It
        // fails at 32 KiB, and the fifth PlayItem is never visited.
        {"PlaylistSrtFoundBetweenPlayItems",
         recordings({5 * kMinute, 5 * kMinute, 5 * kMinute, 5 * kMinute, 5 * kMinute}), 64,
         "playlist.srt", 4, nullptr},
        // The second PlayItem's own file, 35 KB, fails at its close, 16 KiB in; "playlist.srt",
        // still all in its buffer, goes out when the run stops, cut at the limit too.
        {"ItemFileFoundAtItsClose", recordings({kMinute, 10 * kMinute, kMinute}), 32, "00002.srt",
         2, nullptr},
        // The limit at 600 KiB: "playlist.srt" goes out in nine writes of 60 KiB (552,960
        // bytes), then takes the whole buffer, 520 KiB, and its next write, up to the file's
        // 1 MiB, fails. That write goes out at the first cue that does not fit, and the
        // PlayItems are laid out so that this falls on a PlayItem's start: the first PlayItem,
        // 7 s whose scene's month digit is out of range (0xA0, shown as 100), makes each of its
        // blocks a byte longer, so that the last cue of the eleventh PlayItem (cue 17,976) starts
        // at byte 1,085,376, and its run's room (the block, and the copy of 64 bytes its last
        // block is stored as) ends exactly at the buffer's end: it fits, and the twelfth
        // PlayItem's first cue makes the write. A room checked a byte early, a copy of 96 bytes,
        // or the whole buffer taken one write early or late moves the failure to another
        // PlayItem.
        {"PlaylistSrtLargeWriteAtAPlayItemsStart",
         [] {
             std::vector<std::uint32_t> lengths = {7000};
             lengths.insert(lengths.end(), 9, 30 * kMinute);
             lengths.insert(lengths.end(), {1769000, 10 * kMinute, 30 * kMinute});
             PlaylistDesc desc = recordings(lengths);
             desc.scenes[0].month = 100;
             return desc;
         }(),
         1200, "playlist.srt", 12,
         [](BuiltPlaylist& built) {
             built.bytes[built.at.scenes[0] + kSceneDateOffset + 2] = 0xA0;
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Limits, WriteFailure, ::testing::ValuesIn(writeFailureCases()),
                         caseName<WriteFailureCase>);

} // namespace
} // namespace datesrt::test
