#include "harness.hpp"

#include "scratch.hpp"

#include "check_refusals.hpp"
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

#include "datesrt/messages.hpp"
#include "driver/run.hpp"
#include "bytes/byte_reader.hpp"
#include "playlist/play_list_mark.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "output/out_stream.hpp"
#include "subtitle/subtitle_writer.hpp"

namespace datesrt::fuzz {

namespace {

namespace fs = std::filesystem;

std::uint64_t cuesOf(std::uint32_t durationMs) {
    return durationMs / 1000 + (durationMs % 1000 != 0 ? 1 : 0);
}

// The total number of cues the PlayItems of a checked playlist ask for.
std::uint64_t totalCues(ImageView image, const CheckedPlaylist& checked) {
    std::uint64_t total = 0;
    RecordCursor records{0, checked.firstPlayItem};
    while (records.index < *checked.playItemCount) {
        PlayItemInfo info;
        require(readPlayItem(image, records, info), "the checks found every record inside");
        total += cuesOf(info.durationMs);
    }
    return total;
}

// A scene record's BCD fields as the tests' model takes them. Digits are not validated, as the
// program does not validate them: 0xFF is 165, and the model follows such fields.
test::SceneDesc sceneOf(ImageView image, FilePos scene) {
    const auto bcd = [&](FilePos offset) {
        const unsigned byte = readU8(image, scene + offset);
        return static_cast<std::uint8_t>((byte >> 4) * 10 + (byte & 0x0F));
    };
    return test::SceneDesc{static_cast<std::uint16_t>(bcd(SceneRecordLayout::kYear) * 100 +
                                                      bcd(SceneRecordLayout::kYear + 1)),
                           bcd(SceneRecordLayout::kMonth),
                           bcd(SceneRecordLayout::kDay),
                           bcd(SceneRecordLayout::kHour),
                           bcd(SceneRecordLayout::kMinute),
                           bcd(SceneRecordLayout::kSecond)};
}

// Which PlayItems begin a recording and take a dated scene: every one, unless entry marks lead
// the scenes; then those of the entry marks.
std::vector<bool> recordingStarts(ImageView image, const CheckedPlaylist& checked) {
    std::vector<bool> starts(*checked.playItemCount, !checked.entryMarks);
    if (checked.entryMarks) {
        RecordCursor cursor{0, checked.entryMarks->firstMarkPosition};
        EntryMark mark;
        while (nextEntryMark(image, *checked.entryMarks, cursor, mark)) {
            require(mark.playItem < starts.size(), "an entry mark stands in a PlayItem");
            starts[mark.playItem] = true;
        }
    }
    require(starts.empty() || starts[0], "the first PlayItem begins a recording");
    return starts;
}

using ExpectedFiles = std::map<std::string, std::string>;

// Every file the writer should leave, with its bytes, from the tests' plain model of the cues
// (tests/cue_model.hpp), fed with what the checks read from the image.
ExpectedFiles expectedFiles(ImageView image, const CheckedPlaylist& checked) {
    const std::vector<bool> starts = recordingStarts(image, checked);
    std::vector<test::ModelItem> items;
    RecordCursor records{0, checked.firstPlayItem};
    while (records.index < *checked.playItemCount) {
        const bool begins = starts[records.index];
        PlayItemInfo info;
        require(readPlayItem(image, records, info), "the checks found every record inside");
        items.push_back(
            {std::string(info.clipName, sizeof info.clipName), info.durationMs, begins});
    }
    std::vector<test::SceneDesc> dated;
    RecordCursor cursor{0, checked.scenes.firstScenePosition};
    for (SceneRecord scene; nextDatedScene(image, checked.scenes, cursor, scene);) {
        dated.push_back(sceneOf(image, scene.position));
    }
    require(std::count(starts.begin(), starts.end(), true) <= std::ssize(dated),
            "every recording has its dated scene");
    return test::modelCues(items, dated).files;
}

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

void writeFiles(ImageView image, const CheckedPlaylist& checked) {
    OutStream playlistSrt;
    require(openPlaylistSrt(playlistSrt), "playlist.srt opens in the scratch directory");
    const WriteOutcome outcome =
        writeSubtitleFiles(image, *checked.playItemCount, checked.firstPlayItem, checked.scenes,
                           checked.entryMarks, playlistSrt);
    require(outcome.status == WriteStatus::Done, "every item file opens and is written");
    require(closeOutStream(playlistSrt), "playlist.srt is written and closed");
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
    const auto image = std::make_unique<std::uint8_t[]>(size);
    std::copy(data, data + size, image.get());
    const ImageView view{image.get(), static_cast<std::uint32_t>(size)};
    const InScratchDirectory inScratch;

    const CheckedPlaylist checked = checkPlaylist(view);
    if (checked.failure) {
        require(test::checkRefusal(*checked.failure) != nullptr,
                "a refusal names one of the check messages");
        requireAndClearOutput({});
        return;
    }
    if (totalCues(view, checked) > kMaxCuesWritten) {
        requireAndClearOutput({});
        return;
    }
    const ExpectedFiles expected = expectedFiles(view, checked);
    writeFiles(view, checked);
    flushConsole();
    requireAndClearOutput(expected);
}

} // namespace datesrt::fuzz
