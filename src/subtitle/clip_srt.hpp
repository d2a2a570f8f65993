// A clip's subtitle file, from the timeline's cue records: each record's date-time moved by the
// run's shift and written in its format, the records that show one text one cue block, numbered
// from 1; with the default format and no shift each record is one block, those of the
// playlist's files. The writer sees records and its output stream, nothing of the clip or its
// file.
#pragma once

#include <cstdint>

#include "cues/cue_block.hpp"
#include "dates/date_format.hpp"
#include "datesrt/records.hpp"
#include "output/out_stream.hpp"

namespace datesrt {

// What the console line tells of a written file.
struct ClipSrtSummary {
    RecordingClock first; // the first record's and the last record's date-time, shifted
    RecordingClock last;
    std::uint64_t cues = 0;
    bool outOfYears = false; // the shift took a date out of years 0 to 9999: no whole file
};

// A cue's text as a record shows it.
struct ShownText {
    char bytes[kMaxShownLength];
    std::size_t length = 0;
};

// The writer of one file: the stream it writes into, the cue block carried from cue to cue, what
// it has written, and the cue being made: records that show its text make it longer.
struct ClipSrtWriter {
    OutStream* out = nullptr;
    FileCue cue;
    ClipSrtSummary summary;
    const DateDisplay* display = nullptr;
    bool pending = false;
    std::uint64_t pendingStartMs = 0;
    std::uint64_t pendingEndMs = 0;
    ShownText pendingText;
};

// Ready to write into `out`, the dates as `display` asks; both outlive the writer's use.
void beginClipSrt(ClipSrtWriter& writer, OutStream& out, const DateDisplay& display);

// The next record. A write that fails, and a date the shift cannot show, show in finishClipSrt.
void putClipCue(ClipSrtWriter& writer, const CueRecord& record);

// Writes the last cue into the stream, which the caller then flushes and closes; true when every
// date could be shown.
bool finishClipSrt(ClipSrtWriter& writer);

} // namespace datesrt
