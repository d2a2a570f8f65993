// input_file.hpp on Linux.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/input_file.hpp"

namespace datesrt {

int openInput(const char* path) {
    return ::open(path, O_RDONLY);
}

void closeInput(int fd) {
    ::close(fd);
}

// Leaves the file's position at the end.
std::int64_t seekInputEnd(int fd) {
    return ::lseek(fd, 0, SEEK_END);
}

// A single call, not repeated: a short count, or -1 from an interrupted read, goes to the caller
// as it is.
std::int64_t readInputNext(int fd, void* bytes, std::size_t count) {
    return ::read(fd, bytes, count);
}

bool readInputAt(int fd, std::uint64_t pos, std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(pos + done));
        // An interrupted call has read nothing, so the same bytes are asked for again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before `size` bytes; `out` may then be partly filled.
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::uint64_t inputSize(std::FILE* file) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0 || info.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

bool readInputAt(std::FILE* file, std::uint64_t pos, std::uint8_t* out, std::size_t size) {
    return readInputAt(::fileno(file), pos, out, size);
}

} // namespace datesrt
