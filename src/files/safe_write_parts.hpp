// What safe_write.cpp shares with its two halves, safe_write_posix.cpp and
// safe_write_windows.cpp: the fresh names files are made under, and the steps of making and
// closing a subtitle file that are the system's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/safe_write.hpp"

namespace datesrt::files {

// Each try is one name: the first few count from 0, so that a folder's names stay short and
// readable, the rest are random, so that no number of names already taken (left by a run that
// was killed, or the user's own) makes a run fail.
inline constexpr unsigned kCountedTries = 10;
inline constexpr unsigned kMaxTries = 200;

// "<start><stem>.<n>.part", `start` being `startLength` bytes (a folder's path with its
// separator, or nothing): false when it does not fit.
bool freshName(const char* start, std::size_t startLength, const char* stem, unsigned attempt,
               char (&name)[kPathRoom]);

// Closes the file; false when that or anything written before failed.
bool closeFile(OutputFile& output);

// The system's half of createOutput, once the destination's name is known to be one to make:
// the read-only check, the check of what is there (unless `replaceAny`) and the empty file.
OutputFailure createInFolder(OutputFile& output, bool replaceAny);

// The system's steps of commitOutput: what is done to the open file before it is closed (on
// Linux its permission bits and, for an unnamed file, a fresh name), then the renaming of the
// closed file into place, replacing what has the destination's name; and of discardOutput, the
// removal of the fresh name, if the file has one.
bool readyToClose(OutputFile& output);
bool putInPlace(OutputFile& output);
void removePart(OutputFile& output);

// The system's handle of the folder at `path`, for openOutputFolder; false when it is no folder
// that can be opened. And its closing.
bool openFolderHandle(const char* path, std::intptr_t& handle);
void closeFolderHandle(std::intptr_t handle);

// createScratchFile in a folder held open.
std::FILE* createScratchIn(const OutputFolder& folder);

// A number that differs between processes started at the same time (their ids).
std::uint32_t processSeed();

} // namespace datesrt::files
