#include "output/out_file.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace datesrt {

bool isReplaceableName(const char* name) {
    struct stat status {};
    if (lstat(name, &status) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(status.st_mode);
}

std::FILE* openOutFile(const char* name) {
    // O_NOFOLLOW: a link at the name fails the open (ELOOP) instead of being followed;
    // O_NONBLOCK: a FIFO without a reader fails it (ENXIO) instead of holding it. No O_TRUNC:
    // only a regular file is emptied, once fstat has said it is one.
    const int fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(fd, 0) != 0 || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

} // namespace datesrt
