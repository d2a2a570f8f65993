// libFuzzer target: any byte string is a clip, read by the clip reader twice, in one piece and
// in pieces whose size the input's first byte picks, with the reader's promises checked: the
// same outcome and runs either way, runs in rising order from the clip's start, the last frame
// at or after the last run. The subtitle file itself is datesrt's formatter, fuzzed with the
// playlist.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clip/frame_runs.hpp"
#include "clip/ts_scan.hpp"
#include "scratch.hpp"

namespace {

using datesrt::fuzz::require;

datesrt::ClipScan* whole = nullptr;
datesrt::ClipScan* pieces = nullptr;
struct Outcome {
    datesrt::ClipFailure failure = datesrt::ClipFailure::None;
    std::vector<std::int64_t> runStarts;
    std::vector<std::string> runDates;
    std::uint64_t lastMs = 0;
    std::uint64_t intervalMs = 0;

    bool operator==(const Outcome&) const = default;
};

Outcome scan(datesrt::ClipScan& clip, const std::uint8_t* data, std::size_t size,
             std::size_t piece) {
    datesrt::beginClipScan(clip);
    for (std::size_t pos = 0; pos < size; pos += piece) {
        datesrt::feedClip(clip, data + pos, size - pos < piece ? size - pos : piece);
    }
    Outcome outcome;
    outcome.failure = datesrt::finishClipScan(clip);
    if (outcome.failure == datesrt::ClipFailure::None) {
        datesrt::FrameRuns& frames = clip.frames;
        require(datesrt::beginReadingRuns(frames.runs), "the runs can be read back");
        for (datesrt::DateRun run; datesrt::nextRun(frames.runs, run);) {
            require(run.firstPts >= frames.start, "no run starts before the clip's start");
            require(outcome.runStarts.empty() || run.firstPts >= outcome.runStarts.back(),
                    "runs come in presentation order");
            outcome.runStarts.push_back(run.firstPts);
            outcome.runDates.push_back(
                std::to_string(run.clock.year) + "/" + std::to_string(run.clock.month) + "/" +
                std::to_string(run.clock.day) + " " + std::to_string(run.clock.hour) + ":" +
                std::to_string(run.clock.minute) + ":" + std::to_string(run.clock.second));
        }
        require(!outcome.runStarts.empty(), "a dated clip has a run");
        require(frames.lastPts >= outcome.runStarts.back(), "the last frame ends the last run");
        outcome.lastMs = datesrt::frameTimeMs(frames, frames.lastPts);
        outcome.intervalMs = datesrt::frameIntervalMs(frames);
    }
    datesrt::releaseClipScan(clip);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // A clip of more than 4096 runs spills them into a scratch file in the current directory:
    // a directory of its own.
    datesrt::fuzz::makeScratchDirectory("datesrt-clip-fuzz");
    whole = new datesrt::ClipScan;
    pieces = new datesrt::ClipScan;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A heap block of exactly the input, so that AddressSanitizer sees any read past it.
    const auto clip = std::make_unique<std::uint8_t[]>(size);
    if (size > 0) {
        std::memcpy(clip.get(), data, size);
    }
    const std::size_t piece = size > 0 ? 1 + data[0] % 200 : 1;
    const datesrt::fuzz::InScratchDirectory inScratch;
    const Outcome once = scan(*whole, clip.get(), size, size > 0 ? size : 1);
    const Outcome split = scan(*pieces, clip.get(), size, piece);
    require(once == split, "pieces of any size read as one");
    return 0;
}
