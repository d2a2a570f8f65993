#include "output/out_file.hpp"

#include <cstdint>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace datesrt {

namespace {

// What no output file may be: a directory, a reparse point (a symbolic link or a junction, not
// followed) or a device.
constexpr DWORD kNotAFile =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

} // namespace

bool isReplaceableName(const char* name) {
    // The attributes of the name itself: a reparse point's, not those of what it points to.
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    return (attributes & kNotAFile) == 0;
}

std::FILE* openOutFile(const char* name) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link at the name itself, which the checks below then
    // refuse, instead of what it points to. OPEN_ALWAYS does not empty the file: that waits
    // until it is known to be a file on a disk.
    HANDLE handle =
        CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(handle, &information) == 0 ||
        (information.dwFileAttributes & kNotAFile) != 0 || SetEndOfFile(handle) == 0) {
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
    }
    return file;
}

} // namespace datesrt
