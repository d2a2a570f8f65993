// One file's cue block made the straightforward way, by one snprintf from the numbers: the tests'
// reference for the kept texts, and the benchmarks' (the reference build's cue blocks and the
// micro-benchmark's baseline). The files are binary, so the format carries the CR of each
// line end itself.
#pragma once

#include <cstddef>
#include <cstdio>

#include "subtitle/cue_runs.hpp"

namespace datesrt {

// Like snprintf, the length of the block, which fits when `size` exceeds kMaxCueBlock.
inline int snprintfCueBlock(char* out, std::size_t size, const CueTimeline& t,
                            const RecordingClock& c) {
    return std::snprintf(out, size,
                         "%d\r\n"
                         "%02u:%02u:%02u,%03u --> %02u:%02u:%02u,%03u\r\n"
                         "%04u/%02u/%02u %02u:%02u:%02u\r\n\r\n",
                         t.nextNumber, unsigned{t.start.hours}, unsigned{t.start.minutes},
                         unsigned{t.start.seconds}, unsigned{t.start.milliseconds},
                         unsigned{t.end.hours}, unsigned{t.end.minutes}, unsigned{t.end.seconds},
                         unsigned{t.end.milliseconds}, unsigned{c.year}, unsigned{c.month},
                         unsigned{c.day}, unsigned{c.hour}, unsigned{c.minute}, unsigned{c.second});
}

} // namespace datesrt
