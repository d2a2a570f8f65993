// The benchmark's playlists, laid out by the test playlist writer.
#pragma once

#include <cstdint>

#include "playlist_writer.hpp"

namespace datesrt::bench {

// `items` PlayItems of `itemMs` milliseconds each, clip names 00000, 00001, ... (so every
// PlayItem has a subtitle file of its own), each a recording of its own with a dated scene. The
// scenes start a few minutes before midnight on days spread over leap and common years and
// month ends, so the clock's day, month and year carries all take place.
test::BuiltPlaylist benchPlaylist(std::uint32_t items, std::uint32_t itemMs);

// One recording that the camcorder split into `items` clips of `itemMs` milliseconds: a single
// dated scene (a few minutes before the midnight of a year's end) and a single entry mark, at
// PlayItem 0; every later clip continues the one before it seamlessly, its IN where that one's
// OUT was.
test::BuiltPlaylist splitRecordingPlaylist(std::uint32_t items, std::uint32_t itemMs);

} // namespace datesrt::bench
