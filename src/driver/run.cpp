// The run sequence: one straight pass; the first failure prints its message, releases what is
// held (open files first, then the image) and ends the run with -1.
#include "driver/run.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bytes/byte_reader.hpp"
#include "cues/recording_clock.hpp"
#include "datesrt/messages.hpp"
#include "datesrt/records.hpp"
#include "driver/usage_text.hpp"
#include "files/input_file.hpp"
#include "output/out_file.hpp"
#include "playlist/read_playlist.hpp"
#include "subtitle/file_names.hpp"
#include "subtitle/subtitle_writer.hpp"

namespace datesrt {

namespace {

constexpr int kFailure = -1;

// Releases a block from std::malloc. The image comes from malloc rather than new[], so that the
// program needs no operator new from the C++ run-time library.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

// The whole playlist file in one heap block, exactly as many bytes as the size query reported,
// with that size. Read-only once loaded.
struct PlaylistImage {
    std::unique_ptr<std::uint8_t, FreeDeleter> bytes;
    std::int32_t size = 0;
};

ByteView viewOf(const PlaylistImage& image) {
    return ByteView{image.bytes.get(), static_cast<std::uint32_t>(image.size)};
}

// The records of the PlayItems, in static storage (records.hpp).
PlayItemTable playItems;

// Closes the file when the load ends.
struct InputFile {
    int fd = -1;
    explicit InputFile(int opened) : fd(opened) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { release(); }
    void release() {
        if (fd >= 0) {
            closeInput(fd);
            fd = -1;
        }
    }
};

// Whether the file can be read, asked only of a file whose size the seek did not give: on Linux
// a directory opens for reading and then fails its reads, and on tmpfs its seek fails too. A
// regular file stands at its end here and reads nothing, without an error.
bool isReadable(int fd) {
    char byte = 0;
    return readInputNext(fd, &byte, 1) >= 0;
}

// Loads the whole file at `path` into `image`. On failure prints MsgOpenFailed or MsgNoMemory,
// releases what it took and returns false.
bool loadPlaylistImage(const char* path, PlaylistImage& image) {
    // The playlist is read with the system's own calls, not stdio's: a FILE would add a 1-byte
    // read of its own, a second seek and a buffer to copy the bytes through.
    InputFile file(openInput(path));
    if (file.fd < 0) {
        printMessage(MsgOpenFailed);
        return false;
    }
    // The size, by seeking to the end and asking the position: -1 when that fails. A file of
    // 2 GiB or more does not fit the 32-bit size.
    const std::int64_t size = seekInputEnd(file.fd);
    if (size < 0 || size > INT32_MAX) {
        printMessage(isReadable(file.fd) ? MsgNoMemory : MsgOpenFailed);
        return false;
    }
    const auto byteCount = static_cast<std::size_t>(size);
    // malloc(0) may give a null pointer: an empty file asks for one byte, and the checks then
    // refuse it as no playlist.
    image.bytes.reset(static_cast<std::uint8_t*>(std::malloc(byteCount == 0 ? 1 : byteCount)));
    if (!image.bytes) {
        printMessage(MsgNoMemory);
        return false;
    }
    image.size = static_cast<std::int32_t>(size);
    // The checks rely on the image holding the whole file: a read that falls short (the file
    // shrank, a read error, a directory) is refused.
    if (!readInputAt(file.fd, 0, image.bytes.get(), byteCount)) {
        printMessage(MsgOpenFailed);
        file.release();
        image.bytes.reset();
        image.size = 0;
        return false;
    }
    return true;
}

// The console's message for the check that refused the file.
MessageKey messageOf(ReadFailure failure) {
    switch (failure) {
    case ReadFailure::NotPlaylist:
        return MsgNotPlaylist;
    case ReadFailure::ExtensionData:
        return MsgNotPlaylistExt;
    case ReadFailure::PlexHeader:
        return MsgBadExtStructure;
    case ReadFailure::SceneTableSize:
        return MsgBadSceneSize;
    case ReadFailure::CountMismatch:
        break;
    }
    return MsgCountMismatch;
}

// One PlayItem: its console lines, its file and its cues. False, the failure printed, when its
// file cannot be opened or written, or a write of "playlist.srt" failed.
bool writePlayItem(SubtitleWriter& writer, const PlayItemRecord& item) {
    char streamFileName[kFileNameBufferSize];
    char itemSrtName[kFileNameBufferSize];
    buildFileName(streamFileName, item.clipName, ".m2ts");
    buildFileName(itemSrtName, item.clipName, ".srt");
    printMessage(MsgItemStreamName, streamFileName);
    printMessage(MsgItemSrtName, itemSrtName);
    if (!openItemSrt(writer, itemSrtName)) {
        printMessage(MsgItemSrtFailed);
        return false;
    }
    char dateTime[kDateTimeBufferSize] = {};
    formatDateTime(item.start, dateTime);
    printMessage(MsgSceneDate, dateTime);
    writePlayItemCues(writer, item);
    if (!closeItemSrt(writer)) {
        printMessage(MsgWriteFailed, itemSrtName);
        return false;
    }
    if (playlistSrtFailed(writer)) {
        printMessage(MsgWriteFailed, kPlaylistSrtName);
        return false;
    }
    return true;
}

// Whether every output name may be written, looked at before the first file is: a link, a
// FIFO, a device or a directory at "playlist.srt" or at a PlayItem's name is refused with the
// message of a file that cannot be opened, the PlayItem's after the line that names its file,
// and the run writes nothing.
bool outputNamesReplaceable(const PlayItemTable& table) {
    if (!isReplaceableName(kPlaylistSrtName)) {
        printMessage(MsgPlaylistSrtFailed);
        return false;
    }
    for (std::uint32_t index = 0; index < table.count; ++index) {
        const PlayItemRecord& item = table.items[index];
        char itemSrtName[kFileNameBufferSize];
        buildFileName(itemSrtName, item.clipName, ".srt");
        if (!isReplaceableName(itemSrtName)) {
            char streamFileName[kFileNameBufferSize];
            buildFileName(streamFileName, item.clipName, ".m2ts");
            printMessage(MsgItemStreamName, streamFileName);
            printMessage(MsgItemSrtName, itemSrtName);
            printMessage(MsgItemSrtFailed);
            return false;
        }
    }
    return true;
}

// "playlist.srt" and the item files, each closed and checked; a failure prints its message and
// closes "playlist.srt", keeping what was written.
int writeSubtitles(const PlayItemTable& table) {
    if (!outputNamesReplaceable(table)) {
        return kFailure;
    }
    SubtitleWriter writer;
    if (!openPlaylistSrt(writer)) {
        printMessage(MsgPlaylistSrtFailed);
        return kFailure;
    }
    for (std::uint32_t index = 0; index < table.count; ++index) {
        if (!writePlayItem(writer, table.items[index])) {
            closePlaylistSrt(writer);
            return kFailure;
        }
    }
    if (!closePlaylistSrt(writer)) {
        printMessage(MsgWriteFailed, kPlaylistSrtName);
        return kFailure;
    }
    return 0;
}

enum class FirstArgument {
    Playlist, // the argument at `playlist` names the playlist
    None,     // no playlist given
    Help,
    Version,
};

// Only the first argument is read, and it may be one of three options: "--help", "--version",
// or "--", which makes the argument after it the playlist whatever its name. Any other
// argument, "-x" or "-" too, names the playlist as before there were options; a playlist named
// "--help" is given as "./--help" or after "--".
FirstArgument readFirstArgument(int argc, char** argv, int& playlist) {
    playlist = 1;
    if (argc <= 1) {
        return FirstArgument::None;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        return FirstArgument::Help;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        return FirstArgument::Version;
    }
    if (std::strcmp(argv[1], "--") == 0) {
        playlist = 2;
        return argc <= 2 ? FirstArgument::None : FirstArgument::Playlist;
    }
    return FirstArgument::Playlist;
}

} // namespace

int runDatesrt(int argc, char** argv) {
    int playlist = 1;
    switch (readFirstArgument(argc, argv, playlist)) {
    case FirstArgument::Playlist:
        break;
    case FirstArgument::None:
        printMessage(MsgNoFileName);
        return kFailure;
    case FirstArgument::Help:
        printText(kHelpText);
        return 0;
    case FirstArgument::Version:
        printText(kVersionText);
        return 0;
    }
    const char* path = argv[playlist];
    printMessage(MsgFileName, path);
    PlaylistImage image;
    if (!loadPlaylistImage(path, image)) {
        return kFailure;
    }
    const PlaylistRead read = readPlaylist(viewOf(image), playItems);
    if (read.playItemCount) {
        printMessage(MsgPlayItemCount, std::int32_t{*read.playItemCount});
    }
    if (read.failure) {
        printMessage(messageOf(*read.failure));
        return kFailure;
    }
    return writeSubtitles(playItems);
}

} // namespace datesrt
