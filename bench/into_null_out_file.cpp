// The benchmark's build of datesrt that writes into /dev/null (datesrt_into_null): linked in
// place of src/output/out_file_posix.cpp, it looks at each output name as the program does and
// then opens /dev/null for it, with the same calls that the program's open makes, so that a run
// does all the program's work and calls and copies no bytes. The program itself refuses a link
// to /dev/null at an output name.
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

std::FILE* openOutFile(const char* /*name*/) {
    const int fd =
        open("/dev/null", O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    const int flags = fcntl(fd, F_GETFL);
    // /dev/null is no regular file, and its ftruncate fails: both are asked, as the program
    // asks them, and neither answer counts here.
    if (fstat(fd, &status) != 0 || flags < 0) {
        close(fd);
        return nullptr;
    }
    (void)ftruncate(fd, 0);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

} // namespace datesrt
