// libFuzzer target: any byte string is a clip, read by the clip reader twice, in one piece and
// in pieces whose size the input's first byte picks, with the reader's promises checked: the
// same outcome and runs either way, runs in rising order from the clip's start, the last frame
// at or after the last run. The subtitle file itself is datesrt's formatter, fuzzed with the
// playlist.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clip/frame_runs.hpp"
#include "clip/ts_scan.hpp"

namespace {

namespace fs = std::filesystem;

void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "datesrt-clip fuzz harness: broken promise: %s\n", promise);
        std::abort();
    }
}

datesrt::ClipScan* whole = nullptr;
datesrt::ClipScan* pieces = nullptr;
fs::path scratchDirectory;
int scratchFd = -1;
int callerFd = -1;

void removeScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(scratchDirectory, ignored);
}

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
    std::string pattern = (fs::temp_directory_path() / "datesrt-clip-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
    scratchDirectory = pattern;
    scratchFd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    callerFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    require(scratchFd >= 0 && callerFd >= 0, "the scratch and the caller's directory open");
    std::atexit(removeScratchDirectory);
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
    // Each input runs in the scratch directory; between inputs libFuzzer is back in the
    // caller's, where its relative corpus and artifact paths point.
    require(::fchdir(scratchFd) == 0, "the scratch directory is entered");
    const Outcome once = scan(*whole, clip.get(), size, size > 0 ? size : 1);
    const Outcome split = scan(*pieces, clip.get(), size, piece);
    require(once == split, "pieces of any size read as one");
    require(::fchdir(callerFd) == 0, "the caller's directory is back");
    return 0;
}
