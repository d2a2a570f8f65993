/*
 * Reads a folder's files whole into a list and later writes that list into other folders with
 * plain system calls, one file after another. The list's order carries through: files are created
 * in the order the loading left them. Clearing a folder is a separate step that the writing does
 * not need, since it truncates what it finds.
 */
#include "floor_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace datesrt::bench {

std::vector<OutputFile> loadOutput(const fs::path& dir) {
    std::vector<OutputFile> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back(OutputFile{
            entry.path().filename().string(),
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    // A directory iterator gives entries in no set order, so sorting makes two loaded lists
    // comparable position by position.
    std::sort(files.begin(), files.end(),
              [](const OutputFile& a, const OutputFile& b) { return a.name < b.name; });
    // The partition must be stable to keep the name order: 00000.srt, 00001.srt, playlist.srt
    // becomes playlist.srt, 00000.srt, 00001.srt.
    std::stable_partition(files.begin(), files.end(),
                          [](const OutputFile& file) { return file.name == "playlist.srt"; });
    return files;
}

void writeOutput(const std::vector<OutputFile>& files, const fs::path& dir, bool intoNull) {
    constexpr std::size_t kWriteSize = std::size_t{1} << 20;
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd < 0) {
        throw std::runtime_error("cannot open " + dir.string());
    }
    for (const OutputFile& file : files) {
        const int fd = intoNull
                           ? open("/dev/null", O_WRONLY)
                           : openat(dirFd, file.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) {
            throw std::runtime_error("cannot create " + file.name + " in " + dir.string());
        }
        // A short write resumes at done; 2.5 MiB takes three calls if none falls short, and an
        // empty file takes none.
        for (std::size_t done = 0; done < file.bytes.size();) {
            const ssize_t wrote =
                write(fd, file.bytes.data() + done, std::min(kWriteSize, file.bytes.size() - done));
            if (wrote <= 0) {
                throw std::runtime_error("cannot write " + file.name + " in " + dir.string());
            }
            done += static_cast<std::size_t>(wrote);
        }
        // Some file systems report a failed write only at close, so its result counts too.
        if (close(fd) != 0) {
            throw std::runtime_error("cannot close " + file.name + " in " + dir.string());
        }
    }
    close(dirFd);
}

void emptyDirectory(const fs::path& dir) {
    // Iterating over a missing directory would throw, so it is created first.
    fs::create_directories(dir);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        fs::remove_all(entry.path());
    }
}

} // namespace datesrt::bench
