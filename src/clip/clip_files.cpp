#include "clip/clip_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace datesrt {

namespace {

// Each try is one name; past this many taken names the directory is not worth searching.
constexpr unsigned kMaxTries = 1000;

// Opens `name` only if it does not exist yet; the file gets the permissions a new file of
// fopen would get.
bool createExclusive(const char* name) {
#ifdef _WIN32
    const int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd >= 0 && _close(fd) == 0;
#else
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd >= 0 && ::close(fd) == 0;
#endif
}

} // namespace

bool createFreshFile(const char* prefix, char (&name)[kTempNameSize]) {
    if (std::strlen(prefix) > kMaxTempPrefix) {
        return false;
    }
    for (unsigned n = 0; n < kMaxTries; ++n) {
        std::snprintf(name, sizeof name, "%s.%u.part", prefix, n);
        if (createExclusive(name)) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool replaceFile(const char* from, const char* to) {
#ifdef _WIN32
    // rename() on Windows refuses to replace an existing file.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from, to) == 0;
#endif
}

void removeFile(const char* name) {
    std::remove(name);
}

} // namespace datesrt
