// Whole runs of the built program: each test lays out a playlist with the playlist writer, runs
// datesrt on it in a fresh scratch directory (its current directory) and compares, byte for
// byte, what reached standard output, the exit status, every file it wrote and the list of
// files present afterwards, so that nothing extra may be created (whole_run.hpp). The playlist
// case tables are shared with the reader's tests (playlist_cases.hpp).
#include "case_name.hpp"
#include "check_refusals.hpp"
#include "cue_model.hpp"
#include "datesrt/messages.hpp"
#include "playlist_cases.hpp"
#include "playlist_writer.hpp"
#include "recording_cases.hpp"
#include "run_program.hpp"
#include "srt_text.hpp"
#include "typical_playlist.hpp"
#include "whole_run.hpp"
#include "worked_example.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace datesrt::test {
namespace {

Bytes build(const PlaylistDesc& desc) {
    return buildPlaylist(desc).bytes;
}

// The console text of a refusal, as the tests keep it.
std::string refusalText(MessageKey key) {
    const CheckRefusal* refusal = checkRefusal(key);
    if (refusal == nullptr) {
        ADD_FAILURE() << "no check refuses a playlist with message " << key;
        return "";
    }
    return refusal->text;
}

// The console lines of a PlayItem each, after the count line.
std::string playItemLines(const std::vector<PlayItemRun>& items) {
    std::string lines;
    for (const PlayItemRun& item : items) {
        lines += itemLines(item.clip, item.date);
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The playlist case tables: a refused playlist gets its message in its place, status 255 (-1),
// and nothing written; a passing one its PlayItems' lines and every file. The input is never
// changed.

class PlaylistRun : public WholeRun, public ::testing::WithParamInterface<PlaylistCase> {};

TEST_P(PlaylistRun, PrintsAndWritesWhatTheChecksDecide) {
    const PlaylistCase& c = GetParam();
    const Bytes input = c.input();
    write("input.mpls", input);

    const RunResult result = run({"input.mpls"});

    std::string console = echo("input.mpls");
    if (c.count) {
        console += countLine(*c.count);
    }
    console += c.refusal ? refusalText(*c.refusal) : playItemLines(c.output.items);
    EXPECT_EQ(result.out, crlf(console));
    EXPECT_EQ(result.status, c.refusal ? 255 : 0);
    expectFiles(c.output.files, {"input.mpls"});
    EXPECT_EQ(read("input.mpls"), std::string(input.begin(), input.end()));
}

INSTANTIATE_TEST_SUITE_P(Checks, PlaylistRun, ::testing::ValuesIn(checkOrderCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(Bounds, PlaylistRun, ::testing::ValuesIn(boundsCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(Walk, PlaylistRun, ::testing::ValuesIn(playItemWalkCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(Durations, PlaylistRun, ::testing::ValuesIn(durationCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(ClipNames, PlaylistRun, ::testing::ValuesIn(clipNamePlaylistCases()),
                         caseName<PlaylistCase>);
INSTANTIATE_TEST_SUITE_P(SplitRecordings, PlaylistRun, ::testing::ValuesIn(recordingCases()),
                         caseName<PlaylistCase>);

// How the cues of each PlayItem go into the two timelines: the remainder cue, the playlist
// timeline running on from PlayItem to PlayItem, the scene each PlayItem takes. The reader has
// no part in these.
std::vector<PlaylistCase> timelineCases() {
    PlaylistDesc longItem = typicalPlaylist();
    longItem.items = {playItem("00001", 3000), playItem("00002", 95400000)};
    longItem.scenes = {kSceneA, kSceneB};
    return {
        // A PlayItem of 0 ms writes no cue and an empty file, but still takes its scene.
        passes("ZeroDurationTakesItsSceneAndWritesNoCue",
               playlistOf({playItem("00001", 0), playItem("00002", 1000)}, {kSceneA, kSceneB}),
               {{{"00001", 0, kDateA}, {"00002", 1000, kDateB}},
                {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB}})},
                 {"00001.srt", ""},
                 {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB}})}}}),
        passes("Duration999GivesOnlyTheRemainderCue",
               playlistOf({playItem("00001", 999)}, {kSceneA}),
               oneItemRun("00001", 999, kDateA, {{1, "00:00:00,000 --> 00:00:00,999", kDateA}})),
        passes("Duration1000GivesOneWholeSecondAndNoRemainder",
               playlistOf({playItem("00001", 1000), playItem("00002", 500)}, {kSceneA, kSceneB}),
               {{{"00001", 1000, kDateA}, {"00002", 500, kDateB}},
                {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                       {2, "00:00:01,000 --> 00:00:01,500", kDateB}})},
                 {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA}})},
                 {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:00,500", kDateB}})}}}),
        // The playlist timeline keeps the remainder's milliseconds; the item timeline does not.
        passes(
            "RemainderShiftsLaterPlaylistCues",
            playlistOf({playItem("00001", 700), playItem("00002", 2000)}, {kSceneA, kSceneB}),
            {{{"00001", 700, kDateA}, {"00002", 2000, kDateB}},
             {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:00,700", kDateA},
                                    {2, "00:00:00,700 --> 00:00:01,700", kDateB},
                                    {3, "00:00:01,700 --> 00:00:02,700", "2008/09/10 15:00:01"}})},
              {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:00,700", kDateA}})},
              {"00002.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB},
                                 {2, "00:00:01,000 --> 00:00:02,000", "2008/09/10 15:00:01"}})}}}),
        // Runs of whole seconds into buffers that fill and go out in large writes: each run's
        // room covers its last block's whole copy, which would otherwise land past the end of
        // the playlist's buffer, in the item file's bytes.
        passes("LongPlayItemsRunsFillTheBuffers", bytesOf(longItem), modelRun(longItem)),
        // A repeated clip name opens its file again: the later PlayItem's cues replace the
        // earlier ones there, while "playlist.srt" keeps both.
        passes(
            "RepeatedClipNameKeepsTheLaterPlayItemsFile",
            playlistOf({playItem("00001", 1000), playItem("00001", 1500)}, {kSceneA, kSceneB}),
            {{{"00001", 1000, kDateA}, {"00001", 1500, kDateB}},
             {{"playlist.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateA},
                                    {2, "00:00:01,000 --> 00:00:02,000", kDateB},
                                    {3, "00:00:02,000 --> 00:00:02,500", "2008/09/10 15:00:01"}})},
              {"00001.srt", srt({{1, "00:00:00,000 --> 00:00:01,000", kDateB},
                                 {2, "00:00:01,000 --> 00:00:01,500", "2008/09/10 15:00:01"}})}}}),
    };
}

INSTANTIATE_TEST_SUITE_P(Timelines, PlaylistRun, ::testing::ValuesIn(timelineCases()),
                         caseName<PlaylistCase>);

// ---------------------------------------------------------------------------------------------
// The typical run, however it is started: the same console after the echo, the same files.

struct TypicalRunCase {
    const char* name;
    std::vector<std::string> args;               // the first names the playlist
    std::map<std::string, std::string> existing; // files in the directory before the run
};

void PrintTo(const TypicalRunCase& c, std::ostream* os) {
    *os << c.name;
}

class TypicalRun : public WholeRun, public ::testing::WithParamInterface<TypicalRunCase> {};

TEST_P(TypicalRun, WritesBothPlayItemsCues) {
    const TypicalRunCase& c = GetParam();
    write(c.args[0], build(typicalPlaylist()));
    for (const auto& [name, content] : c.existing) {
        write(name, content);
    }

    const RunResult result = run(c.args);

    const RunOutput typical = typicalRun();
    EXPECT_EQ(result.out, crlf(echo(c.args[0]) + countLine(2) + playItemLines(typical.items)));
    EXPECT_EQ(result.status, 0);
    expectFiles(typical.files, {c.args[0]});
}

INSTANTIATE_TEST_SUITE_P(
    WholeRun, TypicalRun,
    ::testing::Values(TypicalRunCase{"OneArgument", {"00001.mpls"}, {}},
                      TypicalRunCase{
                          "IgnoresArgumentsAfterTheFirst", {"input.mpls", "other.mpls", "-v"}, {}},
                      TypicalRunCase{"OverwritesExistingSubtitleFilesOfTheSameNames",
                                     {"input.mpls"},
                                     {{"playlist.srt", std::string(5000, 'x')},
                                      {"00000.srt", std::string(5000, 'y')}}}),
    caseName<TypicalRunCase>);

// ---------------------------------------------------------------------------------------------
// The worked example (worked_example.hpp): three PlayItems with undated scenes between and after
// the dated ones, and its reference outputs in tests/reference/worked_example. The committed
// sample is the same file.

TEST(Sample, CommittedSampleIsTheWorkedExampleAsTheWriterLaysItOut) {
    const Bytes expected = build(workedExamplePlaylist());
    EXPECT_EQ(readFile(kSample), std::string(expected.begin(), expected.end()))
        << "regenerate it with: cmake --build BUILD --target sample";
}

TEST_F(WholeRun, WritesWorkedExampleAsItsReferenceFiles) {
    write("00001.mpls", build(workedExamplePlaylist()));

    const RunResult result = run({"00001.mpls"});

    EXPECT_EQ(result.out, readFile(kReference / "console.txt"));
    EXPECT_EQ(result.status, 0);
    std::map<std::string, std::string> outputs;
    for (const char* name : {"playlist.srt", "00001.srt", "00002.srt", "00003.srt"}) {
        outputs[name] = readFile(kReference / name);
    }
    expectFiles(outputs, {"00001.mpls"});
}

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

// ---------------------------------------------------------------------------------------------
// The options, read in the first argument only: --help and --version answer in English and end
// the run with 0, writing nothing; "--" makes the next argument the playlist. Every other
// argument names the playlist, as it did before there were options.

constexpr char kHelp[] =
    "Usage: datesrt PLAYLIST\r\n"
    "Writes the recording date and time of every second of a camcorder's movie playlist\r\n"
    "(.MPL, .mpls) as SRT subtitles into the current folder: playlist.srt for the whole\r\n"
    "playlist and NNNNN.srt for each of its clips. Run it in the folder of the clips\r\n"
    "(STREAM), so that each subtitle file lands beside its clip. Progress and failures are\r\n"
    "printed in Japanese (Shift_JIS); the status is 0 when every file was written, else 255.\r\n"
    "Only the first argument is read. A playlist named --help is given as ./--help.\r\n"
    "\r\n"
    "  --         the argument after it is the playlist, even one beginning with -\r\n"
    "  --help     show this help and exit\r\n"
    "  --version  show the version and exit\r\n";

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    const char* playlist; // the file of the typical playlist laid out before the run, if any
    std::string console;  // as it reaches standard output, CR LF and all
    int status;
    bool writesTypicalFiles; // else nothing is written
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionRun : public WholeRun, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionRun, AnswersOrReadsThePlaylist) {
    const OptionCase& c = GetParam();
    std::vector<std::string> present;
    if (c.playlist != nullptr) {
        write(c.playlist, build(typicalPlaylist()));
        present.emplace_back(c.playlist);
    }

    const RunResult result = run(c.args);

    EXPECT_EQ(result.out, c.console);
    EXPECT_EQ(result.status, c.status);
    expectFiles(c.writesTypicalFiles ? typicalRun().files : std::map<std::string, std::string>{},
                present);
}

std::string typicalConsole(const std::string& path) {
    return crlf(echo(path) + countLine(2) + playItemLines(typicalRun().items));
}

std::vector<OptionCase> optionCases() {
    return {
        {"Help", {"--help"}, nullptr, kHelp, 0, false},
        {"HelpReadsNoPlaylistAfterIt", {"--help", "00001.mpls"}, "00001.mpls", kHelp, 0, false},
        {"Version", {"--version"}, nullptr, "datesrt 1.0.0\r\n", 0, false},
        {"VersionBeforeAPlaylist",
         {"--version", "00001.mpls"},
         "00001.mpls",
         "datesrt 1.0.0\r\n",
         0,
         false},
        {"PlaylistNamedHelpAfterDoubleDash",
         {"--", "--help"},
         "--help",
         typicalConsole("--help"),
         0,
         true},
        {"PlaylistNamedHelpInTheCurrentFolder",
         {"./--help"},
         "--help",
         typicalConsole("./--help"),
         0,
         true},
        {"PlaylistNamedDoubleDashAfterDoubleDash",
         {"--", "--"},
         "--",
         typicalConsole("--"),
         0,
         true},
        {"DoubleDashAlone", {"--"}, nullptr, crlf(kMsgNoFileName), 255, false},
        // Later arguments stay unread, options or not.
        {"HelpAfterThePlaylist",
         {"00001.mpls", "--help"},
         "00001.mpls",
         typicalConsole("00001.mpls"),
         0,
         true},
        {"PlaylistAfterDoubleDashThenMore",
         {"--", "00001.mpls", "--version"},
         "00001.mpls",
         typicalConsole("00001.mpls"),
         0,
         true},
        // No other option: these name a playlist, which is not there.
        {"ShortHelpIsAName", {"-h"}, nullptr, crlf(echo("-h") + kMsgOpenFailed), 255, false},
        {"HelpWithAValueIsAName",
         {"--help=all"},
         nullptr,
         crlf(echo("--help=all") + kMsgOpenFailed),
         255,
         false},
        {"UpperCaseHelpIsAName",
         {"--HELP"},
         nullptr,
         crlf(echo("--HELP") + kMsgOpenFailed),
         255,
         false},
        {"DashIsAName", {"-"}, nullptr, crlf(echo("-") + kMsgOpenFailed), 255, false},
    };
}

INSTANTIATE_TEST_SUITE_P(Options, OptionRun, ::testing::ValuesIn(optionCases()),
                         caseName<OptionCase>);

// A valid playlist of 2^31 - 1 bytes, the largest size there is, is read and written, not
// refused: its ExtensionData at the end of the file, which ends there, and nothing written in
// between (a sparse file). Linux reads at most 2 GiB less 4 KiB at once, so the load reads on.
TEST_F(WholeRun, ReadsAPlaylistOfTheLargestSize) {
    constexpr std::uint32_t kExtensionDataStartField = 16; // the header's u32
    const BuiltPlaylist built = buildPlaylist(typicalPlaylist());
    const auto extension = built.bytes.begin() + built.at.extensionData;
    Bytes head(built.bytes.begin(), extension);
    const Bytes tail(extension, built.bytes.end());
    const std::uint32_t extensionAt = INT32_MAX - static_cast<std::uint32_t>(tail.size());
    put32(head, kExtensionDataStartField, extensionAt);
    write("huge.mpls", head);
    fs::resize_file(dir_ / "huge.mpls", extensionAt);
    {
        std::ofstream out(dir_ / "huge.mpls", std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(tail.data()),
                  static_cast<std::streamsize>(tail.size()));
        ASSERT_TRUE(out.good());
    }
    ASSERT_EQ(fs::file_size(dir_ / "huge.mpls"), std::uintmax_t{INT32_MAX});

    const RunResult result = run({"huge.mpls"});

    const RunOutput expected = typicalRun();
    EXPECT_EQ(result.out, crlf(echo("huge.mpls") + countLine(2) + playItemLines(expected.items)));
    EXPECT_EQ(result.status, 0);
    expectFiles(expected.files, {"huge.mpls"});
}

// A file whose reads end before the size its seek gave (a file of the kernel's: 4096 bytes by
// its size, a few by its contents) is refused as unreadable; the load does not wait for the rest.
TEST_F(WholeRun, RefusesAFileThatEndsBeforeItsSize) {
    const char* kShortFile = "/sys/devices/system/cpu/online";
    if (runsThroughRunner() || !fs::exists(kShortFile)) {
        GTEST_SKIP() << kShortFile << " is not there to read";
    }
    const RunResult result = run({kShortFile});
    EXPECT_EQ(result.out, crlf(echo(kShortFile) + kMsgOpenFailed));
    EXPECT_EQ(result.status, 255);
    expectFiles({}, {});
}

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

// An item file that cannot be opened once the run has begun: with four descriptors allowed,
// standard input, output and error and "playlist.srt" take them all (as a read-only file at
// the name would for an ordinary user). The name itself is free, so the check before the first
// file passes; the message follows the line that names the file, and "playlist.srt" keeps what
// it had, here nothing.
TEST_F(WholeRun, StopsAtItemFileThatCannotBeOpened) {
    if (runsThroughRunner()) {
        GTEST_SKIP() << "a descriptor limit of Linux";
    }
    write("input.mpls", build(workedExamplePlaylist()));

    // bash closes the descriptors that the test process may have been handed (ctest's) first;
    // its redirections take numbers of more than one digit.
    const RunResult result = runShell(
        dir_,
        "exec bash -c 'for fd in /proc/$$/fd/*; do fd=${fd##*/}; if [ \"$fd\" -gt 2 ]; then "
        "eval \"exec $fd>&-\"; fi; done; ulimit -n 4; exec \"$@\"' bash \"$@\"",
        {"input.mpls"});

    EXPECT_EQ(result.out,
              crlf(echo("input.mpls") + countLine(3) + itemNames("00001") + kMsgItemSrtFailed));
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, "");
    expectFiles({{"playlist.srt", ""}}, {"input.mpls"});
}

} // namespace
} // namespace datesrt::test
