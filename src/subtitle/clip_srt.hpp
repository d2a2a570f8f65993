// A clip's subtitle file, from the timeline's cue records: each record one cue block, numbered
// from 1, the blocks those of the playlist's files. The writer sees records and its output
// stream, nothing of the clip or its file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cues/cue_block.hpp"
#include "datesrt/records.hpp"
#include "output/out_stream.hpp"

namespace datesrt {

// What the console line tells of a written file.
struct ClipSrtSummary {
    RecordingClock first;
    RecordingClock last;
    std::uint64_t cues = 0;
};

// The writer of one file: its stream, the cue block carried from cue to cue, what it has written.
struct ClipSrtWriter {
    OutStream out;
    FileCue cue;
    ClipSrtSummary summary;
};

// Ready to write into `file`, which stays open after finishClipSrt (the caller commits it).
void beginClipSrt(ClipSrtWriter& writer, std::FILE* file);

// The next cue. A write that fails shows in finishClipSrt.
void putClipCue(ClipSrtWriter& writer, const CueRecord& record);

// Writes all that the stream holds; true when every write succeeded.
bool finishClipSrt(ClipSrtWriter& writer);

} // namespace datesrt
