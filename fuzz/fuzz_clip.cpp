// libFuzzer target: any byte string is a clip, read by the clip reader twice, in pieces whose
// size the input's first byte picks and in one piece, with the reader's promises checked: runs
// in rising order from the clip's start, the last frame at or after the last run. A clip read
// in one piece goes on through to its subtitle file, in a scratch directory, as datesrt-clip
// writes it: the file must be the plain model's of the runs read in pieces (tests/cue_model.hpp's
// clipCueFile: one cue a run, to the next run or one frame interval past the last frame, none for
// a run the next follows within its millisecond, the date-time text), and the directory must hold
// that file alone afterwards (no scratch file of the runs, no fresh file).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "clip/clip_files.hpp"
#include "clip/clip_srt.hpp"
#include "clip/frame_runs.hpp"
#include "clip/ts_scan.hpp"
#include "cue_model.hpp"
#include "scratch.hpp"
#include "srt_text.hpp"

namespace {

using datesrt::fuzz::require;
namespace fs = std::filesystem;

datesrt::ClipScan* whole = nullptr;
datesrt::ClipScan* pieces = nullptr;

struct Outcome {
    datesrt::ClipFailure failure = datesrt::ClipFailure::None;
    std::uint64_t skipped = 0;
    std::vector<std::uint64_t> runStartMs;
    std::vector<datesrt::RecordingClock> runClocks;
    std::uint64_t lastMs = 0;
    std::uint64_t intervalMs = 0;
};

void feed(datesrt::ClipScan& clip, const std::uint8_t* data, std::size_t size, std::size_t piece) {
    datesrt::beginClipScan(clip);
    for (std::size_t pos = 0; pos < size; pos += piece) {
        datesrt::feedClip(clip, data + pos, size - pos < piece ? size - pos : piece);
    }
}

Outcome readRuns(datesrt::ClipScan& clip) {
    Outcome outcome;
    outcome.failure = datesrt::finishClipScan(clip);
    outcome.skipped = clip.skipped;
    if (outcome.failure != datesrt::ClipFailure::None) {
        return outcome;
    }
    datesrt::FrameRuns& frames = clip.frames;
    require(datesrt::beginReadingRuns(frames.store), "the runs can be read back");
    datesrt::Ticks lastStart = 0;
    for (datesrt::DateRun run; datesrt::nextRun(frames.store, run);) {
        require(run.firstPts >= frames.start, "no run starts before the clip's start");
        require(outcome.runClocks.empty() || run.firstPts >= lastStart,
                "runs come in presentation order");
        lastStart = run.firstPts;
        outcome.runStartMs.push_back(datesrt::frameTimeMs(frames, run.firstPts));
        outcome.runClocks.push_back(run.clock);
    }
    require(!frames.store.failed, "the scratch file of the runs reads back");
    require(!outcome.runClocks.empty(), "a dated clip has a run");
    require(frames.lastPts >= lastStart, "the last frame ends the last run");
    outcome.lastMs = datesrt::frameTimeMs(frames, frames.lastPts);
    outcome.intervalMs = datesrt::frameIntervalMs(frames);
    return outcome;
}

// The subtitle file of the runs, the plain way.
datesrt::test::ClipCues modelCues(const Outcome& outcome) {
    std::vector<datesrt::test::ClipDateRun> runs;
    for (std::size_t i = 0; i < outcome.runClocks.size(); ++i) {
        runs.push_back({outcome.runStartMs[i], datesrt::test::dateTimeText(outcome.runClocks[i])});
    }
    return datesrt::test::clipCueFile(runs, outcome.lastMs, outcome.intervalMs);
}

// The clip read in one piece, written out, against the model of the runs read in pieces.
void writeAndCompare(datesrt::ClipScan& clip, const Outcome& split) {
    const datesrt::ClipFailure failure = datesrt::finishClipScan(clip);
    require(failure == split.failure, "pieces of any size fail as one");
    require(clip.skipped == split.skipped, "pieces of any size skip the same bytes");
    if (failure != datesrt::ClipFailure::None) {
        return;
    }
    require(datesrt::frameTimeMs(clip.frames, clip.frames.lastPts) == split.lastMs &&
                datesrt::frameIntervalMs(clip.frames) == split.intervalMs,
            "pieces of any size end the last cue at the same time");
    datesrt::ClipSrtSummary summary;
    datesrt::OutputFolder folder;
    require(datesrt::openOutputFolder(folder, "."), "the current folder can be opened");
    datesrt::OutputFile output;
    require(datesrt::createOutput(output, folder, "clip.srt") == datesrt::OutputFailure::None,
            "the subtitle file can be made");
    require(datesrt::writeClipSrt(clip.frames, output, summary), "the subtitle file is written");
    const datesrt::test::ClipCues model = modelCues(split);
    require(summary.cues == model.cues, "a cue a run of some length");
    require(datesrt::test::dateTimeText(summary.first) == model.first &&
                datesrt::test::dateTimeText(summary.last) == model.last,
            "the summary names the first and last cue's date-times");
    std::ifstream in("clip.srt", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    require(file == model.file, "the subtitle file is the model's of the runs");
    datesrt::releaseClipScan(clip);
    std::size_t entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        require(entry.path().filename() == "clip.srt", "nothing but the subtitle file is left");
        ++entries;
    }
    require(entries == 1, "the subtitle file is there");
    fs::remove("clip.srt");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The subtitle file, and the scratch file of a clip of more than 4096 runs, are written in
    // the current directory: a directory of its own.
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
    feed(*pieces, clip.get(), size, piece);
    const Outcome split = readRuns(*pieces);
    datesrt::releaseClipScan(*pieces);
    feed(*whole, clip.get(), size, size > 0 ? size : 1);
    writeAndCompare(*whole, split);
    datesrt::releaseClipScan(*whole);
    return 0;
}
