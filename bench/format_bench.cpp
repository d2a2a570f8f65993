// Micro-benchmark of the subtitle line formatters: for each kind of line, snprintf (the
// straightforward way), the program's full formatter, and the incremental update that the
// writer makes for each whole-second cue. Every iteration makes the line of the next cue, so
// the carries take place as often as in a real run.
//
//   build-bench/bench/format_bench [--benchmark_filter=Timing]
#include <benchmark/benchmark.h>

#include <cstdio>

#include "subtitle/cue_timeline.hpp"
#include "subtitle/recording_clock.hpp"

namespace datesrt {
namespace {

void CueNumberSnprintf(benchmark::State& state) {
    char line[kLineBufferSize];
    std::int32_t number = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(line, sizeof line, "%d\r\n", number++));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CueNumberSnprintf);

void CueNumberFormat(benchmark::State& state) {
    char line[kLineBufferSize];
    std::int32_t number = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatCueNumber(number++, line));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CueNumberFormat);

void CueNumberIncrement(benchmark::State& state) {
    char line[kLineBufferSize];
    CueTimeline timeline = freshTimeline();
    TimelineText text{line, 0, line + 16};
    formatTimelineText(timeline, text);
    for (auto _ : state) {
        nextCueNumber(timeline, text);
        benchmark::DoNotOptimize(text.numberLength);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CueNumberIncrement);

void TimingLineSnprintf(benchmark::State& state) {
    char line[kLineBufferSize];
    CueTimeline t = freshTimeline();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(
            line, sizeof line, "%02u:%02u:%02u,%03u --> %02u:%02u:%02u,%03u\r\n",
            unsigned{t.start.hours}, unsigned{t.start.minutes}, unsigned{t.start.seconds},
            unsigned{t.start.milliseconds}, unsigned{t.end.hours}, unsigned{t.end.minutes},
            unsigned{t.end.seconds}, unsigned{t.end.milliseconds}));
        benchmark::ClobberMemory();
        stepTimeline(t);
    }
}
BENCHMARK(TimingLineSnprintf);

void TimingLineFormat(benchmark::State& state) {
    char line[kLineBufferSize];
    CueTimeline timeline = freshTimeline();
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatTimingLine(timeline, line));
        benchmark::ClobberMemory();
        stepTimeline(timeline);
    }
}
BENCHMARK(TimingLineFormat);

void TimingLineStep(benchmark::State& state) {
    char line[kLineBufferSize];
    CueTimeline timeline = freshTimeline();
    TimelineText text{line, 0, line + 16};
    formatTimelineText(timeline, text);
    for (auto _ : state) {
        stepTimeline(timeline, text);
        benchmark::DoNotOptimize(text.timingLength);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(TimingLineStep);

constexpr RecordingClock kStart{2008, 12, 31, 23, 0, 0};

void CueTextSnprintf(benchmark::State& state) {
    char line[kLineBufferSize];
    RecordingClock c = kStart;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::snprintf(line, sizeof line, "%04u/%02u/%02u %02u:%02u:%02u\r\n\r\n",
                          unsigned{c.year}, unsigned{c.month}, unsigned{c.day}, unsigned{c.hour},
                          unsigned{c.minute}, unsigned{c.second}));
        benchmark::ClobberMemory();
        advanceOneSecond(c);
    }
}
BENCHMARK(CueTextSnprintf);

void CueTextFormat(benchmark::State& state) {
    char line[kLineBufferSize];
    RecordingClock clock = kStart;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatCueText(clock, line));
        benchmark::ClobberMemory();
        advanceOneSecond(clock);
    }
}
BENCHMARK(CueTextFormat);

void CueTextAdvance(benchmark::State& state) {
    char line[kLineBufferSize];
    RecordingClock clock = kStart;
    ClockText text{line};
    formatClockText(clock, text);
    for (auto _ : state) {
        advanceOneSecond(clock, text);
        benchmark::DoNotOptimize(text.length);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CueTextAdvance);

} // namespace
} // namespace datesrt

BENCHMARK_MAIN();
