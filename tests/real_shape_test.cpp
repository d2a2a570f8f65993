// Whole runs over playlists in the shapes camcorders give them (real_shape_playlists.hpp): the
// console, the status, every file and the exact list of files must be what a plain model of
// the cues gives. The model is checked against the worked example's hand-made reference files
// first, so that it cannot drift along with the program.
#include "case_name.hpp"
#include "playlist_writer.hpp"
#include "real_shape_playlists.hpp"
#include "whole_run.hpp"
#include "worked_example.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace datesrt::test {
namespace {

// ---------------------------------------------------------------------------------------------
// The model: every cue computed afresh from the PlayItem's duration and its scene's date, with
// the standard library's calendar, not with the program's clock or its formatters.

struct ModelRun {
    std::string console; // as the program stores it, "\n" line ends
    std::map<std::string, std::string> files;
};

// HH:MM:SS,mmm, the hours in two digits or more.
std::string cueTime(std::uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu,%03llu",
                  static_cast<unsigned long long>(ms / 3600000),
                  static_cast<unsigned long long>(ms / 60000 % 60),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

std::chrono::sys_seconds sceneStart(const SceneDesc& s) {
    using namespace std::chrono;
    return sys_days{year{s.year} / s.month / s.day} + hours{s.hour} + minutes{s.minute} +
           seconds{s.second};
}

std::string dateTime(std::chrono::sys_seconds t) {
    using namespace std::chrono;
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{t - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02u/%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string cueBlock(unsigned number, std::uint64_t startMs, std::uint64_t endMs,
                     const std::string& text) {
    return std::to_string(number) + "\r\n" + cueTime(startMs) + " --> " + cueTime(endMs) + "\r\n" +
           text + "\r\n\r\n";
}

// The k-th PlayItem shows the k-th dated scene: one cue per whole second, the date-time one
// second on each time, and a last cue for the milliseconds left. "playlist.srt" runs on from
// PlayItem to PlayItem; each item file starts at zero.
ModelRun modelRun(const PlaylistDesc& desc, const std::string& argument) {
    ModelRun run;
    run.console = echo(argument) + countLine(static_cast<unsigned>(desc.items.size()));
    std::vector<SceneDesc> dated;
    std::copy_if(desc.scenes.begin(), desc.scenes.end(), std::back_inserter(dated),
                 [](const SceneDesc& s) { return s.year != 0; });
    std::string playlist;
    unsigned playlistCue = 1;
    std::uint64_t playlistMs = 0;
    for (std::size_t i = 0; i < desc.items.size(); ++i) {
        const ItemDesc& item = desc.items[i];
        const std::uint32_t durationMs = (item.outTime - item.inTime) / 45;
        const std::chrono::sys_seconds start = sceneStart(dated.at(i));
        run.console += itemLines(item.clip, dateTime(start));
        std::string file;
        unsigned itemCue = 1;
        for (std::uint64_t at = 0; at < durationMs;) {
            const std::uint64_t length = std::min<std::uint64_t>(1000, durationMs - at);
            const std::string text = dateTime(start + std::chrono::seconds(at / 1000));
            playlist += cueBlock(playlistCue++, playlistMs + at, playlistMs + at + length, text);
            file += cueBlock(itemCue++, at, at + length, text);
            at += length;
        }
        playlistMs += durationMs;
        run.files[item.clip + ".srt"] = file;
    }
    run.files["playlist.srt"] = playlist;
    return run;
}

TEST(RunModel, GivesTheWorkedExamplesReferenceFiles) {
    const ModelRun model = modelRun(workedExamplePlaylist(), "00001.mpls");
    EXPECT_EQ(crlf(model.console), readFile(kReference / "console.txt"));
    ASSERT_EQ(model.files.size(), 4u);
    for (const auto& [name, content] : model.files) {
        EXPECT_EQ(content, readFile(kReference / name)) << name;
    }
}

// ---------------------------------------------------------------------------------------------
// The program against the model.

class RealShapeRun : public WholeRun, public ::testing::WithParamInterface<RealShapeCase> {};

TEST_P(RealShapeRun, WritesWhatThePlainModelGives) {
    const PlaylistDesc& desc = GetParam().playlist;
    // The name a camera gives the playlist on its card.
    write("00000.MPLS", buildPlaylist(desc).bytes);

    const RunResult result = run({"00000.MPLS"});

    const ModelRun model = modelRun(desc, "00000.MPLS");
    EXPECT_EQ(result.out, crlf(model.console));
    EXPECT_EQ(result.status, 0);
    expectFiles(model.files, {"00000.MPLS"});
}

INSTANTIATE_TEST_SUITE_P(Camcorders, RealShapeRun, ::testing::ValuesIn(realShapeCases()),
                         caseName<RealShapeCase>);

} // namespace
} // namespace datesrt::test
