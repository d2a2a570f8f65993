#pragma once

#include "datesrt/records.hpp"

namespace datesrt {

// Loads the whole file at `path` into `image`. On failure prints MsgOpenFailed or MsgNoMemory,
// releases what it took and returns false.
bool loadPlaylistImage(const char* path, PlaylistImage& image);

// The whole run: argument, load, checks, subtitle files. Returns the exit status, 0 or -1.
// The console is flushed by the caller.
int runDatesrt(int argc, char** argv);

} // namespace datesrt
