#pragma once

#include <cstdint>

#include "datesrt/messages.hpp"
#include "datesrt/records.hpp"

namespace datesrt {

// Loads the whole file at `path` into `image`. On failure prints MsgOpenFailed or MsgNoMemory,
// releases what it took and returns false.
bool loadPlaylistImage(const char* path, PlaylistImage& image);

// What the checks hand on to the writer.
struct CheckedPlaylist {
    std::uint16_t playItemCount = 0;
    FilePos firstPlayItem = 0;
    SceneTable scenes;
};

// The checks, in their fixed order. Returns the failure's message key, or kMessageCount when
// every check passed. Prints the PlayItem count as soon as it is known.
MessageKey checkPlaylist(ImageView image, CheckedPlaylist& checked);

// The whole run: argument, load, checks, subtitle files. Returns the exit status, 0 or -1.
// The console is flushed by the caller.
int runDatesrt(int argc, char** argv);

} // namespace datesrt
