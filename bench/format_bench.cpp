// Micro-benchmark of the cue block: for each cue, both files' blocks made by snprintf (the
// straightforward way), by the program's formatter afresh, and by the writer's loop, 1000 cues
// an iteration. Every cue is the next one, so the carries take place as often as in a real run.
//
//   build-bench/bench/format_bench [--benchmark_filter=Loop]
#include <benchmark/benchmark.h>

#include <cstdio>

#include "output/out_stream.hpp"
#include "snprintf_block.hpp"
#include "subtitle/cue_runs.hpp"

namespace datesrt {
namespace {

// A PlayItem some way into a playlist, recorded shortly before the new year.
CueBlock startingBlock() {
    CueBlock cue;
    cue.playlist.timeline.nextNumber = 12345;
    cue.playlist.timeline.start = CueTime{3, 25, 7, 500};
    cue.playlist.timeline.end = CueTime{3, 25, 8, 500};
    beginPlayItem(cue, RecordingClock{2008, 12, 31, 23, 0, 0});
    return cue;
}

void BlocksSnprintf(benchmark::State& state) {
    CueBlock cue = startingBlock();
    char line[kMaxCueBlock + 1];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            snprintfCueBlock(line, sizeof line, cue.playlist.timeline, cue.clock));
        benchmark::DoNotOptimize(snprintfCueBlock(line, sizeof line, cue.item.timeline, cue.clock));
        benchmark::ClobberMemory();
        stepCueNumbers(cue);
    }
}
BENCHMARK(BlocksSnprintf);

void BlocksFormat(benchmark::State& state) {
    CueBlock cue = startingBlock();
    for (auto _ : state) {
        formatCueBlock(cue);
        benchmark::DoNotOptimize(cue);
        benchmark::ClobberMemory();
        stepCueNumbers(cue);
    }
}
BENCHMARK(BlocksFormat);

// Both files' streams as the writer has them, of 512 KiB buffers, into /dev/null: the figures
// are then the program's own work.
struct NullStreams {
    std::FILE* null = std::fopen("/dev/null", "wb");
    OutStream playlist;
    OutStream item;

    NullStreams() {
        static char playlistBuffer[std::size_t{1} << 19];
        static char itemBuffer[std::size_t{1} << 19];
        attachOutStream(playlist, null, playlistBuffer, sizeof playlistBuffer);
        attachOutStream(item, null, itemBuffer, sizeof itemBuffer);
    }
    NullStreams(const NullStreams&) = delete;
    NullStreams& operator=(const NullStreams&) = delete;
    ~NullStreams() {
        closeOutStream(playlist);
        closeOutStream(item);
        std::fclose(null);
    }
};

// The writer's own loop, whose runs of steps are stored straight into the buffers: the time
// shown is that of 1000 cues.
void BlocksWholeSecondLoop(benchmark::State& state) {
    NullStreams streams;
    CueBlock cue = startingBlock();
    for (auto _ : state) {
        putWholeSecondCues(cue, streams.playlist, streams.item, 1000);
    }
}
BENCHMARK(BlocksWholeSecondLoop);

} // namespace
} // namespace datesrt

BENCHMARK_MAIN();
