// The DV reader alone over a file, for the DV benchmark (bench/dv_bench.sh): the file read
// through pread as the reader asks, every frame handed to a sink that counts the dated ones.
// Prints the container, the frames and the dated frames.
//   dv_read FILE
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "dv/dv_reader.hpp"

namespace {

bool readFile(void* context, std::uint64_t pos, std::uint8_t* out, std::size_t size) {
    const int fd = *static_cast<int*>(context);
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(pos));
        if (got <= 0) {
            return false;
        }
        out += got;
        pos += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void count(void* context, const datesrt::DvFrame& frame) {
    if (frame.date.dated) {
        ++*static_cast<std::uint64_t*>(context);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dv_read FILE\n");
        return 2;
    }
    int fd = ::open(argv[1], O_RDONLY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto reader = std::make_unique<datesrt::DvReader>();
    const datesrt::DvSource source{&fd, readFile, static_cast<std::uint64_t>(info.st_size)};
    std::uint64_t dated = 0;
    const datesrt::DvFrameSink sink{&dated, count};
    const datesrt::DvResult result = datesrt::readDv(*reader, source, sink);
    ::close(fd);
    std::printf("container %d, failure %d, %llu frames, %llu dated\n",
                static_cast<int>(result.container), static_cast<int>(result.failure),
                static_cast<unsigned long long>(result.frames),
                static_cast<unsigned long long>(dated));
    return result.failure == datesrt::DvFailure::None ? 0 : 1;
}
