// A clip's subtitle file: one cue for each run of frames that show one date-time, from the
// run's first frame to the next run's first frame; the last run ends one frame interval after
// the clip's last frame. A run whose next one starts in the same millisecond has no cue. The cue
// blocks are those of the playlist's files.
#pragma once

#include <cstdint>

#include "clip/clip_files.hpp"
#include "clip/frame_runs.hpp"
#include "datesrt/records.hpp"

namespace datesrt {

// What the console line tells of a written file.
struct ClipSrtSummary {
    RecordingClock first;
    RecordingClock last;
    std::uint64_t cues = 0;
};

// Writes the runs (after finishFrames, at least one) into the output (createOutput) and commits
// it once it is whole. False when any step failed; then the output is discarded, no file is
// left and an existing destination is untouched.
bool writeClipSrt(FrameRuns& runs, OutputFile& output, ClipSrtSummary& summary);

} // namespace datesrt
