// The run sequence: one straight pass; the first failure prints its message, releases what is
// held (open files first, then the image) and ends the run with -1.
#include "driver/run.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "datesrt/messages.hpp"
#include "playlist/play_list_mark.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "subtitle/file_names.hpp"
#include "output/out_stream.hpp"
#include "subtitle/subtitle_writer.hpp"

namespace datesrt {

namespace {

constexpr int kFailure = -1;

// The playlist is read with the system's own calls, not stdio's: a FILE would add a 1-byte read
// of its own, a second seek and a buffer to copy the bytes through. The Windows C runtime has
// the same calls with a leading underscore, a 64-bit seek and a binary mode to ask for, but no
// read at a position.
#ifdef _WIN32
int openForReading(const char* path) {
    return _open(path, _O_RDONLY | _O_BINARY);
}
void closeFile(int fd) {
    _close(fd);
}
// On Windows `long` has 32 bits, and a 32-bit seek would take a file of 4 GiB and 8 bytes for
// one of 8 bytes: the 64-bit seek sees the whole size.
std::int64_t seekToEnd(int fd) {
    return _lseeki64(fd, 0, SEEK_END);
}
std::int64_t readNext(int fd, void* bytes, std::size_t count) {
    return _read(fd, bytes, static_cast<unsigned>(count));
}
std::int64_t readAt(int fd, void* bytes, std::size_t count, std::size_t position) {
    if (_lseeki64(fd, static_cast<std::int64_t>(position), SEEK_SET) < 0) {
        return -1;
    }
    return readNext(fd, bytes, count);
}
#else
int openForReading(const char* path) {
    return open(path, O_RDONLY);
}
void closeFile(int fd) {
    close(fd);
}
std::int64_t seekToEnd(int fd) {
    return lseek(fd, 0, SEEK_END);
}
std::int64_t readNext(int fd, void* bytes, std::size_t count) {
    return read(fd, bytes, count);
}
std::int64_t readAt(int fd, void* bytes, std::size_t count, std::size_t position) {
    return pread(fd, bytes, count, static_cast<off_t>(position));
}
#endif

// Reads `count` bytes from the start of the file into `bytes`. A read may give fewer bytes than
// asked (Linux gives at most 2 GiB less 4 KiB at once), so it reads on until all are there.
// False when the file ends or fails first: it shrank, or it is a directory.
bool readFromStart(int fd, std::uint8_t* bytes, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const std::int64_t n = readAt(fd, bytes + got, count - got, got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Closes the file when the load ends.
struct InputFile {
    int fd = -1;
    explicit InputFile(int opened) : fd(opened) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { release(); }
    void release() {
        if (fd >= 0) {
            closeFile(fd);
            fd = -1;
        }
    }
};

// Whether the file can be read, asked only of a file whose size the seek did not give: on Linux
// a directory opens for reading and then fails its reads, and on tmpfs its seek fails too. A
// regular file stands at its end here and reads nothing, without an error.
bool isReadable(int fd) {
    char byte = 0;
    return readNext(fd, &byte, 1) >= 0;
}

// Each of the `count` records from `first` is inside the image and its clip name makes a file
// name of its own in the current directory on every platform.
bool playItemRecordsWritable(ImageView image, FilePos first, std::uint16_t count) {
    RecordCursor records{0, first};
    while (records.index < count) {
        PlayItemInfo info;
        if (!readPlayItem(image, records, info) || !isPortableFileName(info.clipName)) {
            return false;
        }
    }
    return true;
}

// Loads the whole file at `path` into `image`. On failure prints MsgOpenFailed or MsgNoMemory,
// releases what it took and returns false.
bool loadPlaylistImage(const char* path, PlaylistImage& image) {
    InputFile file(openForReading(path));
    if (file.fd < 0) {
        printMessage(MsgOpenFailed);
        return false;
    }
    // The size, by seeking to the end and asking the position: -1 when that fails. A file of
    // 2 GiB or more does not fit the 32-bit size.
    const std::int64_t size = seekToEnd(file.fd);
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
    if (!readFromStart(file.fd, image.bytes.get(), byteCount)) {
        printMessage(MsgOpenFailed);
        file.release();
        image.bytes.reset();
        image.size = 0;
        return false;
    }
    return true;
}

// "playlist.srt" and the item files, each closed and checked; a failure prints its message.
int writeSubtitles(ImageView image, const CheckedPlaylist& checked) {
    OutStream playlistSrt;
    if (!openPlaylistSrt(playlistSrt)) {
        printMessage(MsgPlaylistSrtFailed);
        return kFailure;
    }
    const WriteOutcome outcome =
        writeSubtitleFiles(image, *checked.playItemCount, checked.firstPlayItem, checked.scenes,
                           checked.entryMarks, playlistSrt);
    switch (outcome.status) {
    case WriteStatus::ItemOpenFailed:
        printMessage(MsgItemSrtFailed);
        closeOutStream(playlistSrt);
        return kFailure;
    case WriteStatus::WriteFailed:
        printMessage(MsgWriteFailed, outcome.failedFileName);
        closeOutStream(playlistSrt);
        return kFailure;
    case WriteStatus::Done:
        break;
    }
    if (!closeOutStream(playlistSrt)) {
        printMessage(MsgWriteFailed, kPlaylistSrtName);
        return kFailure;
    }
    return 0;
}

} // namespace

// The checks, in their fixed order; the first one that fails decides the message.
CheckedPlaylist checkPlaylist(ImageView image) {
    CheckedPlaylist checked;
    const auto refuse = [&checked](MessageKey failure) {
        checked.failure = failure;
        return checked;
    };
    if (!hasPlaylistMagic(image)) {
        return refuse(MsgNotPlaylist);
    }
    if (!headerInside(image)) {
        return refuse(MsgNotPlaylistExt);
    }
    const FilePos extensionData = locateExtensionData(image);
    if (!extensionDataInside(image, extensionData) || !checkExtensionData(image, extensionData)) {
        return refuse(MsgNotPlaylistExt);
    }
    const FilePos playList = locatePlayList(image);
    if (!playItemCountInside(image, playList)) {
        return refuse(MsgNotPlaylist);
    }
    const std::uint16_t count = readPlayItemCount(image, playList);
    checked.playItemCount = count;

    const FilePos plex = locatePlexBlock(image, extensionData);
    if (!plexHeadInside(image, plex) || !checkPlexHeader(image, plex)) {
        return refuse(MsgBadExtStructure);
    }
    checked.scenes = readSceneTable(image, plex);
    if (!sceneTableSizeMatches(checked.scenes) || !sceneRecordsInside(image, checked.scenes)) {
        return refuse(MsgBadSceneSize);
    }
    // One dated scene a PlayItem pairs them in order. A recording that went on into further
    // clip files has one scene for all of them; its entry mark says where it begins.
    checked.firstPlayItem = firstPlayItemPosition(playList);
    const std::uint16_t datedScenes = countDatedScenes(image, checked.scenes);
    if (datedScenes != count) {
        checked.entryMarks = entryMarksLeadingScenes(image, locatePlayListMark(image),
                                                     checked.firstPlayItem, count, datedScenes);
        if (!checked.entryMarks) {
            return refuse(MsgCountMismatch);
        }
    }
    // Last, so that the writer never meets a broken record half-way through its files.
    if (!playItemRecordsWritable(image, checked.firstPlayItem, count)) {
        return refuse(MsgNotPlaylist);
    }
    return checked;
}

int runDatesrt(int argc, char** argv) {
    if (argc <= 1) {
        printMessage(MsgNoFileName);
        return kFailure;
    }
    printMessage(MsgFileName, argv[1]);
    PlaylistImage image;
    if (!loadPlaylistImage(argv[1], image)) {
        return kFailure;
    }
    const ImageView view = viewOf(image);
    const CheckedPlaylist checked = checkPlaylist(view);
    if (checked.playItemCount) {
        printMessage(MsgPlayItemCount, std::int32_t{*checked.playItemCount});
    }
    if (checked.failure) {
        printMessage(*checked.failure);
        return kFailure;
    }
    return writeSubtitles(view, checked);
}

} // namespace datesrt
