#include "harness.hpp"

#include <fcntl.h>
#include <unistd.h>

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
#include "playlist/image_reader.hpp"
#include "playlist/play_list_mark.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "subtitle/out_stream.hpp"
#include "subtitle/subtitle_writer.hpp"

namespace datesrt::fuzz {

namespace {

namespace fs = std::filesystem;

void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "datesrt fuzz harness: broken promise: %s\n", promise);
        std::abort();
    }
}

fs::path scratchDirectory;
int scratchFd = -1;
int callerFd = -1;

// The writer creates its files in the current directory, so each input runs inside the scratch
// directory; between inputs libFuzzer is back in the caller's, where its relative corpus and
// artifact paths point.
class InScratchDirectory {
  public:
    InScratchDirectory() { require(::fchdir(scratchFd) == 0, "the scratch directory is entered"); }
    ~InScratchDirectory() { require(::fchdir(callerFd) == 0, "the caller's directory is back"); }
    InScratchDirectory(const InScratchDirectory&) = delete;
    InScratchDirectory& operator=(const InScratchDirectory&) = delete;
};

void removeScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(scratchDirectory, ignored);
}

// The failures the check sequence may give; anything else would print a wrong message.
bool isCheckFailure(MessageKey key) {
    switch (key) {
    case MsgNotPlaylist:
    case MsgNotPlaylistExt:
    case MsgBadExtStructure:
    case MsgBadSceneSize:
    case MsgCountMismatch:
        return true;
    default:
        return false;
    }
}

std::uint64_t cuesOf(std::uint32_t durationMs) {
    return durationMs / 1000 + (durationMs % 1000 != 0 ? 1 : 0);
}

// The total number of cues the PlayItems of a checked playlist ask for.
std::uint64_t totalCues(ImageView image, const CheckedPlaylist& checked) {
    std::uint64_t total = 0;
    FilePos record = checked.firstPlayItem;
    for (std::uint16_t index = 0; index < *checked.playItemCount; ++index) {
        // The checks have made sure that every record is inside the image.
        const PlayItemRead read = readPlayItem(image, record);
        total += cuesOf(read.info.durationMs);
        record = read.nextPosition;
    }
    return total;
}

// A reference model of the subtitle files, written for plainness rather than speed, so that the
// writer's fast paths (texts kept from cue to cue and patched in place) are compared with
// something that formats every line afresh. Cue times are plain millisecond counts here.

// The recording clock as plain numbers, advanced with the same rules: Gregorian leap years, and
// a month outside 1..12 counts 31 days.
struct ModelClock {
    unsigned year, month, day, hour, minute, second;
};

unsigned bcd(unsigned byte) {
    return (byte >> 4) * 10 + (byte & 0x0F);
}

ModelClock modelClock(ImageView image, FilePos scene) {
    const unsigned high = readU8(image, scene + SceneRecordLayout::kYear);
    const unsigned low = readU8(image, scene + SceneRecordLayout::kYear + 1);
    return ModelClock{bcd(high) * 100 + bcd(low),
                      bcd(readU8(image, scene + SceneRecordLayout::kMonth)),
                      bcd(readU8(image, scene + SceneRecordLayout::kDay)),
                      bcd(readU8(image, scene + SceneRecordLayout::kHour)),
                      bcd(readU8(image, scene + SceneRecordLayout::kMinute)),
                      bcd(readU8(image, scene + SceneRecordLayout::kSecond))};
}

unsigned monthLength(unsigned year, unsigned month) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 31;
    }
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

void advance(ModelClock& c) {
    const unsigned length = monthLength(c.year, c.month);
    if (++c.second < 60) {
        return;
    }
    c.second = 0;
    if (++c.minute < 60) {
        return;
    }
    c.minute = 0;
    if (++c.hour < 24) {
        return;
    }
    c.hour = 0;
    if (++c.day <= length) {
        return;
    }
    c.day = 1;
    if (++c.month <= 12) {
        return;
    }
    c.month = 1;
    ++c.year;
}

void appendCueTime(std::string& out, std::uint64_t ms) {
    char text[40];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu,%03llu",
                  static_cast<unsigned long long>(ms / 3600000),
                  static_cast<unsigned long long>(ms / 60000 % 60),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
    out += text;
}

// One cue block: number, timing line, date-time, empty line; every line end CR LF.
void appendCue(std::string& out, std::uint64_t number, std::uint64_t startMs, std::uint64_t endMs,
               const ModelClock& c) {
    out += std::to_string(number) + "\r\n";
    appendCueTime(out, startMs);
    out += " --> ";
    appendCueTime(out, endMs);
    char text[64];
    std::snprintf(text, sizeof text, "\r\n%04u/%02u/%02u %02u:%02u:%02u\r\n\r\n", c.year, c.month,
                  c.day, c.hour, c.minute, c.second);
    out += text;
}

// Which PlayItems begin a recording and take a dated scene: every one, unless entry marks lead
// the scenes; then those of the entry marks.
std::vector<bool> recordingStarts(ImageView image, const CheckedPlaylist& checked) {
    std::vector<bool> starts(*checked.playItemCount, !checked.entryMarks);
    if (checked.entryMarks) {
        MarkCursor cursor{0, checked.entryMarks->firstMarkPosition};
        EntryMark mark;
        while (nextEntryMark(image, *checked.entryMarks, cursor, mark)) {
            require(mark.playItem < starts.size(), "an entry mark stands in a PlayItem");
            starts[mark.playItem] = true;
        }
    }
    require(starts.empty() || starts[0], "the first PlayItem begins a recording");
    return starts;
}

// A recording's clock, moved on to the second in which a PlayItem starts: the scene's time plus
// the whole seconds of the milliseconds recorded before it.
struct ModelRecording {
    ModelClock clock{};
    std::uint64_t clockSeconds = 0; // how far `clock` has been moved on from the scene's time
    std::uint64_t recordedMs = 0;   // of the recording, before the current PlayItem
};

ModelClock clockAtPlayItem(ModelRecording& recording) {
    while (recording.clockSeconds < recording.recordedMs / 1000) {
        advance(recording.clock);
        ++recording.clockSeconds;
    }
    return recording.clock;
}

// Every file the writer should leave, with its bytes. A clip name that repeats names the same
// file again, which then holds the later PlayItem's cues only.
using ExpectedFiles = std::map<std::string, std::string>;

ExpectedFiles expectedFiles(ImageView image, const CheckedPlaylist& checked) {
    ExpectedFiles files;
    std::string playlist;
    std::uint64_t playlistNumber = 1;
    std::uint64_t playlistMs = 0;
    SceneCursor cursor{0, checked.scenes.firstScenePosition};
    const std::vector<bool> starts = recordingStarts(image, checked);
    ModelRecording recording;
    FilePos record = checked.firstPlayItem;
    for (std::uint16_t index = 0; index < *checked.playItemCount; ++index) {
        const PlayItemRead read = readPlayItem(image, record);
        if (starts[index]) {
            SceneRecord scene;
            require(nextDatedScene(image, checked.scenes, cursor, scene),
                    "every recording has its dated scene");
            recording = ModelRecording{modelClock(image, scene.position), 0, 0};
        }
        ModelClock clock = clockAtPlayItem(recording);
        recording.recordedMs += read.info.durationMs;
        std::string item;
        const std::uint32_t wholeSeconds = read.info.durationMs / 1000;
        const std::uint32_t remainder = read.info.durationMs % 1000;
        for (std::uint32_t cue = 0; cue < wholeSeconds; ++cue) {
            appendCue(playlist, playlistNumber++, playlistMs, playlistMs + 1000, clock);
            appendCue(item, cue + 1, cue * 1000ULL, (cue + 1) * 1000ULL, clock);
            playlistMs += 1000;
            advance(clock);
        }
        if (remainder != 0) {
            appendCue(playlist, playlistNumber++, playlistMs, playlistMs + remainder, clock);
            appendCue(item, wholeSeconds + 1ULL, wholeSeconds * 1000ULL,
                      wholeSeconds * 1000ULL + remainder, clock);
            playlistMs += remainder;
        }
        files[std::string(read.info.clipName, sizeof read.info.clipName) + ".srt"] =
            std::move(item);
        record = read.nextPosition;
    }
    files[kPlaylistSrtName] = std::move(playlist);
    return files;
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
    for (const fs::directory_entry& entry : fs::directory_iterator(scratchDirectory, error)) {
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
    std::string pattern = (fs::temp_directory_path() / "datesrt-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
    scratchDirectory = pattern;
    scratchFd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    callerFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    require(scratchFd >= 0 && callerFd >= 0, "the scratch and the caller's directory open");
    std::atexit(removeScratchDirectory);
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
        require(isCheckFailure(*checked.failure), "a refusal names one of the check messages");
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
