// file_system.hpp on Linux: the POSIX calls.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_system.hpp"

namespace datesrt {

namespace {

// The identity that a stat call, whose result is `called`, put into `info`; false when it failed.
bool idOf(int called, const struct stat& info, FileId& id) {
    if (called != 0) {
        return false;
    }
    id.volume = static_cast<std::uint64_t>(info.st_dev);
    id.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

} // namespace

bool fileIdOf(const char* path, FileId& id) {
    struct stat info {};
    return idOf(::stat(path, &info), info, id);
}

bool nameIdOf(const char* path, FileId& id) {
    struct stat info {};
    return idOf(::lstat(path, &info), info, id);
}

bool isFolder(const char* path) {
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeFolder(const char* path) {
    return ::mkdir(path, 0777) == 0 || (errno == EEXIST && isFolder(path));
}

bool folderTakesFiles(const char* folder) {
    // Asked of the real user, as the files will be made; a read-only mount says no too.
    return ::access(folder, W_OK | X_OK) == 0;
}

struct FolderReader {
    DIR* dir;
    unsigned char type; // of the entry just read: DT_UNKNOWN when the system does not say
};

FolderReader* openFolder(const char* path) {
    DIR* dir = ::opendir(path);
    if (dir == nullptr) {
        return nullptr;
    }
    auto* reader = static_cast<FolderReader*>(std::malloc(sizeof(FolderReader)));
    if (reader == nullptr) {
        ::closedir(dir);
        return nullptr;
    }
    reader->dir = dir;
    reader->type = DT_UNKNOWN;
    return reader;
}

bool nextEntry(FolderReader* reader, const char*& name) {
    for (;;) {
        const dirent* found = ::readdir(reader->dir);
        if (found == nullptr) {
            return false;
        }
        name = found->d_name;
        reader->type = found->d_type;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            return true;
        }
    }
}

EntryKind entryKind(const FolderReader* reader, const char* path) {
    // Most file systems give the type with the name; a link, or a type not given, is looked at.
    if (reader->type == DT_DIR) {
        return EntryKind::Folder;
    }
    if (reader->type == DT_REG) {
        return EntryKind::File;
    }
    struct stat info;
    if (::lstat(path, &info) != 0) {
        return EntryKind::File; // gone meanwhile: it fails as a clip that cannot be opened
    }
    if (S_ISDIR(info.st_mode)) {
        return EntryKind::Folder;
    }
    if (S_ISLNK(info.st_mode)) {
        struct stat target;
        if (::stat(path, &target) != 0) {
            return EntryKind::File; // leads nowhere: it fails as a clip that cannot be opened
        }
        return S_ISDIR(target.st_mode)   ? EntryKind::LinkToFolder
               : S_ISREG(target.st_mode) ? EntryKind::File
                                         : EntryKind::Other;
    }
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

void closeFolder(FolderReader* reader) {
    ::closedir(reader->dir);
    std::free(reader);
}

} // namespace datesrt
