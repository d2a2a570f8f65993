// The run sequence: one straight pass; the first failure prints its message, releases what is
// held (open files first, then the image) and ends the run with -1.
#include "driver/run.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "datesrt/messages.hpp"
#include "playlist/play_list_mark.hpp"
#include "playlist/playlist_header.hpp"
#include "playlist/scene_table.hpp"
#include "subtitle/file_names.hpp"
#include "subtitle/out_stream.hpp"
#include "subtitle/subtitle_writer.hpp"

namespace datesrt {

namespace {

constexpr int kFailure = -1;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// Opening a directory for reading succeeds on Linux; its first read then fails. An empty file
// reads end-of-file without an error and is fine.
bool isReadable(std::FILE* file) {
    return !(std::fgetc(file) == EOF && std::ferror(file));
}

// The size, by seeking to the end and asking the position; -1 when that fails. On Windows
// `long` has 32 bits, so ftell would take a file of 4 GiB and 8 bytes for one of 8 bytes: the
// 64-bit calls see the whole size there.
std::int64_t querySize(std::FILE* file) {
#ifdef _WIN32
    _fseeki64(file, 0, SEEK_END);
    return _ftelli64(file);
#else
    std::fseek(file, 0, SEEK_END);
    return std::ftell(file);
#endif
}

// Each of the `count` records from `first` is inside the image and its clip name makes a file
// name of its own in the current directory on every platform.
bool playItemRecordsWritable(ImageView image, FilePos first, std::uint16_t count) {
    RecordCursor records{0, first};
    while (records.index < count) {
        PlayItemInfo info;
        if (!nextPlayItem(image, records, info) || !isPortableFileName(info.clipName)) {
            return false;
        }
    }
    return true;
}

// Loads the whole file at `path` into `image`. On failure prints MsgOpenFailed or MsgNoMemory,
// releases what it took and returns false.
bool loadPlaylistImage(const char* path, PlaylistImage& image) {
    InputFile file(std::fopen(path, "rb"));
    if (file) {
        // One read into the image: stdio's own buffer would only copy the bytes again.
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
    }
    if (!file || !isReadable(file.get())) {
        printMessage(MsgOpenFailed);
        return false;
    }
    const std::int64_t size = querySize(file.get());
    std::rewind(file.get());
    // A failed size query gives -1; a file of 2 GiB or more does not fit the 32-bit size.
    if (size < 0 || size > INT32_MAX) {
        printMessage(MsgNoMemory);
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
    // shrank, a read error) is refused.
    if (std::fread(image.bytes.get(), 1, byteCount, file.get()) != byteCount) {
        printMessage(MsgOpenFailed);
        file.reset();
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
