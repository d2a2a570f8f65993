// The fuzz harness: one playlist image through the whole check sequence and, when it passes,
// through the subtitle writer, with the program's promises checked after every input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace datesrt::fuzz {

// The writer is skipped when the PlayItems of an image that passed the checks add up to more
// cues than this: a wrapped IN/OUT pair alone asks for 95443 of them, and a few such items would
// make one input take seconds. The checks themselves always run.
inline constexpr std::uint64_t kMaxCuesWritten = 10000;

// Once per process: makes a scratch directory (the writer creates its files in the current
// directory; each input runs in there) and sends the console to /dev/null.
void prepareHarness();

// Copies `size` bytes into a heap block of exactly that size, so that AddressSanitizer sees any
// read past the image, then checks and writes it as the program would. Aborts when a promise is
// broken: an unknown failure, an output file after a refusal, a file other than "playlist.srt"
// and the item files, a failed write, or a file whose bytes differ from those of a plain
// reference model of the cues. Leaves the scratch directory empty.
void runImage(const std::uint8_t* data, std::size_t size);

} // namespace datesrt::fuzz
