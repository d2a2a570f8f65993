// The input files both programs read, with the system's own calls rather than stdio's: datesrt
// loads a playlist whole, datesrt-clip reads a DV clip's pieces wherever they are. A read at a
// place takes no seek and leaves the file's position as it was; a read may give fewer bytes than
// asked (Linux gives at most 2 GiB less 4 KiB at once), so these read on until all are there.
// Two halves, input_file_posix.cpp and input_file_windows.cpp: the Windows C runtime has the
// same calls with a leading underscore, a 64-bit seek and a binary mode to ask for, but no read
// at a place, which ReadFile at an offset gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace datesrt {

// The file at `path` open for reading, or -1.
int openInput(const char* path);
void closeInput(int fd);

// The file's size, by seeking to its end and asking the position; -1 when that fails. The
// 64-bit seek sees the whole size on Windows too, where `long` has 32 bits.
std::int64_t seekInputEnd(int fd);

// Up to `count` bytes from the file's position: how many were read, 0 at the end, -1 on failure.
std::int64_t readInputNext(int fd, void* bytes, std::size_t count);

// `size` bytes at `pos` into `out`; false unless all were read (the file ends first, fails, is
// a directory, or is a pipe, which has no places).
bool readInputAt(int fd, std::uint64_t pos, std::uint8_t* out, std::size_t size);

// The same for a clip open as a stdio stream, past stdio's buffer and position: the size of the
// open file (0 when it cannot be learnt), and `size` bytes at `pos`.
std::uint64_t inputSize(std::FILE* file);
bool readInputAt(std::FILE* file, std::uint64_t pos, std::uint8_t* out, std::size_t size);

} // namespace datesrt
