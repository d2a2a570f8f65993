// libFuzzer target: any byte string is a clip, read by the clip reader twice, in pieces whose
// size the input's first byte picks and in one piece, with the timeline's promises checked on
// the cue records of the pieces: at least one, each lasting, each starting where the one before
// ends. A clip read in one piece goes on through to its subtitle file, in a scratch directory,
// as datesrt-clip writes it: the file must be the plain model's of the records read in pieces
// (a cue block each, numbered from 1, with the date-time text), and the directory must hold that
// file alone afterwards (no scratch file of the runs, no fresh file).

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

#include "clip/ts_scan.hpp"
#include "clip_read.hpp"
#include "cue_model.hpp"
#include "driver/clip/srt_output.hpp"
#include "files/safe_write.hpp"
#include "scratch.hpp"
#include "srt_text.hpp"

namespace {

using datesrt::fuzz::require;
namespace fs = std::filesystem;

using datesrt::test::ClipRead;

ClipRead* whole = nullptr;
ClipRead* pieces = nullptr;

struct Outcome {
    datesrt::ClipFailure failure = datesrt::ClipFailure::None;
    std::uint64_t skipped = 0;
    std::vector<datesrt::CueRecord> cues;
};

void feed(ClipRead& clip, const std::uint8_t* data, std::size_t size, std::size_t piece) {
    datesrt::test::beginClipRead(clip);
    datesrt::test::feedClipRead(clip, data, size, piece);
}

void keepCue(void* cues, const datesrt::CueRecord& record) {
    static_cast<std::vector<datesrt::CueRecord>*>(cues)->push_back(record);
}

Outcome readCues(ClipRead& clip) {
    Outcome outcome;
    outcome.failure = datesrt::test::finishClipRead(clip);
    outcome.skipped = clip.scan.skipped;
    if (outcome.failure != datesrt::ClipFailure::None) {
        return outcome;
    }
    require(datesrt::handCueRecords(clip.timeline, {keepCue, &outcome.cues}),
            "the runs can be read back");
    require(!outcome.cues.empty(), "a dated clip has a cue");
    for (std::size_t i = 0; i < outcome.cues.size(); ++i) {
        require(outcome.cues[i].endMs > outcome.cues[i].startMs, "a cue lasts");
        require(i == 0 || outcome.cues[i].startMs == outcome.cues[i - 1].endMs,
                "each cue starts where the one before ends");
    }
    return outcome;
}

// The subtitle file of the cue records, the plain way.
datesrt::test::ClipCues modelCues(const Outcome& outcome) {
    // Records that show one text one after the other (their zones alone differ) are one cue.
    std::vector<datesrt::CueRecord> merged;
    for (const datesrt::CueRecord& cue : outcome.cues) {
        if (!merged.empty() && merged.back().endMs == cue.startMs &&
            datesrt::test::dateTimeText(merged.back().shown) ==
                datesrt::test::dateTimeText(cue.shown)) {
            merged.back().endMs = cue.endMs;
        } else {
            merged.push_back(cue);
        }
    }
    datesrt::test::ClipCues model;
    for (const datesrt::CueRecord& cue : merged) {
        const std::string text = datesrt::test::dateTimeText(cue.shown);
        model.file += datesrt::test::cueBlock(++model.cues, cue.startMs, cue.endMs, text);
        if (model.first.empty()) {
            model.first = text;
        }
        model.last = text;
    }
    return model;
}

// The clip read in one piece, written out, against the model of the runs read in pieces.
void writeAndCompare(ClipRead& clip, const Outcome& split) {
    const datesrt::ClipFailure failure = datesrt::test::finishClipRead(clip);
    require(failure == split.failure, "pieces of any size fail as one");
    require(clip.scan.skipped == split.skipped, "pieces of any size skip the same bytes");
    if (failure != datesrt::ClipFailure::None) {
        return;
    }
    datesrt::ClipSrtSummary summary;
    datesrt::OutputFolder folder;
    require(datesrt::openOutputFolder(folder, "."), "the current folder can be opened");
    datesrt::OutputFile output;
    require(datesrt::createOutput(output, folder, "clip.srt") == datesrt::OutputFailure::None,
            "the subtitle file can be made");
    static const datesrt::DateDisplay display = datesrt::defaultDisplay();
    require(datesrt::writeClipSrt(clip.timeline, output, display, summary),
            "the subtitle file is written");
    const datesrt::test::ClipCues model = modelCues(split);
    require(summary.cues == model.cues, "a cue a record");
    require(datesrt::test::dateTimeText(summary.first) == model.first &&
                datesrt::test::dateTimeText(summary.last) == model.last,
            "the summary names the first and last cue's date-times");
    std::ifstream in("clip.srt", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    require(file == model.file, "the subtitle file is the model's of the records read in pieces");
    datesrt::test::releaseClipRead(clip);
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
    whole = new ClipRead;
    pieces = new ClipRead;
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
    const Outcome split = readCues(*pieces);
    datesrt::test::releaseClipRead(*pieces);
    feed(*whole, clip.get(), size, size > 0 ? size : 1);
    writeAndCompare(*whole, split);
    datesrt::test::releaseClipRead(*whole);
    return 0;
}
