/*
 * Builds the path of a clip's subtitle file, makes the folders it needs, and records what the run
 * has written. destinationOf composes the path in the caller's buffer; makeFoldersOf and folderOf
 * then work on that finished string. The record is a growing array of file identities paired with
 * clip indexes: reserveWritten makes the room, noteWritten fills it, and writtenEarlier searches
 * it by what is on disk, not by spelling.
 */
#include "files/destinations.hpp"

#include <cstdlib>
#include <cstring>

#include "files/room.hpp"

namespace datesrt {

namespace {

constexpr char kSrt[] = ".srt";
constexpr std::size_t kSrtLength = sizeof kSrt - 1;

} // namespace

Destination destinationOf(const char* clip, const char* below, const char* outputDir,
                          char (&destination)[kPathRoom]) {
    const std::size_t folderLength = folderPartLength(clip);
    const char* base = clip + folderLength;
    std::size_t baseLength = std::strlen(base);
    // Only the last dot counts: "a.b.MTS" gives "a.b.srt", while ".MTS" keeps its whole name and
    // gives ".MTS.srt".
    const char* dot = std::strrchr(base, '.');
    if (dot != nullptr && dot != base) {
        baseLength = static_cast<std::size_t>(dot - base);
    }
    if (baseLength == 0 || baseLength + kSrtLength > kMaxName) {
        return Destination::NoName;
    }
    const char* folder = outputDir != nullptr ? outputDir : clip;
    std::size_t length = outputDir != nullptr ? std::strlen(outputDir) : folderLength;
    const bool addSeparator =
        outputDir != nullptr && length > 0 && !isPathSeparator(folder[length - 1]);
    // The folders kept below -o's: those of the clip's path from `below` to its name.
    const std::size_t keptLength =
        outputDir != nullptr ? static_cast<std::size_t>(base - below) : 0;
    // The whole length is checked before the first copy, so a refused path leaves `destination`
    // untouched.
    if (!pathFits(length + (addSeparator ? 1 : 0) + keptLength + baseLength + kSrtLength)) {
        return Destination::TooLong;
    }
    std::memcpy(destination, folder, length);
    if (addSeparator) {
        destination[length++] = kPathSeparator;
    }
    std::memcpy(destination + length, below, keptLength);
    length += keptLength;
    std::memcpy(destination + length, base, baseLength);
    // The extra byte is kSrt's terminating zero, which ends the path.
    std::memcpy(destination + length + baseLength, kSrt, kSrtLength + 1);
    return Destination::Made;
}

bool makeFoldersOf(const char* destination, std::size_t from) {
    char path[kPathRoom];
    const std::size_t end = folderPartLength(destination);
    std::memcpy(path, destination, end);
    for (std::size_t i = from; i < end; ++i) {
        // A leading separator, or the second of two in a row, ends no new folder name. From byte 4
        // of "out/2011/STREAM/00000.srt" this makes "out/2011", then "out/2011/STREAM", parents
        // first.
        if (isPathSeparator(path[i]) && i > 0 && !isPathSeparator(path[i - 1])) {
            path[i] = '\0';
            const bool made = makeFolder(path);
            path[i] = destination[i];
            if (!made) {
                return false;
            }
        }
    }
    return true;
}

void folderOf(const char* destination, char (&folder)[kPathRoom]) {
    const std::size_t length = folderPartLength(destination);
    if (length == 0) {
        std::memcpy(folder, ".", 2);
        return;
    }
    std::memcpy(folder, destination, length);
    folder[length] = '\0';
}

bool reserveWritten(WrittenFiles& written) {
    return makeRoom(written.files, written.capacity, written.count, 1);
}

void noteWritten(WrittenFiles& written, const FileId& id, std::size_t clip) {
    if (written.count < written.capacity) {
        written.files[written.count++] = {id, clip};
    }
}

bool writtenEarlier(const WrittenFiles& written, const char* destination, std::size_t& clip) {
    FileId id;
    // A name that cannot be looked up counts as not written; with an empty record the disk is not
    // asked.
    if (written.count == 0 || !nameIdOf(destination, id)) {
        return false;
    }
    for (std::size_t i = 0; i < written.count; ++i) {
        if (sameFile(written.files[i].id, id)) {
            clip = written.files[i].clip;
            return true;
        }
    }
    return false;
}

void releaseWritten(WrittenFiles& written) {
    std::free(written.files);
    // Back to an empty record, so no pointer to the freed array stays behind.
    written = WrittenFiles{};
}

} // namespace datesrt
