#pragma once

#include <cstdint>
#include <optional>

#include "datesrt/messages.hpp"
#include "datesrt/records.hpp"

namespace datesrt {

// What the checks found. `failure` is the message of the first check that failed, none when
// every check passed; the fields before it hold what was read up to that point. The PlayItem
// count is known once the ExtensionData has passed, and its console line belongs there even
// when a later check fails.
struct CheckedPlaylist {
    std::optional<MessageKey> failure;
    std::optional<std::uint16_t> playItemCount;
    SceneTable scenes;
    FilePos firstPlayItem = 0;
    // The entry marks that lead the dated scenes, when those are fewer than the PlayItems; none
    // when each PlayItem has a dated scene of its own.
    std::optional<MarkTable> entryMarks;
};

// The checks, in their fixed order. Prints nothing.
CheckedPlaylist checkPlaylist(ImageView image);

// The whole run: argument, load, checks, subtitle files. Returns the exit status, 0 or -1.
// The console is flushed by the caller.
int runDatesrt(int argc, char** argv);

} // namespace datesrt
