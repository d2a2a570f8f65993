// The benchmark's playlists, laid out by the test playlist writer.
#pragma once

#include <cstdint>

#include "playlist_writer.hpp"

namespace datesrt::bench {

// `items` PlayItems of `itemMs` milliseconds each, clip names 00000, 00001, ... (so every
// PlayItem has a subtitle file of its own), each with a dated scene. The scenes start a few
// minutes before midnight on days spread over leap and common years and month ends, so the
// clock's day, month and year carries all take place.
test::BuiltPlaylist benchPlaylist(std::uint32_t items, std::uint32_t itemMs);

} // namespace datesrt::bench
