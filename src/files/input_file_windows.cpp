// input_file.hpp on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "files/input_file.hpp"

namespace datesrt {

int openInput(const char* path) {
    return _open(path, _O_RDONLY | _O_BINARY);
}

void closeInput(int fd) {
    _close(fd);
}

std::int64_t seekInputEnd(int fd) {
    return _lseeki64(fd, 0, SEEK_END);
}

std::int64_t readInputNext(int fd, void* bytes, std::size_t count) {
    return _read(fd, bytes, static_cast<unsigned>(count));
}

bool readInputAt(int fd, std::uint64_t pos, std::uint8_t* out, std::size_t size) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    // A pipe has no places: ReadFile would take its next bytes whatever the offset, and they
    // would be lost to the reader that then reads it from the start. Refused, as pread refuses
    // one on Linux.
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const std::uint64_t place = pos + done;
        at.Offset = static_cast<DWORD>(place);
        at.OffsetHigh = static_cast<DWORD>(place >> 32);
        const std::size_t left = size - done;
        const DWORD wanted = left < 0x40000000 ? static_cast<DWORD>(left) : 0x40000000;
        DWORD got = 0;
        if (ReadFile(handle, out + done, wanted, &got, &at) == 0 || got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

std::uint64_t inputSize(std::FILE* file) {
    const long long size = _filelengthi64(_fileno(file));
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

bool readInputAt(std::FILE* file, std::uint64_t pos, std::uint8_t* out, std::size_t size) {
    return readInputAt(_fileno(file), pos, out, size);
}

} // namespace datesrt
