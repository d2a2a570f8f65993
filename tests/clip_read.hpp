// A clip read as datesrt-clip reads it, for the tests and the fuzz target: the stream reader's
// frames into the timeline, whose cue records are then read; the runs' scratch file, for a clip
// of many runs, in the current folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "clip/ts_scan.hpp"
#include "files/safe_write.hpp"
#include "files/scratch_file.hpp"
#include "timeline/timeline.hpp"

namespace datesrt::test {

struct ClipRead {
    ClipScan scan;
    ScanBuffers scanBuffers;
    Timeline timeline;
    TimelineBuffers timelineBuffers;
    OutputFolder current; // the scratch file's folder, once there is one
};

inline std::FILE* scratchInCurrentFolder(void* folder) {
    OutputFolder& current = *static_cast<OutputFolder*>(folder);
    return openOutputFolder(current, ".") ? createScratchFile(&current) : nullptr;
}

// Ready for a clip: the scan hands its frames to the timeline.
inline void beginClipRead(ClipRead& read) {
    beginTimeline(read.timeline, read.timelineBuffers,
                  ScratchMaker{scratchInCurrentFolder, &read.current});
    beginClipScan(read.scan, read.scanBuffers, timelineSink(read.timeline));
}

// The clip in pieces of `piece` bytes.
inline void feedClipRead(ClipRead& read, const std::uint8_t* bytes, std::size_t size,
                         std::size_t piece) {
    for (std::size_t pos = 0; pos < size; pos += piece) {
        feedClip(read.scan, bytes + pos, size - pos < piece ? size - pos : piece);
    }
}

// After the last piece: the stream's failure, and without one the timeline finished (a scratch
// file that failed shows when its cue records are read: handCueRecords is false).
inline ClipFailure finishClipRead(ClipRead& read) {
    const ClipFailure failure = finishClipScan(read.scan);
    if (failure == ClipFailure::None) {
        finishTimeline(read.timeline);
    }
    return failure;
}

inline void releaseClipRead(ClipRead& read) {
    releaseTimeline(read.timeline);
}

} // namespace datesrt::test
