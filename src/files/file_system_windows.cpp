// file_system.hpp on Windows: the Win32 calls, paths in the ANSI code page.
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "files/file_system.hpp"
#include "files/paths.hpp"

namespace datesrt {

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
    // The result is kept in `known` so that the handle is closed on success and failure alike.
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known) {
        id.volume = info.dwVolumeSerialNumber;
        // The two 32-bit halves make one 64-bit index: high 1 and low 2 give 0x100000002. The high
        // half is widened before the shift, which would otherwise push its bits out.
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
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
    // first or a missing path would pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The system reports ERROR_ALREADY_EXISTS for a plain file of that name as well, hence the second
// look with isFolder.
bool makeFolder(const char* path) {
    return CreateDirectoryA(path, nullptr) != 0 ||
           (GetLastError() == ERROR_ALREADY_EXISTS && isFolder(path));
}

bool folderTakesFiles(const char*) {
    return true;
}

// The find call that opens the search also delivers its first entry, so `pending` makes nextEntry
// hand that one out before it asks for more.
struct FolderReader {
    HANDLE find;
    WIN32_FIND_DATAA data;
    bool pending; // `data` holds an entry not handed out yet
};

FolderReader* openFolder(const char* path) {
    char pattern[kPathRoom];
    const std::size_t length = std::strlen(path);
    if (!pathFits(length)) {
        return nullptr;
    }
    std::memcpy(pattern, path, length);
    std::size_t end = length;
    // "card" and "card\" both become "card\*"; an empty path becomes "*", the current folder's
    // entries.
    if (end > 0 && !isPathSeparator(path[end - 1])) {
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
        // The order of the test matters: while an entry is pending, FindNextFileA is not called,
        // as it would overwrite `data`. A failure while listing ends the loop just as the end of
        // the folder does.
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

// Answers from the attributes the search left in `data`, without another look at the disk, so it
// must be called before the next nextEntry.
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
    // A search handle is closed by FindClose, not CloseHandle, and before the reader that holds it
    // is freed.
    FindClose(reader->find);
    std::free(reader);
}

} // namespace datesrt
