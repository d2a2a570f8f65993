// What the whole-run tests share: the console texts as the program stores them, the lines and
// subtitle files they make, and the fixture that runs the built program in a scratch directory
// and compares what it left there.
//
// Console texts are Shift_JIS (code page 932) and written here as escaped bytes, with "\n" line
// ends as the program stores them; every line end reaches standard output as CR LF.
#pragma once

#include "playlist_writer.hpp"
#include "run_program.hpp"
#include "srt_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef DATESRT_SOURCE_DIR
#error "DATESRT_SOURCE_DIR must name the source tree"
#endif

namespace datesrt::test {

namespace fs = std::filesystem;

inline const fs::path kSourceDir = DATESRT_SOURCE_DIR;
inline const fs::path kSample = kSourceDir / "examples" / "00001.mpls";
inline const fs::path kReference = kSourceDir / "tests" / "reference" / "worked_example";

// ---------------------------------------------------------------------------------------------
// Console texts with their byte lengths as stored.

// No file name is given!! The processing ends.
inline constexpr char kMsgNoFileName[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x82\xcc\x8e\x77\x92\xe8\x82\xaa\x82\xa0\x82\xe8\x82"
    "\xdc\x82\xb9\x82\xf1\x81\x49!"
    "\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgNoFileName - 1 == 52);
// The given file name is [%s].
inline constexpr char kMsgFileName[] =
    "\n "
    "\x8e\x77\x92\xe8\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc"
    "\x82\xcd\x81\x41[%s]\x82\xc5\x82\xb7\x81\x42\n\n";
static_assert(sizeof kMsgFileName - 1 == 34);
// The file cannot be opened!! The processing ends.
inline constexpr char kMsgOpenFailed[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xad\x82\xb1\x82\xc6\x82\xaa\x82\xc5\x82"
    "\xab\x82\xdc\x82\xb9\x82\xf1\x81\x49!"
    "\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgOpenFailed - 1 == 54);
// Obtaining the work area for editing failed!! The processing ends.
inline constexpr char kMsgNoMemory[] =
    "\x95\xd2\x8f\x57\x97\x70\x83\x47\x83\x8a\x83\x41\x82\xcc\x8a\x6c\x93\xbe\x82\xc9\x8e\xb8\x94"
    "\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x49!"
    "\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgNoMemory - 1 == 56);
// This is not a playlist file!! The processing ends.
inline constexpr char kMsgNotPlaylist[] =
    "\x83\x76\x83\x8c\x83\x43\x83\x8a\x83\x58\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82"
    "\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x49!"
    "\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgNotPlaylist - 1 == 58);
// This is not a playlist file!! (extension data area) The processing ends.
inline constexpr char kMsgNotPlaylistExt[] =
    "\x83\x76\x83\x8c\x83\x43\x83\x8a\x83\x58\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82"
    "\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x49!("
    "\x8a\x67\x92\xa3\x83\x66\x81\x5b\x83\x5e\x83\x47\x83\x8a\x83\x41)"
    "\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgNotPlaylistExt - 1 == 76);
// The number of PlayItems is [%d].
inline constexpr char kMsgPlayItemCount[] =
    " PlayItem\x90\x94\x82\xcd [%d] \x82\xc5\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgPlayItemCount - 1 == 26);
// The structure of the extension data information is abnormal. The processing ends.
inline constexpr char kMsgBadExtStructure[] =
    " \x8a\x67\x92\xa3\x83\x66\x81\x5b\x83\x5e\x8f\xee\x95\xf1\x82\xcc\x8d\x5c\x91\xa2\x82\xaa\x88"
    "\xd9\x8f\xed\x82\xc5\x82\xb7\x81\x42\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5"
    "\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgBadExtStructure - 1 == 54);
// The size of the extension data (scene) information is abnormal!! The processing ends.
inline constexpr char kMsgBadSceneSize[] =
    " \x8a\x67\x92\xa3\x83\x66\x81\x5b\x83\x5e(\x83\x56\x81\x5b\x83\x93)"
    "\x8f\xee\x95\xf1\x82\xcc\x83\x54\x83\x43\x83\x59\x82\xaa\x88\xd9\x8f\xed\x82\xc5\x82\xb7\x81"
    "\x49!\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgBadSceneSize - 1 == 65);
// The numbers of PlayItems and of scene entries (recording start date-times) differ!! The
// processing ends.
inline constexpr char kMsgCountMismatch[] =
    " PlayItem\x90\x94\x82\xc6\x83\x56\x81\x5b\x83\x93\x8f\xee\x95\xf1("
    "\x8e\x42\x89\x65\x8a\x4a\x8e\x6e\x93\xfa\x8e\x9e)"
    "\x90\x94\x82\xaa\x88\xd9\x82\xc8\x82\xe8\x82\xdc\x82\xb7\x81\x49!"
    "\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgCountMismatch - 1 == 75);
// The subtitle output file (playlist.srt) cannot be opened!! The processing ends.
inline constexpr char kMsgPlaylistSrtFailed[] =
    " \x8e\x9a\x96\x8b\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b(playlist.srt)"
    "\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x49!"
    "\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgPlaylistSrtFailed - 1 == 73);
// The stream file of this PlayItem ===>> (the line goes on).
inline constexpr char kMsgItemStreamName[] = " PlayItem AV Stream FileName = [%s] ===>> ";
static_assert(sizeof kMsgItemStreamName - 1 == 42);
// [subtitle file name], ending the line.
inline constexpr char kMsgItemSrtName[] = "[%s]\n";
static_assert(sizeof kMsgItemSrtName - 1 == 5);
// The subtitle output file ([itemNo].srt) cannot be opened!! The processing ends.
inline constexpr char kMsgItemSrtFailed[] =
    " \x8e\x9a\x96\x8b\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b([itemNo].srt)"
    "\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x49!"
    "\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgItemSrtFailed - 1 == 73);
// The recording date-time of the scene is [%s].
inline constexpr char kMsgSceneDate[] =
    "          "
    "\x83\x56\x81\x5b\x83\x93\x82\xcc\x8b\x4c\x98\x5e\x93\xfa\x8e\x9e"
    "\x82\xcd\x81\x41[%s] \x82\xc5\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgSceneDate - 1 == 42);
// The subtitle output file (%s) could not be written!! The processing ends.
inline constexpr char kMsgWriteFailed[] =
    " \x8e\x9a\x96\x8b\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b(%s)"
    "\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
    "\x49!\x81\x40\x8f\x88\x97\x9d\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
static_assert(sizeof kMsgWriteFailed - 1 == 67);

// The text with its one "%s" or "%d" replaced by value.
inline std::string fill(const char* text, std::string_view value) {
    std::string out(text);
    const std::size_t at = std::min(out.find("%s"), out.find("%d"));
    return out.replace(at, 2, value);
}

// Every line feed as CR LF, the way the program's output must reach a file or a pipe.
inline std::string crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

inline std::string echo(std::string_view path) {
    return fill(kMsgFileName, path);
}
inline std::string countLine(unsigned count) {
    return fill(kMsgPlayItemCount, std::to_string(count));
}

// The line naming a PlayItem's stream and subtitle file.
inline std::string itemNames(const std::string& clip) {
    return fill(kMsgItemStreamName, clip + ".m2ts") + fill(kMsgItemSrtName, clip + ".srt");
}

// Both lines a PlayItem prints before its cues: its names, then its scene's recording time.
inline std::string itemLines(const std::string& clip, std::string_view date) {
    return itemNames(clip) + fill(kMsgSceneDate, date);
}

// ---------------------------------------------------------------------------------------------
// Files, byte for byte (the subtitle texts they must hold: srt_text.hpp).

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------------
// The scratch directory the program runs in.

class WholeRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "datesrt-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    RunResult run(const std::vector<std::string>& args) {
        RunResult result = runProgram(dir_, args);
        // A runner such as Wine may talk on standard error itself; the program never does.
        if (!runsThroughRunner()) {
            EXPECT_EQ(result.err, "");
        }
        return result;
    }

    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }

    void write(const std::string& name, const std::string& text) {
        write(name, Bytes(text.begin(), text.end()));
    }

    std::string read(const std::string& name) const { return readFile(dir_ / name); }

    // Names in the scratch directory, sorted; symbolic links and directories included.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // The directory holds exactly `others` and the files of `outputs`, with those contents.
    void expectFiles(const std::map<std::string, std::string>& outputs,
                     std::vector<std::string> others) const {
        for (const auto& [name, content] : outputs) {
            others.push_back(name);
            EXPECT_EQ(read(name), content) << "contents of " << name;
        }
        std::sort(others.begin(), others.end());
        EXPECT_EQ(names(), others);
    }

    fs::path dir_;
};

} // namespace datesrt::test
