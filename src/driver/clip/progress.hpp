// The progress line: while standard error is a terminal (on Windows, the console), one line,
// rewritten in place, says which clip is being read, how far as a share of its size, and which
// of the run's clips it is: "[3/50] 2011/STREAM/00002.MTS 45 %". It is rewritten at most four
// times a second, whatever the size of the clips, and cleared before any other line is
// printed, so that what stays on the screen is the run's own lines, and when a signal stops the
// run. A pipe, a file or a CI log gets nothing of it. It keeps within the terminal's width, the
// narrowest too.
//
// The first clip's line is shown at once; after that a line is shown when a quarter of a second
// has passed since the last one, at a clip's start or as its bytes are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace datesrt {

struct Progress {
    bool on = false; // standard error is a terminal
    std::size_t total = 0;
    std::size_t index = 0; // of the clip being read, from 1
    const char* clip = nullptr;
    std::uint64_t size = 0;
    std::uint64_t read = 0;
    bool everShown = false;
    std::uint64_t shownAtMs = 0;
    std::size_t shownLength = 0; // bytes on the terminal's line now; 0: nothing to clear
    std::size_t width = 0;       // the terminal's columns; 0 when it does not say
};

// For a run of `total` clips; on only when standard error is a terminal.
void beginProgress(Progress& progress, std::size_t total);

// Clip `index` (from 1) is open as `file`, about to be read.
void startClipProgress(Progress& progress, std::size_t index, const char* clip, std::FILE* file);

void showProgressIfDue(Progress& progress);

// `bytes` more of the clip were read. One test when the line is off.
inline void advanceProgress(Progress& progress, std::size_t bytes) {
    if (progress.on) {
        progress.read += bytes;
        showProgressIfDue(progress);
    }
}

// Clears the line, if one is shown, before another line is printed.
void clearProgress(Progress& progress);

// Clears the line on the terminal, if there is one, from the handler of a signal that stops the
// run: it writes past stdio and changes nothing else.
void clearProgressOnStop();

} // namespace datesrt
