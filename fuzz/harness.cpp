#include "harness.hpp"

#include "scratch.hpp"

#include "cue_model.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bytes/byte_reader.hpp"
#include "datesrt/messages.hpp"
#include "datesrt/records.hpp"
#include "driver/run.hpp"
#include "playlist/read_playlist.hpp"

namespace datesrt::fuzz {

namespace {

namespace fs = std::filesystem;

std::uint64_t cuesOf(std::uint32_t durationMs) {
    // A PlayItem that continues its recording part-way into a second has one cue more.
    return durationMs / 1000 + 2;
}

// The file's layout as this harness reads it for the model, written apart from the reader's own
// offsets so that one wrong offset cannot hide behind the same mistake.
namespace layout {
constexpr ByteOffset kPlayListStart = 8;
constexpr ByteOffset kPlayListMarkStart = 12;
constexpr ByteOffset kExtensionDataStart = 16;
constexpr ByteOffset kPlayItemCount = 6; // in the PlayList block
constexpr ByteOffset kFirstPlayItem = 10;
constexpr ByteOffset kItemClipName = 2;
constexpr ByteOffset kItemIn = 14;
constexpr ByteOffset kItemOut = 18;
constexpr ByteOffset kDataBlockStart = 4; // in the ExtensionData, counted from it
constexpr ByteOffset kSceneCount = 328;   // in the PLEX block
constexpr ByteOffset kFirstScene = 330;
constexpr std::uint32_t kSceneSize = 66;
constexpr ByteOffset kSceneDate = 11;
constexpr ByteOffset kMarkCount = 4; // in the PlayListMark block
constexpr ByteOffset kFirstMark = 6;
constexpr std::uint32_t kMarkSize = 14;
constexpr ByteOffset kMarkType = 1;
constexpr ByteOffset kMarkPlayItem = 2;
constexpr std::uint8_t kEntryMark = 1;
} // namespace layout

// What the model takes of a playlist that passed the checks: its PlayItems and dated scenes.
struct ModelInput {
    std::vector<test::ModelItem> items;
    std::vector<test::SceneDesc> dated;
};

// A field of a playlist that passed the checks: inside the file.
std::uint8_t u8(ByteView image, ByteOffset pos) {
    std::uint8_t value = 0;
    require(readU8(image, pos, value), "a field the checks passed is inside the file");
    return value;
}
std::uint16_t be16(ByteView image, ByteOffset pos) {
    std::uint16_t value = 0;
    require(readBe16(image, pos, value), "a field the checks passed is inside the file");
    return value;
}
std::uint32_t be32(ByteView image, ByteOffset pos) {
    std::uint32_t value = 0;
    require(readBe32(image, pos, value), "a field the checks passed is inside the file");
    return value;
}

// A scene record's BCD fields as the tests' model takes them. Digits are not validated, as the
// program does not validate them: 0xFF is 165, and the model follows such fields.
test::SceneDesc sceneOf(ByteView image, ByteOffset scene) {
    require(contains(image, scene, layout::kSceneSize), "a scene record is inside the file");
    const auto bcd = [&](ByteOffset offset) {
        return decodeBcd(u8(image, scene + layout::kSceneDate + offset));
    };
    return test::SceneDesc{decodeBcdPair(u8(image, scene + layout::kSceneDate),
                                         u8(image, scene + layout::kSceneDate + 1)),
                           bcd(2),
                           bcd(3),
                           bcd(4),
                           bcd(5),
                           bcd(6)};
}

std::vector<test::SceneDesc> datedScenes(ByteView image) {
    const ByteOffset ext = be32(image, layout::kExtensionDataStart);
    const ByteOffset plex = ext + be32(image, ext + layout::kDataBlockStart);
    const std::uint16_t count = be16(image, plex + layout::kSceneCount);
    std::vector<test::SceneDesc> dated;
    for (std::uint32_t i = 0; i < count; ++i) {
        const test::SceneDesc scene =
            sceneOf(image, plex + layout::kFirstScene + i * layout::kSceneSize);
        if (scene.year != 0) {
            dated.push_back(scene);
        }
    }
    return dated;
}

// Which PlayItems begin a recording and take a dated scene: every one, unless the dated scenes
// are fewer; then those of the entry marks.
std::vector<bool> recordingStarts(ByteView image, std::uint16_t count, std::size_t dated) {
    std::vector<bool> starts(count, dated == count);
    if (dated != count) {
        const ByteOffset marks = be32(image, layout::kPlayListMarkStart);
        const std::uint16_t markCount = be16(image, marks + layout::kMarkCount);
        for (std::uint32_t i = 0; i < markCount; ++i) {
            const ByteOffset mark = marks + layout::kFirstMark + i * layout::kMarkSize;
            require(contains(image, mark, layout::kMarkSize), "a mark is inside the file");
            if (u8(image, mark + layout::kMarkType) == layout::kEntryMark) {
                const std::uint16_t item = be16(image, mark + layout::kMarkPlayItem);
                require(item < starts.size(), "an entry mark stands in a PlayItem");
                starts[item] = true;
            }
        }
    }
    require(starts.empty() || starts[0], "the first PlayItem begins a recording");
    return starts;
}

ModelInput modelInputOf(ByteView image) {
    ModelInput input;
    input.dated = datedScenes(image);
    const ByteOffset playList = be32(image, layout::kPlayListStart);
    const std::uint16_t count = be16(image, playList + layout::kPlayItemCount);
    const std::vector<bool> starts = recordingStarts(image, count, input.dated.size());
    ByteOffset record = playList + layout::kFirstPlayItem;
    for (std::uint32_t i = 0; i < count; ++i) {
        require(contains(image, record, layout::kItemOut + 4), "a PlayItem is inside the file");
        const std::uint32_t ticks =
            be32(image, record + layout::kItemOut) - be32(image, record + layout::kItemIn);
        input.items.push_back(
            {std::string(reinterpret_cast<const char*>(image.data) + record + layout::kItemClipName,
                         kClipNameLength),
             ticks / 45, starts[i]});
        record += 2 + be16(image, record);
    }
    require(std::count(starts.begin(), starts.end(), true) <= std::ssize(input.dated),
            "every recording has its dated scene");
    return input;
}

using ExpectedFiles = std::map<std::string, std::string>;

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    require(static_cast<bool>(in), "a subtitle file can be read back");
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Checks the scratch directory against the files expected and empties it.
void requireAndClearOutput(const ExpectedFiles& expected) {
    std::size_t found = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratchDirectory(), error)) {
        const std::string name = entry.path().filename().string();
        const auto file = expected.find(name);
        require(file != expected.end(), "nothing but playlist.srt and the item files is written");
        require(entry.is_regular_file(), "the output files are regular files");
        require(contentsOf(entry.path()) == file->second,
                "each subtitle file holds exactly the cues its PlayItems ask for");
        ++found;
        fs::remove(entry.path(), error);
    }
    require(!error, "the scratch directory can be listed and emptied");
    require(found == expected.size(), "every item file and playlist.srt is written");
}

// The input as a file beside the scratch directory, for the program to load.
std::string inputFile(const std::uint8_t* data, std::size_t size) {
    std::string path = scratchDirectory().string() + ".mpls";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr, "the input file can be created");
    require(std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
            "the input file is written");
    return path;
}

} // namespace

void prepareHarness() {
    makeScratchDirectory("datesrt-fuzz");
    // The console prints a few lines per PlayItem for every input; nobody reads them here.
    const int devNull = ::open("/dev/null", O_WRONLY);
    require(devNull >= 0 && ::dup2(devNull, STDOUT_FILENO) >= 0, "the console goes to /dev/null");
    ::close(devNull);
}

void runImage(const std::uint8_t* data, std::size_t size) {
    // The program refuses files of 2 GiB or more before reading them.
    if (size > INT32_MAX) {
        return;
    }
    const ByteView view{data, static_cast<std::uint32_t>(size)};
    static PlayItemTable table;
    const PlaylistRead read = readPlaylist(view, table);
    ExpectedFiles expected;
    if (!read.failure) {
        const ModelInput model = modelInputOf(view);
        std::uint64_t cues = 0;
        for (const test::ModelItem& item : model.items) {
            cues += cuesOf(item.durationMs);
        }
        if (cues > kMaxCuesWritten) {
            return;
        }
        expected = test::modelCues(model.items, model.dated).files;
    }
    std::string path = inputFile(data, size);
    {
        const InScratchDirectory inScratch;
        char program[] = "datesrt";
        char* argv[] = {program, path.data(), nullptr};
        const int status = runDatesrt(2, argv);
        flushConsole();
        require(status == (read.failure ? -1 : 0),
                "a run ends with -1 exactly when the reader refuses its playlist");
        requireAndClearOutput(expected);
    }
    std::remove(path.c_str());
}

} // namespace datesrt::fuzz
