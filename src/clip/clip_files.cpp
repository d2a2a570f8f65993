#include "clip/clip_files.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

#include "clip/clip_dest.hpp"
#include "clip/dates_only.hpp"
#include "output/device_names.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace datesrt {

namespace {

// ---------------------------------------------------------------------------------------------
// The named file being written, for the signal handler: its name is stored whole before the
// flag says it is there, and the flag is cleared before the name goes away.

char pendingName[kOutputNameSize];
volatile std::sig_atomic_t havePending = 0;

void notePending(const char* name) {
    std::memcpy(pendingName, name, std::strlen(name) + 1);
    havePending = 1;
}

void clearPending() {
    havePending = 0;
}

#ifdef _WIN32
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGBREAK};

// Windows has no SIGPIPE: a write to a closed pipe fails.
void ignoreClosedPipes() {}

// Windows runs the handler on a thread of its own, so a lock stands for the held signals: the
// handler waits while a name is made or goes. The file was opened with FILE_SHARE_DELETE, so
// its name goes at once and the file with the last handle, when the process ends.
SRWLOCK namesLock = SRWLOCK_INIT;

extern "C" void removeAndStop(int signal) {
    AcquireSRWLockExclusive(&namesLock);
    if (havePending != 0) {
        DeleteFileA(pendingName);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct SignalsHeld {
    SignalsHeld() { AcquireSRWLockExclusive(&namesLock); }
    ~SignalsHeld() { ReleaseSRWLockExclusive(&namesLock); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};
#else
// Not SIGPIPE: a closed pipe on standard output (`datesrt-clip ... | head -1`) is a write that
// fails, said once and counted in the status, and every clip is still dated.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void ignoreClosedPipes() {
    ::signal(SIGPIPE, SIG_IGN);
}

// Only unlink, which is async-signal-safe; the signal's own action then ends the run (the
// handler was installed with SA_RESETHAND, and the raised signal waits until it returns).
extern "C" void removeAndStop(int signal) {
    if (havePending != 0) {
        ::unlink(pendingName);
    }
    ::raise(signal);
}

// The stopping signals wait while a name is made or goes, so that the handler never sees a
// file that exists without its name noted, nor removes a name that is no longer ours.
struct SignalsHeld {
    sigset_t before;
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kStopSignals) {
            sigaddset(&held, signal);
        }
        sigprocmask(SIG_BLOCK, &held, &before);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};
#endif

// ---------------------------------------------------------------------------------------------
// Names.

// A number for fresh names that another run, started at the same time, is unlikely to take.
std::uint32_t nextRandom() {
    static std::uint32_t state = 0;
    if (state == 0) {
#ifdef _WIN32
        state = static_cast<std::uint32_t>(GetCurrentProcessId()) * 2654435761u ^ GetTickCount();
#else
        state = static_cast<std::uint32_t>(::getpid()) * 2654435761u;
#endif
        state ^= static_cast<std::uint32_t>(std::time(nullptr));
        state |= 1;
    }
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Each try is one name: the first few count from 0, so that a folder's names stay short and
// readable, the rest are random, so that no number of names already taken (left by a run that
// was killed, or the user's own) makes a run fail.
constexpr unsigned kCountedTries = 10;
constexpr unsigned kMaxTries = 200;

// "<folder>.datesrt-clip.<n>.part" (`stem` ".datesrt-clip"): false when it does not fit.
bool freshName(const char* folder, std::size_t folderLength, const char* stem, unsigned attempt,
               char (&name)[kOutputNameSize]) {
    const unsigned long n = attempt < kCountedTries ? attempt : nextRandom();
    const int length = std::snprintf(name, sizeof name, "%.*s%s.%lu.part",
                                     static_cast<int>(folderLength), folder, stem, n);
    return length > 0 && static_cast<std::size_t>(length) < sizeof name;
}

// `folder` (of `length` bytes, room for one more) as the start of a name in it: with a
// separator after it unless it ends in one already ("STREAM/", and "D:" on Windows, which is
// the current folder of drive D). Returns the start's length.
std::size_t withFolder(const char* folder, std::size_t length, char separator,
                       char (&start)[kOutputNameSize]) {
    std::memcpy(start, folder, length);
    if (length > 0 && isPathSeparator(folder[length - 1])) {
        return length;
    }
    start[length] = separator;
    return length + 1;
}

// ---------------------------------------------------------------------------------------------
// Creating files.

#ifdef _WIN32
// A new file of that name only, never one that exists (or a link of that name); `attributes`
// FILE_FLAG_DELETE_ON_CLOSE has the system delete it with its last handle.
std::FILE* createNew(const char* name, DWORD access, DWORD attributes, bool& exists) {
    const HANDLE handle = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    const bool readToo = (access & GENERIC_READ) != 0;
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                                   (readToo ? _O_RDWR : _O_WRONLY) | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileA(name);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, readToo ? "w+b" : "wb");
    if (file == nullptr) {
        _close(fd);
        DeleteFileA(name);
    }
    return file;
}
#else
std::FILE* fileOf(int fd, const char* mode) {
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

// An unnamed file in `folder`; -1 where its file system has none (or any other failure: the
// named file is tried next and says what is wrong).
int createUnnamed(const char* folder, int access, mode_t mode) {
    return ::open(folder, O_TMPFILE | access | O_CLOEXEC, mode);
}

// Only a name that does not exist yet, and never through a link.
int createNew(const char* name, int access, mode_t mode) {
    return ::open(name, O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | access, mode);
}
#endif

bool isReadOnly(const char* path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    // Whether this user may write it, as an open for writing would tell; a link is replaced, not
    // followed, so only a file itself counts.
    struct stat status {};
    if (::fstatat(AT_FDCWD, path, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
#endif
}

// Whether what has the destination's name may be replaced without losing the user's work:
// nothing, a link (replaced itself, its file not read), a folder (which the renaming fails on),
// or a file of dates alone (clip/dates_only.hpp), read through one handle, at most
// kMaxDatesOnlyFile of it, and only as far as its first line that is not of dates.
#ifdef _WIN32
bool holdsDatesAlone(HANDLE handle) {
    DatesOnlyCheck check;
    char piece[16 * 1024];
    while (!datesOnlyFailed(check)) {
        DWORD got = 0;
        if (ReadFile(handle, piece, sizeof piece, &got, nullptr) == 0) {
            return false;
        }
        if (got == 0) {
            return endDatesOnly(check);
        }
        feedDatesOnly(check, piece, got);
    }
    return false;
}

bool mayReplace(const char* path) {
    const HANDLE handle = CreateFileA(
        path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    bool replace = false;
    if (GetFileInformationByHandle(handle, &info) != 0) {
        const std::uint64_t size =
            (std::uint64_t{info.nFileSizeHigh} << 32) | std::uint64_t{info.nFileSizeLow};
        replace = (info.dwFileAttributes &
                   (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
                  (size <= kMaxDatesOnlyFile && holdsDatesAlone(handle));
    }
    CloseHandle(handle);
    return replace;
}
#else
bool holdsDatesAlone(int fd) {
    DatesOnlyCheck check;
    char piece[16 * 1024];
    while (!datesOnlyFailed(check)) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got == 0) {
            return endDatesOnly(check);
        }
        if (got > 0) {
            feedDatesOnly(check, piece, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            return false;
        }
    }
    return false;
}

bool mayReplace(const char* path) {
    struct stat named {};
    if (::fstatat(AT_FDCWD, path, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (S_ISLNK(named.st_mode) || S_ISDIR(named.st_mode)) {
        return true;
    }
    // A FIFO, a device or a socket is not opened.
    if (!S_ISREG(named.st_mode)) {
        return false;
    }
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat open {};
    const bool replace = ::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) &&
                         open.st_dev == named.st_dev && open.st_ino == named.st_ino &&
                         static_cast<std::uint64_t>(open.st_size) <= kMaxDatesOnlyFile &&
                         holdsDatesAlone(fd);
    ::close(fd);
    return replace;
}
#endif

// A fresh named file beside the destination, noted for the signal handler.
bool createNamedOutput(OutputFile& output, std::size_t folder) {
    const SignalsHeld held;
    for (unsigned attempt = 0; attempt < kMaxTries; ++attempt) {
        if (!freshName(output.destination, folder, ".datesrt-clip", attempt, output.partName)) {
            break;
        }
#ifdef _WIN32
        bool exists = false;
        output.file = createNew(output.partName, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, exists);
        if (output.file != nullptr) {
            notePending(output.partName);
            return true;
        }
        if (!exists) {
            break;
        }
#else
        const int fd = createNew(output.partName, O_WRONLY, 0666);
        if (fd >= 0) {
            notePending(output.partName);
            output.file = fileOf(fd, "wb");
            if (output.file != nullptr) {
                return true;
            }
            ::unlink(output.partName);
            clearPending();
            break;
        }
        if (errno != EEXIST) {
            break;
        }
#endif
    }
    output.partName[0] = '\0';
    return false;
}

#ifndef _WIN32
// Gives the unnamed file a fresh name beside its destination, noted for the signal handler.
bool linkUnnamed(OutputFile& output) {
    const SignalsHeld held;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", ::fileno(output.file));
    const std::size_t folder = folderPartLength(output.destination);
    for (unsigned attempt = 0; attempt < kMaxTries; ++attempt) {
        if (!freshName(output.destination, folder, ".datesrt-clip", attempt, output.partName)) {
            break;
        }
        // Linking a descriptor by its /proc name needs no privilege, by AT_EMPTY_PATH it does.
        int linked = ::linkat(AT_FDCWD, self, AT_FDCWD, output.partName, AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {
            linked = ::linkat(::fileno(output.file), "", AT_FDCWD, output.partName, AT_EMPTY_PATH);
        }
        if (linked == 0) {
            notePending(output.partName);
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    output.partName[0] = '\0';
    return false;
}

// A replaced file's permission bits, so that one the user made private stays so.
bool keepPermissions(const OutputFile& output) {
    struct stat status {};
    if (::fstatat(AT_FDCWD, output.destination, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
        return true;
    }
    return ::fchmod(::fileno(output.file), status.st_mode & 0777) == 0;
}
#endif

void removePart(OutputFile& output) {
    if (output.partName[0] == '\0') {
        return;
    }
    const SignalsHeld held;
    clearPending();
    std::remove(output.partName);
    output.partName[0] = '\0';
}

// Closes the file; false when that or anything written before failed.
bool closeFile(OutputFile& output) {
    if (output.file == nullptr) {
        return false;
    }
    const bool flushed = std::fflush(output.file) == 0 && std::ferror(output.file) == 0;
    const bool closed = std::fclose(output.file) == 0;
    output.file = nullptr;
    return flushed && closed;
}

// Renames the named file into place, replacing what has that name.
bool putInPlace(OutputFile& output) {
    const SignalsHeld held;
#ifdef _WIN32
    // rename() on Windows refuses to replace an existing file.
    const bool moved =
        MoveFileExA(output.partName, output.destination, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool moved = std::rename(output.partName, output.destination) == 0;
#endif
    if (moved) {
        clearPending();
        output.partName[0] = '\0';
    }
    return moved;
}

// The `attempt`th name of a scratch file in `folder`; false when the folder's path leaves no
// room for it.
bool scratchName(const char* folder, unsigned attempt, char (&name)[kOutputNameSize]) {
    char withSeparator[kOutputNameSize];
    const std::size_t length = std::strlen(folder);
    if (length + 2 > sizeof withSeparator) {
        return false;
    }
    const std::size_t used = withFolder(folder, length, kPathSeparator, withSeparator);
    return freshName(withSeparator, used, ".datesrt-clip-runs", attempt, name);
}

} // namespace

OutputFile::~OutputFile() {
    discardOutput(*this);
}

OutputFailure createOutput(OutputFile& output, const char* destination, bool replaceAny) {
    discardOutput(output);
    const std::size_t length = std::strlen(destination);
    const std::size_t folder = folderPartLength(destination);
    if (isWindowsDeviceName(std::string_view(destination + folder, length - folder))) {
        return OutputFailure::DeviceName;
    }
    if (length >= kMaxOutputPath) {
        return OutputFailure::CannotCreate;
    }
    if (isReadOnly(destination)) {
        return OutputFailure::ReadOnly;
    }
    if (!replaceAny && !mayReplace(destination)) {
        return OutputFailure::NotDatesAlone;
    }
    std::memcpy(output.destination, destination, length + 1);
#ifndef _WIN32
    char folderPath[kMaxDestination];
    folderOf(destination, folderPath);
    // A new file gets 0666 less the umask, as fopen's would. Linking the unnamed file later
    // goes through /proc; without it the named file is taken now.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = createUnnamed(folderPath, O_WRONLY, 0666);
        if (fd >= 0) {
            output.file = fileOf(fd, "wb");
            output.unnamed = output.file != nullptr;
            return output.unnamed ? OutputFailure::None : OutputFailure::CannotCreate;
        }
    }
#endif
    return createNamedOutput(output, folder) ? OutputFailure::None : OutputFailure::CannotCreate;
}

bool commitOutput(OutputFile& output) {
    if (output.file == nullptr) {
        return false;
    }
    bool done = true;
#ifndef _WIN32
    done = keepPermissions(output) && (!output.unnamed || linkUnnamed(output));
#endif
    done = closeFile(output) && done;
    done = done && putInPlace(output);
    if (!done) {
        discardOutput(output);
    }
    return done;
}

void discardOutput(OutputFile& output) {
    if (output.file != nullptr) {
        std::fclose(output.file);
        output.file = nullptr;
    }
    removePart(output);
    output.unnamed = false;
}

std::FILE* createScratchFile(const char* folder) {
#ifdef _WIN32
    char name[kOutputNameSize];
    for (unsigned attempt = 0; attempt < kMaxTries && scratchName(folder, attempt, name);
         ++attempt) {
        bool exists = false;
        std::FILE* file = createNew(name, GENERIC_READ | GENERIC_WRITE,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, exists);
        if (file != nullptr || !exists) {
            return file;
        }
    }
    return nullptr;
#else
    const int unnamed = createUnnamed(folder, O_RDWR, 0600);
    if (unnamed >= 0) {
        return fileOf(unnamed, "w+b");
    }
    // A name for as long as it takes to remove it again; the file stays open without it.
    const SignalsHeld held;
    char name[kOutputNameSize];
    for (unsigned attempt = 0; attempt < kMaxTries && scratchName(folder, attempt, name);
         ++attempt) {
        const int fd = createNew(name, O_RDWR, 0600);
        if (fd >= 0) {
            ::unlink(name);
            return fileOf(fd, "w+b");
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
#endif
}

bool isOpenFile(std::FILE* file, const char* path) {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION open{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &open) == 0) {
        return false;
    }
    const HANDLE other = CreateFileA(
        path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (other == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION named{};
    const bool same = GetFileInformationByHandle(other, &named) != 0 &&
                      named.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
                      named.nFileIndexHigh == open.nFileIndexHigh &&
                      named.nFileIndexLow == open.nFileIndexLow;
    CloseHandle(other);
    return same;
#else
    struct stat open {};
    struct stat named {};
    return ::fstat(::fileno(file), &open) == 0 &&
           ::fstatat(AT_FDCWD, path, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
#endif
}

void removeOutputOnSignals() {
    for (const int signal : kStopSignals) {
#ifdef _WIN32
        if (std::signal(signal, removeAndStop) == SIG_IGN) {
            std::signal(signal, SIG_IGN);
        }
#else
        // A signal the run was started with ignored (nohup) stays ignored.
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = removeAndStop;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
#endif
    }
    ignoreClosedPipes();
}

} // namespace datesrt
