// The DV reader: the frames of a DV file, each with its recording date and time, handed one by
// one to a sink, in the order they are shown.
//
// A DV file is told by its content, not its name:
// - raw DV (.dv, .dif): DIF frames back to back, as the tape holds them; a frame cut by the end
//   of the file is not a frame. Frame k starts at k x 3003 (525/60) or k x 3600 (625/50) ticks
//   of 90 kHz, each frame's own system deciding its length.
// - AVI: the chunks of its DV stream, type 1 (`iavs`, video and audio in one stream) or type 2
//   (a `vids` stream of DV), in the first RIFF part and the OpenDML `AVIX` parts after it.
//   Chunk k starts at k x scale / rate seconds of the stream; a chunk of no bytes (a frame the
//   capture dropped) is a frame without a date that keeps its place.
// - QuickTime: the samples of its DV video track, at the track's own times.
// Times count from the first frame: 0 there.
//
// The reader holds one window of the file and some small tables, whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datesrt/records.hpp"
#include "dv/dif_frame.hpp"
#include "dv/dv_source.hpp"

namespace datesrt {

enum class DvContainer : std::uint8_t {
    Unknown, // none of the below
    Dif,     // raw DV
    Avi,
    QuickTime,
};

// The bytes of the file's start that tell its container: a DIF frame's first six blocks.
inline constexpr std::uint32_t kDvSniff = DifLayout::kPackArea;

// The container the file's first bytes (kDvSniff of them, or all of a shorter file) say.
DvContainer dvContainerOf(ByteView start);

enum class DvFailure : std::uint8_t {
    None,
    NotDv,   // not a DV container, or an AVI or QuickTime file with no DV video stream
    NoFrame, // no whole DV frame
    NoDate,  // no frame holds a date and a time
    Read,    // the source failed
};

// 90 kHz ticks from the first frame.
using DvTicks = std::int64_t;
inline constexpr DvTicks kDvTicksPerSecond = 90000;
inline constexpr DvTicks kFrameTicks525 = 3003; // 30000/1001 frames a second
inline constexpr DvTicks kFrameTicks625 = 3600; // 25 frames a second

struct DvFrame {
    DvTicks start = 0;
    DvTicks end = 0;  // where the next frame starts
    DvFrameDate date; // dated false: the frame shows the date of the frame before it
};

// Takes each frame; given by the caller.
struct DvFrameSink {
    void* context = nullptr;
    void (*take)(void* context, const DvFrame& frame) = nullptr;
};

struct DvResult {
    DvContainer container = DvContainer::Unknown;
    DvFailure failure = DvFailure::None;
    std::uint64_t frames = 0;
    std::uint64_t datedFrames = 0;
};

// A QuickTime sample table, read from the file a piece at a time as the samples go by.
inline constexpr std::size_t kTablePiece = 4096;
struct TableCursor {
    std::uint64_t pos = 0;   // the first entry's place in the file
    std::uint32_t count = 0; // entries
    std::uint32_t entrySize = 0;
    std::uint32_t first = 0; // the first entry in `piece`
    std::uint32_t held = 0;  // entries in `piece`
    std::uint8_t piece[kTablePiece];
};

struct DvReader {
    DvWindow window;
    FrameTallies tallies;
    // QuickTime: the sample sizes, chunk offsets, samples per chunk and sample durations.
    TableCursor sizes;
    TableCursor offsets;
    TableCursor chunks;
    TableCursor durations;
};

// Reads the whole file, handing each frame to `sink` as it is read. Frames are handed also when
// the file fails in the end for want of a date; none when it is not DV.
DvResult readDv(DvReader& reader, const DvSource& source, const DvFrameSink& sink);

} // namespace datesrt
