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

#include "datesrt/messages.hpp"
#include "driver/run.hpp"
#include "playlist/playlist_header.hpp"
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

// Every file the writer should leave, with the number of cues in it. A clip name that repeats
// names the same file again, which then holds the later PlayItem's cues only.
using ExpectedFiles = std::map<std::string, std::uint64_t>;

ExpectedFiles expectedFiles(ImageView image, const CheckedPlaylist& checked) {
    ExpectedFiles files;
    std::uint64_t total = 0;
    FilePos record = checked.firstPlayItem;
    for (std::uint16_t index = 0; index < checked.playItemCount; ++index) {
        // The checks have made sure that every record is inside the image.
        const PlayItemRead read = readPlayItem(image, record);
        const std::uint64_t cues = cuesOf(read.info.durationMs);
        files[std::string(read.info.clipName, sizeof read.info.clipName) + ".srt"] = cues;
        total += cues;
        record = read.nextPosition;
    }
    files[kPlaylistSrtName] = total;
    return files;
}

std::uint64_t totalCues(const ExpectedFiles& files) {
    return files.at(kPlaylistSrtName);
}

// A file of `cues` cue blocks has four lines per cue, each ended by CR LF, and no other CR or
// LF: the texts are digits, blanks and punctuation.
void requireCueBlocks(const fs::path& file, std::uint64_t cues) {
    std::ifstream in(file, std::ios::binary);
    require(static_cast<bool>(in), "a subtitle file can be read back");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::uint64_t lineEnds = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            require(i + 1 < bytes.size() && bytes[i + 1] == '\n', "every CR starts a CR LF");
            ++lineEnds;
            ++i;
        } else {
            require(bytes[i] != '\n', "every LF is part of a CR LF");
        }
    }
    require(lineEnds == 4 * cues, "a subtitle file holds four lines per cue");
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
        requireCueBlocks(entry.path(), file->second);
        ++found;
        fs::remove(entry.path(), error);
    }
    require(!error, "the scratch directory can be listed and emptied");
    require(found == expected.size(), "every item file and playlist.srt is written");
}

constexpr std::size_t kPlaylistBufferSize = std::size_t{1} << 16;
char playlistBuffer[kPlaylistBufferSize];

void writeFiles(ImageView image, const CheckedPlaylist& checked) {
    OutStream playlistSrt;
    require(openOutStream(playlistSrt, kPlaylistSrtName, playlistBuffer, kPlaylistBufferSize),
            "playlist.srt opens in the scratch directory");
    const WriteOutcome outcome = writeSubtitleFiles(
        image, checked.playItemCount, checked.firstPlayItem, checked.scenes, playlistSrt);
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

    CheckedPlaylist checked;
    const MessageKey failure = checkPlaylist(view, checked);
    flushConsole();
    if (failure != kMessageCount) {
        require(isCheckFailure(failure), "a refusal names one of the check messages");
        requireAndClearOutput({});
        return;
    }
    const ExpectedFiles expected = expectedFiles(view, checked);
    if (totalCues(expected) > kMaxCuesWritten) {
        requireAndClearOutput({});
        return;
    }
    writeFiles(view, checked);
    flushConsole();
    requireAndClearOutput(expected);
}

} // namespace datesrt::fuzz
