#include "files/safe_write.hpp"

#include <cstring>
#include <ctime>
#include <string_view>

#include "files/destinations.hpp"
#include "files/safe_write_parts.hpp"
#include "names/device_names.hpp"

namespace datesrt {

namespace {

// A number for fresh names that another run, started at the same time, is unlikely to take.
std::uint32_t nextRandom() {
    static std::uint32_t state = 0;
    if (state == 0) {
        state = files::processSeed() * 2654435761u;
        state ^= static_cast<std::uint32_t>(std::time(nullptr));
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
               char (&name)[kOutputNameSize]) {
    const unsigned long n = attempt < kCountedTries ? attempt : nextRandom();
    const int length = std::snprintf(name, sizeof name, "%.*s%s.%lu.part",
                                     static_cast<int>(startLength), start, stem, n);
    return length > 0 && static_cast<std::size_t>(length) < sizeof name;
}

bool closeFile(OutputFile& output) {
    if (output.file == nullptr) {
        return false;
    }
    const bool flushed = std::fflush(output.file) == 0 && std::ferror(output.file) == 0;
    const bool closed = std::fclose(output.file) == 0;
    output.file = nullptr;
    return flushed && closed;
}

} // namespace files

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
    if (isWindowsDeviceName(std::string_view(destination + folderLength, length - folderLength))) {
        return OutputFailure::DeviceName;
    }
    if (length >= kMaxOutputPath || folder.handle == -1) {
        return OutputFailure::CannotCreate;
    }
    std::memcpy(output.destination, destination, length + 1);
    output.name = output.destination + folderLength;
    output.folder = &folder;
    return files::createInFolder(output, replaceAny);
}

} // namespace datesrt
