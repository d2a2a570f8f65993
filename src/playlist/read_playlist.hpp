// The playlist reader's one entry point: the checks of the loaded file in their fixed order and,
// in the same walk, every PlayItem decoded into the record the subtitle writer takes. Nothing
// outside src/playlist/ sees the file's layout.
#pragma once

#include <cstdint>
#include <optional>

#include "bytes/byte_reader.hpp"
#include "datesrt/records.hpp"

namespace datesrt {

// Which check refused the file. The driver gives each its console message.
enum class ReadFailure : std::uint8_t {
    NotPlaylist,    // no "MPLS0100", the PlayItem count or a record outside, a clip name
    ExtensionData,  // the header's addresses or the ExtensionData
    PlexHeader,     // the PLEX block's head
    SceneTableSize, // the scene table's size or its records outside
    CountMismatch,  // not one dated scene a PlayItem, and no entry marks to lead them
};

// What the reader found. `failure` is the first check that failed, none when all passed. The
// PlayItem count is read once the ExtensionData has passed, and its console line belongs there
// even when a later check fails.
struct PlaylistRead {
    std::optional<ReadFailure> failure;
    std::optional<std::uint16_t> playItemCount;
};

// The checks, in their fixed order; when all pass, `table` holds every PlayItem's record. Each
// PlayItem takes the next dated scene when there is one a PlayItem; otherwise each entry mark's
// PlayItem does, and the PlayItems up to the next entry mark continue its recording, starting
// where the clips before them in it end.
PlaylistRead readPlaylist(ByteView image, PlayItemTable& table);

} // namespace datesrt
