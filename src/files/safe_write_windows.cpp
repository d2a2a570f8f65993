// safe_write.hpp on Windows: files made by their paths, in a folder held open so that it can
// be neither renamed nor removed until its file is in place.
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "files/dates_only.hpp"
#include "files/safe_write.hpp"
#include "files/safe_write_parts.hpp"

namespace datesrt {

namespace {

// ---------------------------------------------------------------------------------------------
// The named file being written, for the signal handler: its name is stored whole before the
// flag says it is there, and the flag is cleared before the name goes away.

char pendingName[kPathRoom];
volatile std::sig_atomic_t havePending = 0;

void notePending(const char* name) {
    std::memcpy(pendingName, name, std::strlen(name) + 1);
    havePending = 1;
}

void clearPending() {
    havePending = 0;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGBREAK};

// Windows runs the handler on a thread of its own, so a lock stands for the held signals: the
// handler waits while a name is made or goes. The file was opened with FILE_SHARE_DELETE, so
// its name goes at once and the file with the last handle, when the process ends.
SRWLOCK namesLock = SRWLOCK_INIT;

void (*alsoOnStop)() = nullptr; // set once, before the handlers

extern "C" void removeAndStop(int signal) {
    AcquireSRWLockExclusive(&namesLock);
    if (havePending != 0) {
        DeleteFileA(pendingName);
    }
    if (alsoOnStop != nullptr) {
        alsoOnStop();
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

// `folder` (of `length` bytes, room for one more) as the start of a name in it: with a
// separator after it unless it ends in one already ("STREAM\", and "D:", which is the current
// folder of drive D). Returns the start's length.
std::size_t withFolder(const char* folder, std::size_t length, char (&start)[kPathRoom]) {
    std::memcpy(start, folder, length);
    if (length > 0 && isPathSeparator(folder[length - 1])) {
        return length;
    }
    start[length] = kPathSeparator;
    return length + 1;
}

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

bool isReadOnly(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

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

// Whether what has the destination's name may be replaced without losing the user's work:
// nothing, a link (replaced itself, its file not read), a folder (which the renaming fails on),
// or a file of dates alone (files/dates_only.hpp), read through one handle, at most
// kMaxDatesOnlyFile of it, and only as far as its first line that is not of dates.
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

// A fresh named file beside the destination, noted for the signal handler.
bool createNamedOutput(OutputFile& output) {
    const std::size_t folder = static_cast<std::size_t>(output.name - output.destination);
    const SignalsHeld held;
    for (unsigned attempt = 0; attempt < files::kMaxTries; ++attempt) {
        if (!files::freshName(output.destination, folder, ".datesrt-clip", attempt,
                              output.partName)) {
            break;
        }
        bool exists = false;
        output.file = createNew(output.partName, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, exists);
        if (output.file != nullptr) {
            notePending(output.partName);
            return true;
        }
        if (!exists) {
            break;
        }
    }
    output.partName[0] = '\0';
    return false;
}

// The `attempt`th name of a scratch file in `folder`; false when the folder's path leaves no
// room for it.
bool scratchName(const char* folder, unsigned attempt, char (&name)[kPathRoom]) {
    char withSeparator[kPathRoom];
    const std::size_t length = std::strlen(folder);
    if (!pathFits(length)) {
        return false;
    }
    const std::size_t used = withFolder(folder, length, withSeparator);
    return files::freshName(withSeparator, used, ".datesrt-clip-runs", attempt, name);
}

} // namespace

namespace files {

std::uint32_t processSeed() {
    return static_cast<std::uint32_t>(GetCurrentProcessId()) ^ GetTickCount();
}

OutputFailure createInFolder(OutputFile& output, bool replaceAny) {
    if (isReadOnly(output.destination)) {
        return OutputFailure::ReadOnly;
    }
    if (!replaceAny && !mayReplace(output.destination)) {
        return OutputFailure::NotDatesAlone;
    }
    return createNamedOutput(output) ? OutputFailure::None : OutputFailure::CannotCreate;
}

// The file is always named and made with fopen's permissions: nothing to do before the close.
bool readyToClose(OutputFile& /*output*/) {
    return true;
}

void removePart(OutputFile& output) {
    if (output.partName[0] == '\0') {
        return;
    }
    const SignalsHeld held;
    clearPending();
    DeleteFileA(output.partName);
    output.partName[0] = '\0';
}

// rename() on Windows refuses to replace an existing file; MoveFileEx does.
bool putInPlace(OutputFile& output) {
    const SignalsHeld held;
    const bool moved =
        MoveFileExA(output.partName, output.destination, MOVEFILE_REPLACE_EXISTING) != 0;
    if (moved) {
        clearPending();
        output.partName[0] = '\0';
    }
    return moved;
}

bool openFolderHandle(const char* path, std::intptr_t& handle) {
    // Without FILE_SHARE_DELETE: while this handle is open, the folder cannot be renamed or
    // removed (nor a folder above it that holds it), so its path stays the one opened. Listing
    // access, since a handle without any access would not count against another's sharing.
    const HANDLE opened = CreateFileA(path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(opened);
    return true;
}

void closeFolderHandle(std::intptr_t handle) {
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::FILE* createScratchIn(const OutputFolder& folder) {
    char name[kPathRoom];
    for (unsigned attempt = 0;
         attempt < files::kMaxTries && scratchName(folder.path, attempt, name); ++attempt) {
        bool exists = false;
        std::FILE* file = createNew(name, GENERIC_READ | GENERIC_WRITE,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, exists);
        if (file != nullptr || !exists) {
            return file;
        }
    }
    return nullptr;
}

} // namespace files

bool outputFileId(const OutputFile& output, FileId& id) {
    if (output.file == nullptr) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(output.file)));
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) {
        return false;
    }
    id.volume = info.dwVolumeSerialNumber;
    id.index = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    return true;
}

bool isOpenFile(std::FILE* file, const char* path) {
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
}

void removeOutputOnSignals(void (*beforeStop)()) {
    alsoOnStop = beforeStop;
    for (const int signal : kStopSignals) {
        if (std::signal(signal, removeAndStop) == SIG_IGN) {
            std::signal(signal, SIG_IGN);
        }
    }
}

} // namespace datesrt
