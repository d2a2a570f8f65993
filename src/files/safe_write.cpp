/*
 * Carries an output file from creation to its final name, leaving the system's own steps to the
 * functions in files::. createOutput checks and records the destination, and commitOutput readies,
 * closes and renames what was written; a commit that fails is discarded. An output keeps a pointer
 * to its folder, so one that is not committed has to be discarded before that folder goes.
 */
#include "files/safe_write.hpp"

#include <cstring>
#include <ctime>
#include <string_view>

#include "files/safe_write_parts.hpp"
#include "files/scratch_file.hpp"
#include "names/device_names.hpp"

namespace datesrt {

namespace {

// A number for fresh names that another run, started at the same time, is unlikely to take.
std::uint32_t nextRandom() {
    static std::uint32_t state = 0;
    if (state == 0) {
        state = files::processSeed() * 2654435761u;
        state ^= static_cast<std::uint32_t>(std::time(nullptr));
        // xorshift never leaves 0, and 0 also marks the state as unseeded, so one bit is forced
        // on.
        state |= 1;
    }
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

namespace files {

bool freshName(const char* start, std::size_t startLength, const char* stem, unsigned attempt,
               char (&name)[kPathRoom]) {
    const unsigned long n = attempt < kCountedTries ? attempt : nextRandom();
    const int length = std::snprintf(name, sizeof name, "%.*s%s.%lu.part",
                                     static_cast<int>(startLength), start, stem, n);
    // snprintf returns the length it wanted, so a name cut short is caught here.
    return length > 0 && static_cast<std::size_t>(length) < sizeof name;
}

bool closeFile(OutputFile& output) {
    if (output.file == nullptr) {
        return false;
    }
    // ferror reports a write that failed earlier, which a flush that succeeds now would not show.
    const bool flushed = std::fflush(output.file) == 0 && std::ferror(output.file) == 0;
    const bool closed = std::fclose(output.file) == 0;
    // fclose ends the stream even when it fails, so the pointer is cleared either way.
    output.file = nullptr;
    return flushed && closed;
}

} // namespace files

bool openOutputFolder(OutputFolder& folder, const char* path) {
    closeOutputFolder(folder);
    const std::size_t length = std::strlen(path);
    if (!pathFits(length) || !files::openFolderHandle(path, folder.handle)) {
        return false;
    }
    std::memcpy(folder.path, path, length + 1);
    return true;
}

void closeOutputFolder(OutputFolder& folder) {
    if (folder.handle != -1) {
        files::closeFolderHandle(folder.handle);
        folder.handle = -1;
    }
}

OutputFolder::~OutputFolder() {
    closeOutputFolder(*this);
}

OutputFile::~OutputFile() {
    discardOutput(*this);
}

OutputFailure createOutput(OutputFile& output, const OutputFolder& folder, const char* destination,
                           bool replaceAny) {
    discardOutput(output);
    const std::size_t length = std::strlen(destination);
    const std::size_t folderLength = folderPartLength(destination);
    // Only the last part is checked: "NUL.srt" of "STREAM/NUL.srt".
    if (isWindowsDeviceName(std::string_view(destination + folderLength, length - folderLength))) {
        return OutputFailure::DeviceName;
    }
    if (!pathFits(length) || folder.handle == -1) {
        return OutputFailure::CannotCreate;
    }
    std::memcpy(output.destination, destination, length + 1);
    // Points into the output's own copy, not the caller's string.
    output.name = output.destination + folderLength;
    output.folder = &folder;
    return files::createInFolder(output, replaceAny);
}

std::FILE* createScratchFile(const OutputFolder* folder) {
    if (folder != nullptr) {
        return files::createScratchIn(*folder);
    }
    OutputFolder current;
    return openOutputFolder(current, ".") ? files::createScratchIn(current) : nullptr;
}

bool commitOutput(OutputFile& output) {
    if (output.file == nullptr) {
        return false;
    }
    bool done = files::readyToClose(output);
    // closeFile stands before the && so that the file is closed even when readying it failed.
    done = files::closeFile(output) && done;
    done = done && files::putInPlace(output);
    if (!done) {
        discardOutput(output);
    }
    return done;
}

// After a successful commit the stream and the fresh name are both gone, so the destructor's call
// removes nothing.
void discardOutput(OutputFile& output) {
    if (output.file != nullptr) {
        std::fclose(output.file);
        output.file = nullptr;
    }
    files::removePart(output);
    output.unnamed = false;
}

} // namespace datesrt
