// safe_write.hpp on Linux: every file made, linked, looked at and renamed relative to the
// destination folder's descriptor.
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/dates_only.hpp"
#include "files/safe_write.hpp"
#include "files/safe_write_parts.hpp"

namespace datesrt {

namespace {

int descriptorOf(const OutputFolder& folder) {
    return static_cast<int>(folder.handle);
}

// ---------------------------------------------------------------------------------------------
// The named file being written, for the signal handler: its folder and name are stored whole
// before the flag says they are there, and the flag is cleared before the name goes away.

char pendingName[kPathRoom];
volatile std::sig_atomic_t pendingFolder = -1;
volatile std::sig_atomic_t havePending = 0;
void (*alsoOnStop)() = nullptr; // set once, before the handlers

void notePending(int folder, const char* name) {
    std::memcpy(pendingName, name, std::strlen(name) + 1);
    pendingFolder = folder;
    havePending = 1;
}

void clearPending() {
    havePending = 0;
}

// Not SIGPIPE: a closed pipe on standard output (`datesrt-clip ... | head -1`) is a write that
// fails, said once and counted in the status, and every clip is still dated.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only unlinkat, which is async-signal-safe; the signal's own action then ends the run (the
// handler was installed with SA_RESETHAND, and the raised signal waits until it returns).
extern "C" void removeAndStop(int signal) {
    if (havePending != 0) {
        ::unlinkat(pendingFolder, pendingName, 0);
    }
    if (alsoOnStop != nullptr) {
        alsoOnStop();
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

// ---------------------------------------------------------------------------------------------
// Creating files.

std::FILE* fileOf(int fd, const char* mode) {
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

// An unnamed file in the folder; -1 where its file system has none (or any other failure: the
// named file is tried next and says what is wrong).
int createUnnamed(int folder, int access, mode_t mode) {
    return ::openat(folder, ".", O_TMPFILE | access | O_CLOEXEC, mode);
}

// Only a name that does not exist yet, and never through a link.
int createNew(int folder, const char* name, int access, mode_t mode) {
    return ::openat(folder, name, O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | access, mode);
}

// A regular file of that name (not a link's target) that may not be written: one with no write
// bit at all, which root too leaves alone, or one that this user may not write.
bool isReadOnly(int folder, const char* name) {
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return ::faccessat(folder, name, W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
}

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

// Whether what has the destination's name may be replaced without losing the user's work:
// nothing, a link (replaced itself, its file not read), a folder (which the renaming fails on),
// or a file of dates alone (files/dates_only.hpp), read through one descriptor, at most
// kMaxDatesOnlyFile of it, and only as far as its first line that is not of dates.
bool mayReplace(int folder, const char* name) {
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (S_ISLNK(named.st_mode) || S_ISDIR(named.st_mode)) {
        return true;
    }
    // A FIFO, a device or a socket is not opened.
    if (!S_ISREG(named.st_mode)) {
        return false;
    }
    const int fd =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

// A fresh named file in the folder, noted for the signal handler.
bool createNamedOutput(OutputFile& output) {
    const int folder = descriptorOf(*output.folder);
    const SignalsHeld held;
    for (unsigned attempt = 0; attempt < files::kMaxTries; ++attempt) {
        if (!files::freshName("", 0, ".datesrt-clip", attempt, output.partName)) {
            break;
        }
        const int fd = createNew(folder, output.partName, O_WRONLY, 0666);
        if (fd >= 0) {
            notePending(folder, output.partName);
            output.file = fileOf(fd, "wb");
            if (output.file != nullptr) {
                return true;
            }
            ::unlinkat(folder, output.partName, 0);
            clearPending();
            break;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    output.partName[0] = '\0';
    return false;
}

// Gives the unnamed file a fresh name in its folder, noted for the signal handler.
bool linkUnnamed(OutputFile& output) {
    const int folder = descriptorOf(*output.folder);
    const SignalsHeld held;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", ::fileno(output.file));
    for (unsigned attempt = 0; attempt < files::kMaxTries; ++attempt) {
        if (!files::freshName("", 0, ".datesrt-clip", attempt, output.partName)) {
            break;
        }
        // Linking a descriptor by its /proc name needs no privilege, by AT_EMPTY_PATH it does.
        int linked = ::linkat(AT_FDCWD, self, folder, output.partName, AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {
            linked = ::linkat(::fileno(output.file), "", folder, output.partName, AT_EMPTY_PATH);
        }
        if (linked == 0) {
            notePending(folder, output.partName);
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    output.partName[0] = '\0';
    return false;
}

// A replaced file's permission bits, so that one the user made private stays so, and its owner
// and group where this user may give them (root may; anyone may keep a group of their own).
bool keepPermissions(const OutputFile& output) {
    struct stat status {};
    if (::fstatat(descriptorOf(*output.folder), output.name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
        return true;
    }
    const int fd = ::fileno(output.file);
    // Where they are not this user's to give, the new file stays the user's own.
    [[maybe_unused]] const int owned = ::fchown(fd, status.st_uid, status.st_gid);
    return ::fchmod(fd, status.st_mode & 0777) == 0;
}

} // namespace

namespace files {

// The permission bits of the file replaced, and a name for the unnamed file.
bool readyToClose(OutputFile& output) {
    return keepPermissions(output) && (!output.unnamed || linkUnnamed(output));
}

void removePart(OutputFile& output) {
    if (output.partName[0] == '\0') {
        return;
    }
    const SignalsHeld held;
    clearPending();
    ::unlinkat(descriptorOf(*output.folder), output.partName, 0);
    output.partName[0] = '\0';
}

bool putInPlace(OutputFile& output) {
    const int folder = descriptorOf(*output.folder);
    const SignalsHeld held;
    const bool moved = ::renameat(folder, output.partName, folder, output.name) == 0;
    if (moved) {
        clearPending();
        output.partName[0] = '\0';
    }
    return moved;
}

std::uint32_t processSeed() {
    return static_cast<std::uint32_t>(::getpid());
}

OutputFailure createInFolder(OutputFile& output, bool replaceAny) {
    const int folder = descriptorOf(*output.folder);
    if (isReadOnly(folder, output.name)) {
        return OutputFailure::ReadOnly;
    }
    if (!replaceAny && !mayReplace(folder, output.name)) {
        return OutputFailure::NotDatesAlone;
    }
    // A new file gets 0666 less the umask, as fopen's would. Linking the unnamed file later
    // goes through /proc; without it the named file is taken now.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = createUnnamed(folder, O_WRONLY, 0666);
        if (fd >= 0) {
            output.file = fileOf(fd, "wb");
            output.unnamed = output.file != nullptr;
            return output.unnamed ? OutputFailure::None : OutputFailure::CannotCreate;
        }
    }
    return createNamedOutput(output) ? OutputFailure::None : OutputFailure::CannotCreate;
}

bool openFolderHandle(const char* path, std::intptr_t& handle) {
    // O_PATH: the folder is only a place to make files in, so it need not be readable.
    const int fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    handle = fd;
    return true;
}

void closeFolderHandle(std::intptr_t handle) {
    ::close(static_cast<int>(handle));
}

std::FILE* createScratchIn(const OutputFolder& folder) {
    const int at = descriptorOf(folder);
    const int unnamed = createUnnamed(at, O_RDWR, 0600);
    if (unnamed >= 0) {
        return fileOf(unnamed, "w+b");
    }
    // A name for as long as it takes to remove it again; the file stays open without it.
    const SignalsHeld held;
    char name[kPathRoom];
    for (unsigned attempt = 0;
         attempt < files::kMaxTries && files::freshName("", 0, ".datesrt-clip-runs", attempt, name);
         ++attempt) {
        const int fd = createNew(at, name, O_RDWR, 0600);
        if (fd >= 0) {
            ::unlinkat(at, name, 0);
            return fileOf(fd, "w+b");
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace files

bool outputFileId(const OutputFile& output, FileId& id) {
    struct stat status {};
    if (output.file == nullptr || ::fstat(::fileno(output.file), &status) != 0) {
        return false;
    }
    id.volume = static_cast<std::uint64_t>(status.st_dev);
    id.index = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

bool isOpenFile(std::FILE* file, const char* path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(::fileno(file), &open) == 0 &&
           ::fstatat(AT_FDCWD, path, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void removeOutputOnSignals(void (*beforeStop)()) {
    alsoOnStop = beforeStop;
    for (const int signal : kStopSignals) {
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
    }
    // A write to a closed pipe fails (EPIPE); past the file-size limit a write fails (EFBIG) as
    // on a full disk: that clip fails, its file goes, and the next clips go on.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace datesrt
