// The scratch file that a long clip's runs wait in until its subtitle file is written: all the
// timeline asks of the files, so that it knows no more of them than a folder to name and a
// stdio stream to write and read back.
#pragma once

#include <cstdio>

namespace datesrt {

struct OutputFolder; // safe_write.hpp

// A scratch file open for reading and writing, in `folder` (the current folder when nullptr),
// that leaves no name behind: none at all (O_TMPFILE), removed at once while it stays open, or,
// on Windows, deleted when closed, by the system even when the program is killed. Closing it
// removes it. nullptr when none could be made.
std::FILE* createScratchFile(const OutputFolder* folder);

} // namespace datesrt
