// What the readers of the three containers share: a frame read from its bytes and handed on.
#pragma once

#include <cstdint>

#include "dv/dv_reader.hpp"

namespace datesrt {

struct DvRun {
    DvReader& reader;
    const DvFrameSink& sink;
    DvResult& result;
};

// The date of the frame in the `size` bytes at `pos` of the file (none for a frame of no bytes,
// or one that does not begin with a frame's header block), and how many DIF sequences its
// header says it has (0 when it has none). Of a frame cut short, the whole sequences it keeps
// are read. False when the source failed.
bool readFrame(DvRun& run, std::uint64_t pos, std::uint64_t size, DvFrameDate& date,
               std::uint32_t& sequences);

// Hands the frame to the sink and counts it.
void handFrame(DvRun& run, const DvFrame& frame);

// A frame's length by its system, as raw DV times it; `sequences` 0 for a frame that does not
// say (the length of the frame before it, or of 525/60).
DvTicks systemFrameTicks(std::uint32_t sequences, DvTicks before);

// True for the four-character codes under which AVI and QuickTime files name DV video,
// compared as the file holds them (first character first), case aside.
bool isDvCodec(const std::uint8_t (&code)[4]);

void readDifFrames(DvRun& run);
void readAviFrames(DvRun& run);
void readQuickTimeFrames(DvRun& run);

} // namespace datesrt
