// The paths datesrt-clip takes and makes: the one limit on their length, their separators and
// their folder part. Every path the run handles is held in a buffer of kPathRoom bytes and
// checked against pathFits once, where it is made or taken; a path that does not fit is refused
// there, so that no later step meets one it has no room for.
#pragma once

#include <cstddef>

namespace datesrt {

#ifdef _WIN32
inline constexpr bool kWindowsPaths = true;
#else
inline constexpr bool kWindowsPaths = false;
#endif

// The longest path taken is 4095 bytes: Linux refuses a longer one (PATH_MAX, 4096 with the
// ending NUL), and a file name has at most 255 of them.
inline constexpr std::size_t kMaxPath = 4096;
inline constexpr std::size_t kMaxName = 255;

// Room for a path that fits, its ending NUL, and a fresh name beside it in its folder
// (".datesrt-clip-runs.4294967295.part", safe_write.hpp) or a search pattern ("\*").
inline constexpr std::size_t kPathRoom = kMaxPath + 64;

// Whether a path of `length` bytes is taken.
inline bool pathFits(std::size_t length) {
    return length < kMaxPath;
}

// A separator of a path's parts: "/", and on Windows also "\" and a drive's ":".
inline bool isPathSeparator(char c) {
    return c == '/' || (kWindowsPaths && (c == '\\' || c == ':'));
}

// The separator a path made here puts between its parts.
inline constexpr char kPathSeparator = kWindowsPaths ? '\\' : '/';

// The length of the path's folder part, its last separator included ("STREAM/" of
// "STREAM/00001.MTS"); 0 for a name in the current folder.
std::size_t folderPartLength(const char* path);

} // namespace datesrt
