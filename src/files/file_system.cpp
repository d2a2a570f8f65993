#include "files/file_system.hpp"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace datesrt {

#ifdef _WIN32

namespace {

// `flags` FILE_FLAG_OPEN_REPARSE_POINT: the link itself.
bool idOfOpened(const char* path, DWORD flags, FileId& id) {
    // Backup semantics let a folder be opened too; no access is asked, only its identity.
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known) {
        id.volume = info.dwVolumeSerialNumber;
        id.index = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    }
    return known;
}

} // namespace

bool fileIdOf(const char* path, FileId& id) {
    return idOfOpened(path, 0, id);
}

bool nameIdOf(const char* path, FileId& id) {
    return idOfOpened(path, FILE_FLAG_OPEN_REPARSE_POINT, id);
}

bool isFolder(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool makeFolder(const char* path) {
    return CreateDirectoryA(path, nullptr) != 0 ||
           (GetLastError() == ERROR_ALREADY_EXISTS && isFolder(path));
}

bool folderTakesFiles(const char*) {
    return true;
}

struct FolderReader {
    HANDLE find;
    WIN32_FIND_DATAA data;
    bool pending; // `data` holds an entry not handed out yet
};

FolderReader* openFolder(const char* path) {
    char pattern[kMaxDestination];
    const std::size_t length = std::strlen(path);
    if (length + 3 > sizeof pattern) {
        return nullptr;
    }
    std::memcpy(pattern, path, length);
    std::size_t end = length;
    if (end > 0 && path[end - 1] != '\\' && path[end - 1] != '/' && path[end - 1] != ':') {
        pattern[end++] = '\\';
    }
    pattern[end++] = '*';
    pattern[end] = '\0';
    auto* reader = static_cast<FolderReader*>(std::malloc(sizeof(FolderReader)));
    if (reader == nullptr) {
        return nullptr;
    }
    reader->find = FindFirstFileA(pattern, &reader->data);
    if (reader->find == INVALID_HANDLE_VALUE) {
        std::free(reader);
        return nullptr;
    }
    reader->pending = true;
    return reader;
}

bool nextEntry(FolderReader* reader, const char*& name) {
    for (;;) {
        if (!reader->pending && FindNextFileA(reader->find, &reader->data) == 0) {
            return false;
        }
        reader->pending = false;
        name = reader->data.cFileName;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            return true;
        }
    }
}

EntryKind entryKind(const FolderReader* reader, const char*) {
    const DWORD attributes = reader->data.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return EntryKind::File;
    }
    // A symbolic link or a junction to a folder is a folder with a reparse point.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::LinkToFolder
                                                            : EntryKind::Folder;
}

void closeFolder(FolderReader* reader) {
    FindClose(reader->find);
    std::free(reader);
}

#else

namespace {

void takeId(const struct stat& info, FileId& id) {
    id.volume = static_cast<std::uint64_t>(info.st_dev);
    id.index = static_cast<std::uint64_t>(info.st_ino);
}

} // namespace

bool fileIdOf(const char* path, FileId& id) {
    struct stat info;
    if (::stat(path, &info) != 0) {
        return false;
    }
    takeId(info, id);
    return true;
}

bool nameIdOf(const char* path, FileId& id) {
    struct stat info;
    if (::lstat(path, &info) != 0) {
        return false;
    }
    takeId(info, id);
    return true;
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

#endif

} // namespace datesrt
