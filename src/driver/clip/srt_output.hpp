// A clip's subtitle file made: the timeline's cue records through the clip writer into the
// output file, which is committed once it is whole.
#pragma once

#include "files/safe_write.hpp"
#include "subtitle/clip_srt.hpp"
#include "timeline/timeline.hpp"

namespace datesrt {

// Writes the timeline's cue records (after finishTimeline, at least one run) into the output
// (createOutput) and commits it once it is whole. False when any step failed; then the output is
// discarded, no file is left and an existing destination is untouched.
bool writeClipSrt(Timeline& timeline, OutputFile& output, const DateDisplay& display,
                  ClipSrtSummary& summary);

} // namespace datesrt
