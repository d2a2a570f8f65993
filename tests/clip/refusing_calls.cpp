// A library that the file tests preload into datesrt-clip (LD_PRELOAD) to have calls of the
// system fail as on a file system or a system that refuses them. DATESRT_REFUSE lists, between
// commas, what fails:
//   tmpfile  every open of an unnamed file (O_TMPFILE) fails with EOPNOTSUPP, as on FAT
//   fchmod   every fchmod fails with EPERM
// Every other call goes to the system itself, so that the library needs nothing but the system
// calls (it is loaded into the shell and the tools around the program too).
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool refuses(const char* word) {
    const char* list = std::getenv("DATESRT_REFUSE");
    if (list == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += length) {
        if ((p == list || p[-1] == ',') && (p[length] == '\0' || p[length] == ',')) {
            return true;
        }
    }
    return false;
}

bool takesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int openAt(int folder, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE && refuses("tmpfile")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

// The mode after the flags, passed only with O_CREAT or O_TMPFILE, promoted to int.
mode_t modeOf(int flags, va_list arguments) {
    return takesMode(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

// The C library's names for the opens (open64 and openat64 are the same calls on 64-bit
// systems). Its declarations name the parameters with reserved names.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt(folder, path, flags, mode);
}

int fchmod(int fd, mode_t mode) {
    if (refuses("fchmod")) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

} // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
