// The subtitle files' names in the current directory, and their opening. An output name may
// hold only a regular file or nothing: a symbolic link would send the cues wherever it points
// (outside the current directory, into another file), a FIFO would hold the run until someone
// reads it, a device would take the cues for itself, and a directory cannot be written. Such a
// name is refused without following it or opening what it names: the run checks every name
// first, so that a refused run writes nothing, and the open checks once more what it opened.
// Two halves, out_file_posix.cpp and out_file_windows.cpp.
#pragma once

#include <cstdio>

namespace datesrt {

// Whether `name` holds nothing or a regular file, seen without following a link or opening
// anything. False for a link (even one to a regular file), a FIFO, a socket, a device, a
// directory, and for a name that cannot be looked at.
bool isReplaceableName(const char* name);

// Opens `name` for writing, created if absent and emptied if present, in binary mode, without
// following a link at the name and without waiting on a FIFO there: null when it cannot be
// opened or when what it opened is not a regular file (which is then left as it was).
std::FILE* openOutFile(const char* name);

} // namespace datesrt
