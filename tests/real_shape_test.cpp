// Whole runs over playlists in the shapes camcorders give them (real_shape_playlists.hpp): the
// console, the status, every file and the exact list of files must be what the plain model of
// the cues gives (cue_model.hpp). The model is checked against the worked example's hand-made
// reference files first, so that it cannot drift along with the program.
#include "case_name.hpp"
#include "cue_model.hpp"
#include "playlist_writer.hpp"
#include "real_shape_playlists.hpp"
#include "typical_playlist.hpp"
#include "whole_run.hpp"
#include "worked_example.hpp"

#include <gtest/gtest.h>

#include <string>

namespace datesrt::test {
namespace {

// The console of a run as the model gives it, "\n" line ends.
std::string modelConsole(const RunOutput& run, const std::string& argument) {
    std::string console = echo(argument) + countLine(static_cast<unsigned>(run.items.size()));
    for (const PlayItemRun& item : run.items) {
        console += itemLines(item.clip, item.date);
    }
    return console;
}

TEST(RunModel, GivesTheWorkedExamplesReferenceFiles) {
    const RunOutput model = modelRun(workedExamplePlaylist());
    EXPECT_EQ(crlf(modelConsole(model, "00001.mpls")), readFile(kReference / "console.txt"));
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

    const RunOutput model = modelRun(desc);
    EXPECT_EQ(result.out, crlf(modelConsole(model, "00000.MPLS")));
    EXPECT_EQ(result.status, 0);
    expectFiles(model.files, {"00000.MPLS"});
}

INSTANTIATE_TEST_SUITE_P(Camcorders, RealShapeRun, ::testing::ValuesIn(realShapeCases()),
                         caseName<RealShapeCase>);

} // namespace
} // namespace datesrt::test
